#include "check/book_check.h"

#include "book/addr_book.h"
#include "check/dest_checker.h"
#include "common/text.h"

namespace ruxel {

int32_t CheckAddressAt(AddrBook& book, uint32_t index) {
    if (index >= book.AddrCount) return RUXEL_E_CHECK_ADDR_INDEX;
    book.checker.CheckAddress(&book.Addresses[index]);
    return RUXEL_OK;
}

int32_t CheckGroupAt(AddrBook& book, uint32_t index) {
    if (index >= book.GroupCount) return RUXEL_E_NOT_FOUND;
    // A copy: checking an address never changes a group, but the copy keeps
    // the walk independent of the array.
    const GroupData group = book.Groups[index];
    book.checker.CheckGroupName(FieldText(group.Name));
    const uint32_t slots =
        group.MemberCount < RUXEL_MAX_GROUP_MEMBERS ? group.MemberCount : RUXEL_MAX_GROUP_MEMBERS;
    for (uint32_t p = 0; p < slots; ++p) {
        const int32_t status = CheckAddressAt(book, group.Members[p]);
        if (status < 0) return status;
    }
    // Members beyond the 50 slots have no record here: each counts as one.
    if (group.MemberCount > slots) book.checker.CountUnchecked(group.MemberCount - slots);
    return RUXEL_OK;
}

int32_t RunCheck(AddrBook& book, const SelectDialData& entry, const CheckOptions& options,
                 CheckSummary* summary) {
    DestChecker& checker = book.checker;
    checker.Reset();
    checker.SetOptions(&options);
    if (entry.Kind == RUXEL_KIND_ADDRESS) {
        CheckAddressAt(book, entry.Index);
    } else if (entry.Kind == RUXEL_KIND_GROUP) {
        CheckGroupAt(book, entry.Index);
    }
    checker.FillSummary(summary);
    return checker.ListsComplete() ? RUXEL_OK : RUXEL_E_ALLOC_CHECK_LIST;
}

}  // namespace ruxel
