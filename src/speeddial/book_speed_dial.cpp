#include "speeddial/book_speed_dial.h"

#include "book/addr_book.h"
#include "common/text.h"
#include "speeddial/speed_dial_table.h"

namespace ruxel {

namespace {

// Copies one address of the book into the slot, or fails leaving it empty.
int32_t AddAddress(AddrBook& book, uint32_t slot, uint32_t index) {
    SpeedDialTable& table = book.speedDial;
    const int32_t status = index < book.AddrCount ? table.AddMember(slot, book.Addresses[index])
                                                  : RUXEL_E_SPEED_DIAL_ADDR_INDEX;
    if (status != RUXEL_OK) table.ClearSlot(slot);
    return status;
}

}  // namespace

int32_t SetFromIndexData(AddrBook& book, uint32_t slot, const SelectDialData& entry) {
    SpeedDialTable& table = book.speedDial;
    if (slot >= SpeedDialTable::kSlotCount) return RUXEL_E_SPEED_DIAL_SLOT_SET;
    table.ClearSlot(slot);

    SpeedDialInfo info{};
    info.Used = 1;
    if (entry.Kind == RUXEL_KIND_ADDRESS) {
        if (entry.Index >= book.AddrCount) return RUXEL_E_SPEED_DIAL_ADDR_INDEX;
        const int32_t status = AddAddress(book, slot, entry.Index);
        if (status != RUXEL_OK) return status;
        info.Kind = RUXEL_KIND_ADDRESS;
        return table.SetInfo(slot, info);
    }
    if (entry.Kind == RUXEL_KIND_GROUP) {
        if (entry.Index >= book.GroupCount) return RUXEL_E_SPEED_DIAL_GROUP_INDEX;
        const GroupData& group = book.Groups[entry.Index];
        for (uint32_t p = 0; p < group.MemberCount; ++p) {
            // The slot holds p members now: a 51st is refused before its
            // position (past the 50 slots of Members) is read.
            if (p >= SpeedDialTable::kMaxMembers) {
                table.ClearSlot(slot);
                return RUXEL_E_SPEED_DIAL_FULL;
            }
            const int32_t status = AddAddress(book, slot, group.Members[p]);
            if (status != RUXEL_OK) return status;
        }
        info.Kind = RUXEL_KIND_GROUP;
        StoreText(info.GroupName, FieldText(group.Name));
        return table.SetInfo(slot, info);
    }
    return RUXEL_OK;
}

}  // namespace ruxel
