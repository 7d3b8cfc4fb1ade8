// Exports of the destination check. A check run changes no book contents
// other than the CheckFlags of the checked addresses, so the read-only rule
// does not apply.
#include "book/addr_book.h"
#include "check/book_check.h"
#include "exports/export_guard.h"

using ruxel::Guarded;

RUXEL_EXPORT int32_t ruxelCheckSelectDialData(AddrBook* book, const SelectDialData* entry,
                                              const CheckOptions* options, CheckSummary* summary) {
    // The entry and the options are required: without them there is nothing
    // to check (and nothing safe to read).
    if (book == nullptr || entry == nullptr || options == nullptr) {
        return RUXEL_E_NULL_CHECK_SELECT_DIAL_DATA;
    }
    return Guarded(RUXEL_E_ALLOC_CHECK_LIST,
                   [&] { return ruxel::RunCheck(*book, *entry, *options, summary); });
}

RUXEL_EXPORT int32_t ruxelGetIllegalMember(AddrBook* book, uint32_t listType, char* buffer,
                                           uint32_t bufferSize) {
    if (book == nullptr) return RUXEL_E_NULL_GET_ILLEGAL_MEMBER;
    if (buffer == nullptr && bufferSize > 0) return RUXEL_E_NULL_GET_ILLEGAL_MEMBER;
    book->checker.GetList(listType, buffer, bufferSize);
    return RUXEL_OK;
}
