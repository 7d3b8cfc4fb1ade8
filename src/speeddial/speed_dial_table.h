// The ten speed-dial slots of a book. A slot holds copies of whole address
// records (made from one address or from a group's members), what it was
// made from, and the group's name; it does not follow later changes to the
// book. The table moves to and from "ruxsdial.dat" in the Windows directory
// only through LoadFile and SaveFile.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "book/record_array.h"
#include "ruxelab.h"

namespace ruxel {

class SpeedDialTable {
 public:
    static constexpr uint32_t kSlotCount = RUXEL_SPEED_DIAL_SLOTS;
    static constexpr uint32_t kMaxMembers = RUXEL_MAX_GROUP_MEMBERS;

    // All slots empty; the file path is fixed now from the Windows directory.
    SpeedDialTable();
    SpeedDialTable(const SpeedDialTable&) = delete;
    SpeedDialTable& operator=(const SpeedDialTable&) = delete;
    ~SpeedDialTable();

    // Releases the slot's members and zeroes it: 0, or -30110 for a slot of
    // 10 or more.
    int32_t ClearSlot(uint32_t slot);
    // Appends a copy of all 1020 bytes: 0, -30111 (slot of 10 or more),
    // -30112 (the slot already has 50 members) or -21107 (the array cannot
    // grow; the slot's members are then gone).
    int32_t AddMember(uint32_t slot, const AddrData& record);
    // Replaces the slot's info, not its members: 0, or -30147.
    int32_t SetInfo(uint32_t slot, const SpeedDialInfo& info);

    // Copies the 76-byte info: 0, or -30115 with *info zeroed.
    int32_t GetInfo(uint32_t slot, SpeedDialInfo* info) const;
    // The member count of a used slot (0 for an unused one): 0, or -30114
    // with *count 0.
    int32_t GetMemberCount(uint32_t slot, uint32_t* count) const;
    // Copies the 804-byte public part of one member (Used is not looked
    // at): 0, or -30113 with *data zeroed.
    int32_t GetMember(uint32_t slot, uint32_t member, SpeedDialData* data) const;

    // Replaces a slot wholly: the info, and count zero-filled members.
    // -21107 leaves the slot empty; -30134 for a slot of 10 or more.
    int32_t ReplaceSlot(uint32_t slot, const SpeedDialInfo& info, uint32_t count);
    // Stores member number `member` of a slot (the reader's way in); false
    // when there is no such member.
    bool StoreMember(uint32_t slot, uint32_t member, const AddrData& record);
    void ClearAll();

    // Direct read access for the file writer. Slots of 10 or more read as
    // empty.
    const SpeedDialInfo& Info(uint32_t slot) const;
    uint32_t MemberCount(uint32_t slot) const;
    const AddrData* Members(uint32_t slot) const;

    // The table as the file's bytes, and back (see speed_dial_format.h).
    std::string Compose() const;
    // Empties the table and reads bytes: 0, or -21107.
    int32_t Parse(std::string_view bytes);

    // The file: "ruxsdial.dat" in the Windows directory of construction.
    const std::string& Path() const { return path_; }
    int32_t LoadFile();
    int32_t SaveFile() const;

 private:
    struct Slot {
        SpeedDialInfo info{};
        uint32_t memberCount = 0;
        RecordArray<AddrData> members;
    };

    // Sets a slot's member count: 0 releases the array, more allocates or
    // grows it zero-filled keeping the members. -30134 for a slot of 10 or
    // more; -21107 when the array cannot be had, the members then gone.
    int32_t ResizeMembers(uint32_t slot, uint32_t count);

    std::string path_;
    Slot slots_[kSlotCount];
};

}  // namespace ruxel
