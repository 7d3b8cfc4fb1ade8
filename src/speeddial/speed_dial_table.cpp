/*
 * Holds the slots in a fixed array and keeps each slot's memberCount in step with its member
 * array, which is resized or freed only in ResizeMembers and ClearSlot. Slots are filled in two
 * ways: from the book by AddMember, one record at a time, followed by SetInfo; from file text by
 * ReplaceSlot, which sets the size, followed by StoreMember. Methods that take a slot number check
 * it before they touch the array.
 */
#include "speeddial/speed_dial_table.h"

#include <cstring>

#include "platform/platform.h"
#include "speeddial/speed_dial_format.h"

namespace ruxel {

namespace {
constexpr const char* kFileName = "ruxsdial.dat";
const SpeedDialInfo kEmptyInfo{};
}  // namespace

SpeedDialTable::SpeedDialTable()
    : path_(platform::JoinPath(platform::WindowsDirectory(), kFileName)) {}

SpeedDialTable::~SpeedDialTable() = default;

int32_t SpeedDialTable::ClearSlot(uint32_t slot) {
    if (slot >= kSlotCount) return RUXEL_E_SPEED_DIAL_SLOT_DELETE;
    Slot& s = slots_[slot];
    s.members.Free();
    s.memberCount = 0;
    std::memset(&s.info, 0, sizeof s.info);
    return RUXEL_OK;
}

void SpeedDialTable::ClearAll() {
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) ClearSlot(slot);
}

int32_t SpeedDialTable::ResizeMembers(uint32_t slot, uint32_t count) {
    if (slot >= kSlotCount) return RUXEL_E_SPEED_DIAL_SLOT_RESIZE;
    Slot& s = slots_[slot];
    if (!s.members.Resize(count)) {
        // Array and count go together, so that no count is left standing for records that are
        // gone.
        s.members.Free();
        s.memberCount = 0;
        return RUXEL_E_ALLOC_SPEED_DIAL;
    }
    s.memberCount = count;
    return RUXEL_OK;
}

int32_t SpeedDialTable::AddMember(uint32_t slot, const AddrData& record) {
    if (slot >= kSlotCount) return RUXEL_E_SPEED_DIAL_SLOT_ADD;
    const uint32_t count = slots_[slot].memberCount;
    if (count >= kMaxMembers) return RUXEL_E_SPEED_DIAL_FULL;
    // The record is read only after the array has grown, so it must not refer to a member of this
    // same slot. With 3 members the array becomes 4 long and the copy goes to index 3.
    const int32_t status = ResizeMembers(slot, count + 1);
    if (status != RUXEL_OK) return status;
    slots_[slot].members[count] = record;
    return RUXEL_OK;
}

int32_t SpeedDialTable::SetInfo(uint32_t slot, const SpeedDialInfo& info) {
    if (slot >= kSlotCount) return RUXEL_E_SPEED_DIAL_SLOT_INFO_SET;
    slots_[slot].info = info;
    return RUXEL_OK;
}

int32_t SpeedDialTable::GetInfo(uint32_t slot, SpeedDialInfo* info) const {
    if (slot >= kSlotCount) {
        std::memset(info, 0, sizeof *info);
        return RUXEL_E_SPEED_DIAL_SLOT_INFO;
    }
    *info = slots_[slot].info;
    return RUXEL_OK;
}

int32_t SpeedDialTable::GetMemberCount(uint32_t slot, uint32_t* count) const {
    *count = 0;
    if (slot >= kSlotCount) return RUXEL_E_SPEED_DIAL_SLOT_COUNT;
    if (slots_[slot].info.Used != 0) *count = slots_[slot].memberCount;
    return RUXEL_OK;
}

int32_t SpeedDialTable::GetMember(uint32_t slot, uint32_t member, SpeedDialData* data) const {
    std::memset(data, 0, sizeof *data);
    if (slot >= kSlotCount || member >= slots_[slot].memberCount) {
        return RUXEL_E_SPEED_DIAL_MEMBER_GET;
    }
    static_assert(sizeof(SpeedDialData) == RUXEL_ADDR_PUBLIC_SIZE);
    // The public part is the first 804 bytes of the 1020-byte record, so both types must keep the
    // same layout there; the assertion checks the size alone.
    std::memcpy(data, &slots_[slot].members[member], sizeof *data);
    return RUXEL_OK;
}

int32_t SpeedDialTable::ReplaceSlot(uint32_t slot, const SpeedDialInfo& info, uint32_t count) {
    if (slot >= kSlotCount) return RUXEL_E_SPEED_DIAL_SLOT_RESIZE;
    if (count > kMaxMembers) count = kMaxMembers;
    // Emptied first, so that old members cannot remain among the zero-filled ones. The info is set
    // last, so a failed allocation leaves it zeroed.
    ClearSlot(slot);
    const int32_t status = ResizeMembers(slot, count);
    if (status != RUXEL_OK) return status;
    slots_[slot].info = info;
    return RUXEL_OK;
}

bool SpeedDialTable::StoreMember(uint32_t slot, uint32_t member, const AddrData& record) {
    if (slot >= kSlotCount || member >= slots_[slot].memberCount) return false;
    slots_[slot].members[member] = record;
    return true;
}

const SpeedDialInfo& SpeedDialTable::Info(uint32_t slot) const {
    return slot < kSlotCount ? slots_[slot].info : kEmptyInfo;
}

uint32_t SpeedDialTable::MemberCount(uint32_t slot) const {
    return slot < kSlotCount ? slots_[slot].memberCount : 0;
}

// The pointer holds only until the slot is next resized or cleared.
const AddrData* SpeedDialTable::Members(uint32_t slot) const {
    return slot < kSlotCount ? slots_[slot].members.Data() : nullptr;
}

std::string SpeedDialTable::Compose() const { return ComposeSpeedDial(*this); }

int32_t SpeedDialTable::Parse(std::string_view bytes) {
    ClearAll();
    SpeedDialReader reader(*this);
    return ReadSpeedDialBytes(bytes, reader);
}

}  // namespace ruxel
