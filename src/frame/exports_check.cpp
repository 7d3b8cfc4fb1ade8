// Exports of the destination check.
#include "book/addr_book.h"
#include "frame/export_guard.h"

// Both entry points test their pointers first and answer a null one with a code that belongs to
// that call alone.
RUXEL_EXPORT int32_t ruxelCheckSelectDialData(AddrBook* book, const SelectDialData* entry,
                                              const CheckOptions* options, CheckSummary* summary) {
    (void)summary;
    // A null summary is let through, as it is not among the pointers tested.
    if (book == nullptr || entry == nullptr || options == nullptr) {
        return RUXEL_E_NULL_CHECK_SELECT_DIAL_DATA;
    }
    return ruxel::kNotBuiltYet;
}

RUXEL_EXPORT int32_t ruxelGetIllegalMember(AddrBook* book, uint32_t listType, char* buffer,
                                           uint32_t bufferSize) {
    (void)listType;
    (void)buffer;
    (void)bufferSize;
    // Only book decides the result here: a null buffer or a bufferSize of 0 changes nothing.
    if (book == nullptr) return RUXEL_E_NULL_GET_ILLEGAL_MEMBER;
    return ruxel::kNotBuiltYet;
}
