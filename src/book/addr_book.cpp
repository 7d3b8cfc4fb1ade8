#include "book/addr_book.h"

#include <algorithm>
#include <cstring>

#include "common/text.h"

namespace {

constexpr uint32_t kGroupIndexFlag = 0x10000000u;

uint32_t UsedSlots(const GroupData& group) {
    return std::min<uint32_t>(group.MemberCount, RUXEL_MAX_GROUP_MEMBERS);
}

}  // namespace

AddrBook::AddrBook() = default;

AddrBook::~AddrBook() = default;

void AddrBook::Reset() {
    Addresses.Free();
    Groups.Free();
    SelectDial.Free();
    MemberList.Free();
    MemberMarks.Free();
    AddrCount = 0;
    GroupCount = 0;
    SelectDialCount = 0;
    MemberCount = 0;
}

void AddrBook::SetOrigin(int32_t origin) {
    if (origin == Origin) return;
    Reset();
    Origin = origin;
}

// ---- Addresses -----------------------------------------------------------

int32_t AddrBook::GetAddress(uint32_t index, AddrData* out) const {
    std::memset(out, 0, RUXEL_ADDR_PUBLIC_SIZE);
    if (index >= AddrCount || !Addresses.HasBlock()) return RUXEL_E_ADDR_INDEX_GET;
    const AddrData& stored = Addresses[index];
    std::memcpy(out, &stored, RUXEL_ADDR_PUBLIC_SIZE);
    if (stored.DisplayFlags & RUXEL_DISPLAY_ALT_NAME) {
        // Shown name: "%s (%s)" of the name cut to leave room for the label.
        // A label longer than 61 bytes is itself cut to 61 (never inside a
        // character), so the shown name always fits the 64 bytes of Name.
        std::string_view alt = ruxel::FieldText(stored.AltName);
        alt = alt.substr(0, ruxel::CharSafePrefix(alt, 61));
        const std::string_view name = ruxel::FieldText(stored.Name);
        // Composed on the stack: reading an address never allocates.
        char shown[sizeof(out->Name) + 3];
        const std::size_t keep = ruxel::CharSafePrefix(name, 61 - alt.size());
        std::memcpy(shown, name.data(), keep);
        std::memcpy(shown + keep, " (", 2);
        std::memcpy(shown + keep + 2, alt.data(), alt.size());
        shown[keep + 2 + alt.size()] = ')';
        shown[keep + 3 + alt.size()] = '\0';
        ruxel::StoreText(out->Name, shown);
    }
    return RUXEL_OK;
}

int32_t AddrBook::SetAddress(uint32_t index, const AddrData* in) {
    if (index >= AddrCount || !Addresses.HasBlock()) return RUXEL_E_ADDR_INDEX_SET;
    std::memcpy(&Addresses[index], in, RUXEL_ADDR_PUBLIC_SIZE);
    return RUXEL_OK;
}

int32_t AddrBook::AddAddress(const AddrData* in) {
    if (!Addresses.Resize(std::size_t{AddrCount} + 1)) return RUXEL_E_ALLOC_ADDRESSES;
    std::memcpy(&Addresses[AddrCount], in, RUXEL_ADDR_PUBLIC_SIZE);
    ++AddrCount;
    return RUXEL_OK;
}

int32_t AddrBook::AddWholeEntry(const AddrData& entry) {
    if (!Addresses.Resize(std::size_t{AddrCount} + 1)) return RUXEL_E_ALLOC_ADDRESSES;
    Addresses[AddrCount] = entry;
    ++AddrCount;
    return RUXEL_OK;
}

void AddrBook::RemoveMemberSlot(GroupData& group, uint32_t slot) {
    const uint32_t used = UsedSlots(group);
    for (uint32_t k = slot; k + 1 < used; ++k) group.Members[k] = group.Members[k + 1];
    if (used > 0) group.Members[used - 1] = 0;
    // A count above the 50 slots names members that have no slot (only an
    // import may leave such a count). Once a slot is removed here, the zeroed
    // last slot must not be counted, or address 0 would join the group.
    group.MemberCount = group.MemberCount > used ? used - 1 : group.MemberCount - 1;
}

int32_t AddrBook::DeleteAddress(uint32_t a) {
    if (a >= AddrCount) return RUXEL_E_ADDR_INDEX_DELETE;
    // Group members: drop the slots naming a, renumber later addresses.
    for (uint32_t g = 0; g < GroupCount; ++g) {
        GroupData& group = Groups[g];
        for (uint32_t s = 0; s < UsedSlots(group);) {
            if (group.Members[s] == a) {
                RemoveMemberSlot(group, s);
                continue;
            }
            if (group.Members[s] > a) --group.Members[s];
            ++s;
        }
    }
    Addresses.MoveDown(a, AddrCount);
    Addresses.Resize(AddrCount - 1);  // shrinking cannot fail
    --AddrCount;
    DropSelectDialReferences(RUXEL_KIND_ADDRESS, a);
    return Reconcile();
}

// ---- Groups --------------------------------------------------------------

int32_t AddrBook::GetGroup(uint32_t index, GroupData* out) const {
    std::memset(out, 0, sizeof(GroupData));
    if (index >= GroupCount || !Groups.HasBlock()) return RUXEL_E_GROUP_INDEX_GET;
    *out = Groups[index];
    return RUXEL_OK;
}

int32_t AddrBook::SetGroup(uint32_t index, const GroupData* in) {
    if (index >= GroupCount || !Groups.HasBlock()) return RUXEL_E_GROUP_INDEX_SET;
    std::memcpy(&Groups[index], in, sizeof(GroupData));
    return Reconcile();
}

int32_t AddrBook::AddGroup(const GroupData* in) {
    if (!Groups.Resize(std::size_t{GroupCount} + 1)) return RUXEL_E_ALLOC_GROUPS;
    std::memcpy(&Groups[GroupCount], in, sizeof(GroupData));
    ++GroupCount;
    return Reconcile();
}

int32_t AddrBook::DeleteGroup(uint32_t g) {
    if (g >= GroupCount) return RUXEL_E_GROUP_INDEX_DELETE;
    DropSelectDialReferences(RUXEL_KIND_GROUP, g);
    Groups.MoveDown(g, GroupCount);
    Groups.Resize(GroupCount - 1);  // shrinking cannot fail
    --GroupCount;
    return Reconcile();
}

// ---- Select-dial list ----------------------------------------------------

void AddrBook::RemoveSelectDialEntry(uint32_t i) {
    SelectDial.MoveDown(i, SelectDialCount);
    --SelectDialCount;
}

void AddrBook::ShrinkSelectDial() {
    SelectDial.Resize(SelectDialCount);  // shrinking cannot fail
}

void AddrBook::DropSelectDialReferences(uint32_t kind, uint32_t index) {
    for (uint32_t i = 0; i < SelectDialCount;) {
        SelectDialData& entry = SelectDial[i];
        if (entry.Kind == kind && entry.Index == index) {
            RemoveSelectDialEntry(i);
            continue;
        }
        if (entry.Kind == kind && entry.Index > index) --entry.Index;
        ++i;
    }
    ShrinkSelectDial();
}

int32_t AddrBook::GetSelectDial(uint32_t index, SelectDialData* out) const {
    if (index >= SelectDialCount || !SelectDial.HasBlock()) return RUXEL_E_SELECT_DIAL_INDEX_GET;
    *out = SelectDial[index];
    return RUXEL_OK;
}

int32_t AddrBook::SetSelectDial(uint32_t index, const SelectDialData* in) {
    if (index >= SelectDialCount || !SelectDial.HasBlock()) return RUXEL_E_SELECT_DIAL_INDEX_SET;
    SelectDial[index] = *in;
    return Reconcile();
}

int32_t AddrBook::AddSelectDial(const SelectDialData* in) {
    if (!SelectDial.Resize(std::size_t{SelectDialCount} + 1)) return RUXEL_E_ALLOC_SELECT_DIAL;
    ++SelectDialCount;
    return SetSelectDial(SelectDialCount - 1, in);
}

int32_t AddrBook::DeleteSelectDial(uint32_t index) {
    if (index >= SelectDialCount || !SelectDial.HasBlock()) {
        return RUXEL_E_SELECT_DIAL_INDEX_DELETE;
    }
    RemoveSelectDialEntry(index);
    ShrinkSelectDial();
    return RUXEL_OK;
}

// ---- Member list ---------------------------------------------------------

int32_t AddrBook::GetMember(uint32_t index, SelectMemberData* out) const {
    if (index >= MemberCount || !MemberList.HasBlock()) return RUXEL_E_MEMBER_INDEX_GET;
    out->AddrIndex = MemberList[index];
    return RUXEL_OK;
}

int32_t AddrBook::SetSendMode(uint32_t mode) {
    if (mode == SendFilter) return RUXEL_OK;
    const uint32_t previous = SendFilter;
    SendFilter = mode;
    const int32_t status = Reconcile();
    // A member list that could not be rebuilt still follows the previous
    // filter: keep that one, so that setting the mode again rebuilds the
    // list instead of reporting success over a stale one.
    if (status != RUXEL_OK) SendFilter = previous;
    return status;
}

int32_t AddrBook::Reconcile() {
    if (Origin == 0) {
        // 1. Select-dial entries that name nothing.
        for (uint32_t i = 0; i < SelectDialCount;) {
            const SelectDialData& entry = SelectDial[i];
            if ((entry.Kind == RUXEL_KIND_ADDRESS && entry.Index >= AddrCount) ||
                (entry.Kind == RUXEL_KIND_GROUP && entry.Index >= GroupCount)) {
                RemoveSelectDialEntry(i);
                continue;
            }
            ++i;
        }
        ShrinkSelectDial();
        // 2. Member slots that name no address.
        for (uint32_t g = 0; g < GroupCount; ++g) {
            GroupData& group = Groups[g];
            for (uint32_t s = 0; s < UsedSlots(group);) {
                if (group.Members[s] >= AddrCount) {
                    RemoveMemberSlot(group, s);
                    continue;
                }
                ++s;
            }
        }
        // 3. Groups left without members.
        DropEmptyGroups();
    }
    return BuildMemberList();
}

void AddrBook::DropEmptyGroups() {
    uint32_t empty = 0;
    bool named = false;
    for (uint32_t g = 0; g < GroupCount; ++g) empty += Groups[g].MemberCount == 0 ? 1 : 0;
    if (empty == 0) return;
    for (uint32_t i = 0; i < SelectDialCount && !named; ++i) {
        named = SelectDial[i].Kind == RUXEL_KIND_GROUP;
    }
    // The new position of every group (kNoGroup for an empty one), so that
    // the select-dial list is renumbered in one pass: the same result as
    // removing the empty groups one by one, each removal dropping the entries
    // that name the group and moving later group entries down.
    constexpr uint32_t kNoGroup = UINT32_MAX;
    ruxel::RecordArray<uint32_t> moved;
    if (named && !moved.Resize(GroupCount)) {
        DropEmptyGroupsOneByOne();  // no memory for the table: the slow way
        return;
    }
    uint32_t kept = 0;
    for (uint32_t g = 0; g < GroupCount; ++g) {
        const bool keep = Groups[g].MemberCount != 0;
        if (named) moved[g] = keep ? kept : kNoGroup;
        if (!keep) continue;
        if (kept != g) Groups[kept] = Groups[g];
        ++kept;
    }
    if (named) {
        // Step 1 has already dropped the group entries that name no group.
        uint32_t entries = 0;
        for (uint32_t i = 0; i < SelectDialCount; ++i) {
            SelectDialData entry = SelectDial[i];
            if (entry.Kind == RUXEL_KIND_GROUP && entry.Index < moved.Size()) {
                if (moved[entry.Index] == kNoGroup) continue;
                entry.Index = moved[entry.Index];
            } else if (entry.Kind == RUXEL_KIND_GROUP) {
                entry.Index -= empty;  // past every group: below it all went
            }
            SelectDial[entries++] = entry;
        }
        SelectDialCount = entries;
    }
    ShrinkSelectDial();
    GroupCount = kept;
    Groups.Resize(GroupCount);  // shrinking cannot fail
}

void AddrBook::DropEmptyGroupsOneByOne() {
    for (uint32_t g = 0; g < GroupCount;) {
        if (Groups[g].MemberCount != 0) {
            ++g;
            continue;
        }
        DropSelectDialReferences(RUXEL_KIND_GROUP, g);
        Groups.MoveDown(g, GroupCount);
        Groups.Resize(GroupCount - 1);  // shrinking cannot fail
        --GroupCount;
    }
}

bool AddrBook::IsAcceptable(const AddrData& address, uint32_t filter) {
    if (filter == 0) return true;
    const bool hasFax = address.FaxNumber[0] != '\0';
    const bool hasEmail = address.Email[0] != '\0';
    const bool hasDevice = address.DeviceAddress[0] != '\0';
    if (filter & RUXEL_FILTER_PER_ADDRESS) {
        switch (address.SendMode) {
            case RUXEL_SEND_FAX:
                return (filter & RUXEL_FILTER_FAX) && hasFax;
            case RUXEL_SEND_EMAIL:
                return (filter & RUXEL_FILTER_EMAIL) && hasEmail;
            case RUXEL_SEND_DEVICE:
                return (filter & RUXEL_FILTER_DEVICE) && hasDevice;
            default:
                return false;
        }
    }
    return (hasFax || !(filter & RUXEL_FILTER_FAX)) &&
           (hasEmail || !(filter & RUXEL_FILTER_EMAIL)) &&
           (hasDevice || !(filter & RUXEL_FILTER_DEVICE));
}

int32_t AddrBook::BuildMemberList() {
    if (AddrCount == 0 || !SelectDial.HasBlock() || SelectDialCount == 0) {
        MemberMarks.Free();
        MemberList.Free();
        MemberCount = 0;
        return RUXEL_OK;
    }
    const bool marksSized = MemberMarks.Resize(AddrCount);
    const bool listSized = marksSized && MemberList.Resize(AddrCount);
    if (!listSized) return marksSized ? RUXEL_E_ALLOC_MEMBER_LIST : RUXEL_E_ALLOC_MEMBER_MARKS;
    MemberCount = 0;
    MemberMarks.Clear();
    MemberList.Clear();
    for (uint32_t i = 0; i < SelectDialCount; ++i) {
        const SelectDialData& entry = SelectDial[i];
        if (entry.Kind == RUXEL_KIND_GROUP) {
            ExpandGroup(entry.Index);
        } else if (entry.Kind == RUXEL_KIND_ADDRESS) {
            ExpandAddress(entry.Index);
        }
    }
    return RUXEL_OK;
}

void AddrBook::ExpandAddress(uint32_t a) {
    if (a >= AddrCount) return;  // names nothing: skipped
    if (MemberMarks[a] != 0 || !IsAcceptable(Addresses[a], SendFilter)) return;
    MemberMarks[a] = 1;
    MemberList[MemberCount++] = a;
}

void AddrBook::ExpandGroup(uint32_t g) {
    g &= ~kGroupIndexFlag;
    if (g >= GroupCount) return;  // names nothing: skipped
    const GroupData& group = Groups[g];
    const uint32_t used = UsedSlots(group);
    for (uint32_t s = 0; s < used; ++s) ExpandAddress(group.Members[s]);
}
