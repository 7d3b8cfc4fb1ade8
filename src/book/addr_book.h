// The address book behind a book handle: addresses, groups, the select-dial
// list and the member list expanded from it, with the contained speed-dial
// table, card file and destination checker.
//
// Groups and select-dial entries name addresses and groups by position, so
// every structural change renumbers and ends with Reconcile.
#pragma once

#include <cstdint>

#include "book/record_array.h"
#include "check/dest_checker.h"
#include "files/card_file.h"
#include "ruxelab.h"
#include "speeddial/speed_dial_table.h"

// Global so that it is the type the public header declares opaquely.
struct AddrBook {
 public:
    AddrBook();
    AddrBook(const AddrBook&) = delete;
    AddrBook& operator=(const AddrBook&) = delete;
    ~AddrBook();

    // Frees the five arrays and sets the counts to 0. Origin, SendFilter,
    // the speed-dial table and the card file stay.
    void Reset();
    // Changing Origin empties the book first; the same value changes nothing.
    void SetOrigin(int32_t origin);
    bool IsReadOnly() const { return Origin != 0; }

    // Addresses. Public copies move exactly RUXEL_ADDR_PUBLIC_SIZE bytes.
    int32_t GetAddress(uint32_t index, AddrData* out) const;
    int32_t SetAddress(uint32_t index, const AddrData* in);
    int32_t AddAddress(const AddrData* in);
    // Adds all 1020 bytes (the import's own entries).
    int32_t AddWholeEntry(const AddrData& entry);
    int32_t DeleteAddress(uint32_t index);

    // Groups.
    int32_t GetGroup(uint32_t index, GroupData* out) const;
    int32_t SetGroup(uint32_t index, const GroupData* in);
    int32_t AddGroup(const GroupData* in);
    int32_t DeleteGroup(uint32_t index);

    // Member list and send mode.
    int32_t GetMember(uint32_t index, SelectMemberData* out) const;
    int32_t SetSendMode(uint32_t mode);

    // Select-dial list.
    int32_t GetSelectDial(uint32_t index, SelectDialData* out) const;
    int32_t SetSelectDial(uint32_t index, const SelectDialData* in);
    int32_t AddSelectDial(const SelectDialData* in);
    int32_t DeleteSelectDial(uint32_t index);

    // Drops references that name nothing and empty groups (own books only),
    // then rebuilds the member list.
    int32_t Reconcile();
    // Expands the select-dial list under SendFilter: 0, -21103 or -21104.
    int32_t BuildMemberList();
    static bool IsAcceptable(const AddrData& address, uint32_t filter);

    // Members other parts of the library read directly, in this order.
    ruxel::SpeedDialTable speedDial;
    int32_t Origin = 0;
    uint32_t AddrCount = 0;
    uint32_t GroupCount = 0;
    uint32_t SendFilter = 0;
    ruxel::RecordArray<AddrData> Addresses;
    ruxel::RecordArray<GroupData> Groups;
    uint32_t MemberCount = 0;
    uint32_t SelectDialCount = 0;
    ruxel::RecordArray<uint32_t> MemberMarks;
    ruxel::RecordArray<uint32_t> MemberList;
    ruxel::RecordArray<SelectDialData> SelectDial;
    ruxel::CardFile cardFile;
    ruxel::DestChecker checker;

 private:
    // Removes slot `slot` of a group: later slots move down, the freed slot
    // becomes 0.
    static void RemoveMemberSlot(GroupData& group, uint32_t slot);
    // Removes select-dial entries of the kind that name `index` and moves
    // later indexes of that kind down by one; resizes the array.
    void DropSelectDialReferences(uint32_t kind, uint32_t index);
    // Removes select-dial entry i (later entries move down).
    void RemoveSelectDialEntry(uint32_t i);
    void ShrinkSelectDial();
    // Removes the groups without members, renumbering the select-dial list.
    void DropEmptyGroups();
    // The same, one group at a time (when the renumbering table cannot be had).
    void DropEmptyGroupsOneByOne();
    void ExpandAddress(uint32_t a);
    void ExpandGroup(uint32_t g);
};
