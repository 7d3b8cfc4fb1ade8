// Addresses, groups, renumbering and Reconcile of the book store.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "book/addr_book.h"
#include "ruxelab.h"
#include "support/book_fixture.h"

namespace {

using ruxel::test::AddrCount;
using ruxel::test::AddressNames;
using ruxel::test::BookHandle;
using ruxel::test::GroupCount;
using ruxel::test::GroupMembers;
using ruxel::test::MakeAddress;
using ruxel::test::MakeGroup;
using ruxel::test::Members;
using ruxel::test::SelectDial;
using ruxel::test::SelectDialCount;
using Names = std::vector<std::string>;
using Indexes = std::vector<uint32_t>;

// Fills the book so that, when it starts empty, position i holds the address named Ai. After a
// deletion the names then show which entries moved. The assertions end only this helper, not the
// test that called it.
void AddAddresses(AddrBook* book, int n) {
    for (int i = 0; i < n; ++i) {
        AddrData a = MakeAddress("A" + std::to_string(i), "0" + std::to_string(i));
        ASSERT_EQ(ruxelAddAddrData(book, &a), RUXEL_OK);
    }
}

// Takes the kind before the index, the reverse of the order in SelectDialData, so that calls read
// as "group 2" or "address 1".
void Choose(AddrBook* book, uint32_t kind, uint32_t index) {
    SelectDialData e{index, kind};
    ASSERT_EQ(ruxelAddSelectDialData(book, &e), RUXEL_OK);
}

TEST(Store, NewBookIsEmptyAndWritable) {
    BookHandle book;
    EXPECT_EQ(AddrCount(book), 0);
    EXPECT_EQ(GroupCount(book), 0);
    EXPECT_EQ(SelectDialCount(book), 0);
    EXPECT_EQ(ruxel::test::MemberCount(book), 0);
    // Origin 0 is the state in which the change exports are accepted; the ReadOnly test below sets
    // 1 and has them refused.
    EXPECT_EQ(book.get()->Origin, 0);
    AddrData a = MakeAddress("x");
    EXPECT_EQ(ruxelAddAddrData(book, &a), RUXEL_OK);
}

TEST(Store, AddressesCopyOnlyThePublicPart) {
    BookHandle book;
    AddrData in = MakeAddress("Name", "123", "a@b.c", RUXEL_SEND_EMAIL);
    in.LongCall = 7;
    // The fields from here to DisplayFlags get nonzero values, so the zeros checked in the stored
    // entry show that the add did not take them from the caller.
    std::memset(in.AltName, 'Z', sizeof in.AltName);
    in.CheckFlags = 0xFFFF;
    in.TruncFlags = 0xFFFF;
    in.DisplayFlags = 1;
    ASSERT_EQ(ruxelAddAddrData(book, &in), RUXEL_OK);
    // Looks at the stored entry directly, because ruxelGetAddrData hands out only the public part
    // and could not show these fields.
    const AddrData& stored = book.get()->Addresses[0];
    EXPECT_EQ(stored.AltName[0], 0);
    EXPECT_EQ(stored.CheckFlags, 0u);
    EXPECT_EQ(stored.TruncFlags, 0u);
    EXPECT_EQ(stored.DisplayFlags, 0u);

    AddrData out;
    // The fill makes a write past the public part visible: AltName must still hold 0xEE after the
    // get. The cast below is needed where char is signed, since 0xEE would otherwise compare as a
    // negative number.
    std::memset(&out, 0xEE, sizeof out);
    ASSERT_EQ(ruxelGetAddrData(book, 0, &out), RUXEL_OK);
    EXPECT_EQ(std::memcmp(&out, &in, RUXEL_ADDR_PUBLIC_SIZE), 0);
    EXPECT_EQ(static_cast<unsigned char>(out.AltName[0]), 0xEE) << "byte 805 written";

    // Set keeps the internal part of the stored entry.
    book.get()->Addresses[0].TruncFlags = 0x1000;
    AddrData changed = MakeAddress("Other", "999");
    // The zero given here must not replace the 0x1000 just planted in the stored entry, while the
    // name, a public field, must change.
    changed.TruncFlags = 0;
    ASSERT_EQ(ruxelSetAddrData(book, 0, &changed), RUXEL_OK);
    EXPECT_EQ(book.get()->Addresses[0].TruncFlags, 0x1000u);
    EXPECT_EQ(AddressNames(book), Names{"Other"});
}

TEST(Store, OutOfRangeIndexesAndZeroFilledOutputs) {
    BookHandle book;
    AddrData a = MakeAddress("x");
    GroupData g = MakeGroup("g", {0});
    // The values 77 and 5 are markers. A failed get of a member or of a select-dial entry leaves
    // the caller's record alone, whereas a failed get of an address or a group clears it, which
    // the 0x11 fills make visible.
    SelectMemberData m{77};
    SelectDialData e{5, 5};
    AddrData out;
    std::memset(&out, 0x11, sizeof out);
    EXPECT_EQ(ruxelGetAddrData(book, 0, &out), RUXEL_E_ADDR_INDEX_GET);
    EXPECT_EQ(out.Name[0], 0);
    EXPECT_EQ(out.SendMode, 0);
    EXPECT_EQ(ruxelSetAddrData(book, 0, &a), RUXEL_E_ADDR_INDEX_SET);
    EXPECT_EQ(ruxelDeleteAddrData(book, 0), RUXEL_E_ADDR_INDEX_DELETE);
    GroupData gout;
    std::memset(&gout, 0x11, sizeof gout);
    EXPECT_EQ(ruxelGetGroupData(book, 0, &gout), RUXEL_E_GROUP_INDEX_GET);
    EXPECT_EQ(gout.MemberCount, 0u);
    EXPECT_EQ(ruxelSetGroupData(book, 0, &g), RUXEL_E_GROUP_INDEX_SET);
    EXPECT_EQ(ruxelDeleteGroupData(book, 0), RUXEL_E_GROUP_INDEX_DELETE);
    EXPECT_EQ(ruxelGetSelectMemberData(book, 0, &m), RUXEL_E_MEMBER_INDEX_GET);
    EXPECT_EQ(m.AddrIndex, 77u);
    EXPECT_EQ(ruxelGetSelectDialData(book, 0, &e), RUXEL_E_SELECT_DIAL_INDEX_GET);
    EXPECT_EQ(e.Index, 5u) << "record not written";
    EXPECT_EQ(ruxelSetSelectDialData(book, 0, &e), RUXEL_E_SELECT_DIAL_INDEX_SET);
    EXPECT_EQ(ruxelDeleteSelectDialData(book, 0), RUXEL_E_SELECT_DIAL_INDEX_DELETE);
    ASSERT_EQ(ruxelAddAddrData(book, &a), RUXEL_OK);
    // With one address stored, index 1 equals the count and is the first one out of range.
    // 0xFFFFFFFF would be -1 as a signed number and would pass a signed "less than count" test.
    EXPECT_EQ(ruxelGetAddrData(book, 1, &out), RUXEL_E_ADDR_INDEX_GET);
    EXPECT_EQ(ruxelGetAddrData(book, 0xFFFFFFFFu, &out), RUXEL_E_ADDR_INDEX_GET);
}

TEST(Store, DeletingAnAddressRenumbersGroupMembers) {
    BookHandle book;
    AddAddresses(book, 6);
    GroupData g = MakeGroup("g", {1, 2, 5});
    ASSERT_EQ(ruxelAddGroupData(book, &g), RUXEL_OK);
    // Members {1, 2, 5} lose the 2; 1 lies before the deleted position and stays, 5 lies after it
    // and becomes 4. The last slot moves down, which leaves two members.
    ASSERT_EQ(ruxelDeleteAddrData(book, 2), RUXEL_OK);
    GroupData out{};
    ASSERT_EQ(ruxelGetGroupData(book, 0, &out), RUXEL_OK);
    EXPECT_EQ(out.MemberCount, 2u);
    EXPECT_EQ(out.Members[0], 1u);
    EXPECT_EQ(out.Members[1], 4u);
    EXPECT_EQ(out.Members[2], 0u) << "freed slot is zeroed";
    EXPECT_EQ(AddressNames(book), (Names{"A0", "A1", "A3", "A4", "A5"}));
}

TEST(Store, DeletingRepeatedMembersRemovesEverySlot) {
    BookHandle book;
    AddAddresses(book, 4);
    // Two of the repeats are neighbours, so a loop that steps on after removing a slot would skip
    // the second one. Address 3 is the last, so 1 and 2 keep their numbers.
    GroupData g = MakeGroup("g", {3, 1, 3, 3, 2});
    ASSERT_EQ(ruxelAddGroupData(book, &g), RUXEL_OK);
    ASSERT_EQ(ruxelDeleteAddrData(book, 3), RUXEL_OK);
    EXPECT_EQ(GroupMembers(book, 0), (Indexes{1, 2}));
    GroupData out{};
    ruxelGetGroupData(book, 0, &out);
    for (int i = 2; i < 5; ++i) EXPECT_EQ(out.Members[i], 0u) << i;
}

TEST(Store, DeletingTheOnlyMemberRemovesTheGroupAndItsEntries) {
    BookHandle book;
    AddAddresses(book, 3);
    GroupData g0 = MakeGroup("g0", {0});
    GroupData g1 = MakeGroup("g1", {1, 2});
    GroupData g2 = MakeGroup("g2", {2});
    ASSERT_EQ(ruxelAddGroupData(book, &g0), RUXEL_OK);
    ASSERT_EQ(ruxelAddGroupData(book, &g1), RUXEL_OK);
    ASSERT_EQ(ruxelAddGroupData(book, &g2), RUXEL_OK);
    // The groups are selected out of order, so the check below also shows that the surviving
    // entries keep their order when they are renumbered.
    Choose(book, RUXEL_KIND_GROUP, 0);
    Choose(book, RUXEL_KIND_GROUP, 2);
    Choose(book, RUXEL_KIND_GROUP, 1);
    // One deletion has three effects: g0 loses its only member and goes, the members of g1 become
    // {0, 1} and that of g2 becomes {1}, and g1 and g2 move to group positions 0 and 1. The
    // entries for groups 0, 2, 1 therefore become 1, 0.
    ASSERT_EQ(ruxelDeleteAddrData(book, 0), RUXEL_OK);
    EXPECT_EQ(GroupCount(book), 2);
    GroupData out{};
    ruxelGetGroupData(book, 0, &out);
    EXPECT_STREQ(out.Name, "g1");
    EXPECT_EQ(GroupMembers(book, 0), (Indexes{0, 1}));
    EXPECT_EQ(SelectDial(book),
              (std::vector<SelectDialData>{{1, RUXEL_KIND_GROUP}, {0, RUXEL_KIND_GROUP}}));
    // Group 1 (g2) comes first and gives address 1; group 0 (g1) then adds only 0, because 1 is
    // already listed.
    EXPECT_EQ(Members(book), (Indexes{1, 0}));
}

TEST(Store, DeletingAnAddressDropsAndRenumbersSelectDialEntries) {
    BookHandle book;
    AddAddresses(book, 4);
    Choose(book, RUXEL_KIND_ADDRESS, 1);
    Choose(book, RUXEL_KIND_ADDRESS, 3);
    Choose(book, RUXEL_KIND_ADDRESS, 1);
    Choose(book, RUXEL_KIND_ADDRESS, 0);
    // Both entries for address 1 go, 3 becomes 2 and 0 stays, so the list 1, 3, 1, 0 ends as 2, 0.
    ASSERT_EQ(ruxelDeleteAddrData(book, 1), RUXEL_OK);
    EXPECT_EQ(SelectDial(book),
              (std::vector<SelectDialData>{{2, RUXEL_KIND_ADDRESS}, {0, RUXEL_KIND_ADDRESS}}));
    SelectDialData first{};
    ruxelGetSelectDialData(book, 0, &first);
    AddrData named{};
    ruxelGetAddrData(book, first.Index, &named);
    EXPECT_STREQ(named.Name, "A3") << "the entry still names the same address";
    EXPECT_EQ(Members(book), (Indexes{2, 0}));
}

TEST(Store, DeletingAGroupRenumbersLaterGroupEntries) {
    BookHandle book;
    AddAddresses(book, 3);
    for (int i = 0; i < 3; ++i) {
        GroupData g = MakeGroup("g" + std::to_string(i), {static_cast<uint32_t>(i)});
        ASSERT_EQ(ruxelAddGroupData(book, &g), RUXEL_OK);
    }
    Choose(book, RUXEL_KIND_GROUP, 2);
    Choose(book, RUXEL_KIND_GROUP, 1);
    Choose(book, RUXEL_KIND_ADDRESS, 2);
    // The entry for group 1 goes and the one for group 2 becomes 1. The address entry also holds
    // index 2 but must stay as it is, since deleting a group moves no address.
    ASSERT_EQ(ruxelDeleteGroupData(book, 1), RUXEL_OK);
    EXPECT_EQ(GroupCount(book), 2);
    EXPECT_EQ(SelectDial(book),
              (std::vector<SelectDialData>{{1, RUXEL_KIND_GROUP}, {2, RUXEL_KIND_ADDRESS}}));
    // Group 1 is now the former g2, whose member is address 2; the address entry names the same
    // one and adds no second member.
    EXPECT_EQ(Members(book), (Indexes{2}));
}

TEST(Store, GroupsWithoutMembersDoNotSurvive) {
    BookHandle book;
    AddAddresses(book, 2);
    GroupData empty = MakeGroup("empty", {});
    // The status is RUXEL_OK although no group is kept, so a caller learns the outcome from the
    // group count, not from the return value.
    EXPECT_EQ(ruxelAddGroupData(book, &empty), RUXEL_OK);
    EXPECT_EQ(GroupCount(book), 0);
    // Members past the address count are dropped; a group left empty goes.
    GroupData dangling = MakeGroup("dangling", {5, 9});
    EXPECT_EQ(ruxelAddGroupData(book, &dangling), RUXEL_OK);
    EXPECT_EQ(GroupCount(book), 0);
    // With two addresses only 0 and 1 are valid. Both 7 and 2 are dropped, 2 being equal to the
    // count, and the group survives with its one good member.
    GroupData mixed = MakeGroup("mixed", {7, 1, 2});
    ASSERT_EQ(ruxelAddGroupData(book, &mixed), RUXEL_OK);
    EXPECT_EQ(GroupMembers(book, 0), (Indexes{1}));
    // Set stores without a test, then Reconcile cleans up.
    GroupData none = MakeGroup("none", {3});
    EXPECT_EQ(ruxelSetGroupData(book, 0, &none), RUXEL_OK);
    EXPECT_EQ(GroupCount(book), 0);
}

TEST(Store, GroupsReadAtMostFiftySlots) {
    BookHandle book;
    AddAddresses(book, 60);
    std::vector<uint32_t> all;
    for (uint32_t i = 0; i < 50; ++i) all.push_back(i);
    GroupData g = MakeGroup("big", all);
    g.MemberCount = 55;  // as an import may leave it
    // The change of origin empties the book, so the addresses are added a second time below,
    // through the book's own methods because the exports refuse changes at this origin.
    book.get()->SetOrigin(1);
    for (int i = 0; i < 60; ++i) {
        AddrData a = MakeAddress("B" + std::to_string(i), "1");
        ASSERT_EQ(book.get()->AddWholeEntry(a), RUXEL_OK);
    }
    ASSERT_EQ(book.get()->AddGroup(&g), RUXEL_OK);
    SelectDialData e{0, RUXEL_KIND_GROUP};
    ASSERT_EQ(book.get()->AddSelectDial(&e), RUXEL_OK);
    // The stored count says 55, but expansion stops at the 50 slots a group has, so the members
    // are exactly 0 to 49.
    EXPECT_EQ(ruxel::test::MemberCount(book), 50);
    EXPECT_EQ(Members(book), all);
    // Bit 28 of a group index is ignored when the entry is expanded.
    book.get()->SelectDial[0].Index = 0x10000000u;
    // The index was written straight into the stored entry, so the member list is rebuilt by hand.
    // Without bit 28, 0x10000000 is 0, which names the group just added; the entry must neither be
    // dropped nor expand to nothing.
    ASSERT_EQ(book.get()->Reconcile(), RUXEL_OK);
    EXPECT_EQ(Members(book), all);
}

TEST(MemberList, ExpandsInSelectDialOrderWithoutRepeats) {
    BookHandle book;
    AddAddresses(book, 4);
    GroupData g = MakeGroup("g", {3, 1, 3});
    ASSERT_EQ(ruxelAddGroupData(book, &g), RUXEL_OK);
    Choose(book, RUXEL_KIND_GROUP, 0);
    Choose(book, RUXEL_KIND_ADDRESS, 1);
    Choose(book, RUXEL_KIND_ADDRESS, 2);
    // The group gives 3 and 1, its second 3 being a repeat; the entry for address 1 adds nothing,
    // and address 2 comes last. The first appearance decides the position.
    EXPECT_EQ(Members(book), (Indexes{3, 1, 2}));
    // Other kinds stay in the list and expand to nothing.
    SelectDialData odd{1, 5};
    ASSERT_EQ(ruxelAddSelectDialData(book, &odd), RUXEL_OK);
    // The entry of kind 5 is counted, unlike an address or group entry that names nothing, which
    // the next test shows being removed.
    EXPECT_EQ(SelectDialCount(book), 4);
    EXPECT_EQ(Members(book), (Indexes{3, 1, 2}));
}

TEST(MemberList, EntriesThatNameNothingAreDroppedAtOnce) {
    BookHandle book;
    AddAddresses(book, 2);
    // Index 2 equals the address count and so is the first position past the end. The add still
    // returns RUXEL_OK, and only the count shows that the entry was dropped.
    SelectDialData past{2, RUXEL_KIND_ADDRESS};
    EXPECT_EQ(ruxelAddSelectDialData(book, &past), RUXEL_OK);
    EXPECT_EQ(SelectDialCount(book), 0);
    SelectDialData group{0, RUXEL_KIND_GROUP};
    EXPECT_EQ(ruxelAddSelectDialData(book, &group), RUXEL_OK);
    EXPECT_EQ(SelectDialCount(book), 0);
}

// One value for ruxelSetSendMode and the address positions that a group of all five addresses must
// then expand to, in group order.
struct FilterCase {
    uint32_t filter;
    Indexes expected;
};

TEST(MemberList, SendFilterDecidesWhoIsReached) {
    BookHandle book;
    // 0: fax only, 1: e-mail only (mode 2), 2: fax and e-mail (mode 2),
    // 3: device only (mode 3), 4: fax, mode 257.
    AddrData a[] = {
        MakeAddress("fax", "1", "", RUXEL_SEND_FAX),
        MakeAddress("mail", "", "m@x", RUXEL_SEND_EMAIL),
        MakeAddress("both", "2", "b@x", RUXEL_SEND_EMAIL),
        MakeAddress("device", "", "", RUXEL_SEND_DEVICE, "d@x"),
        MakeAddress("home", "3", "", RUXEL_SEND_HOME_FAX),
    };
    for (AddrData& x : a) ASSERT_EQ(ruxelAddAddrData(book, &x), RUXEL_OK);
    GroupData g = MakeGroup("all", {0, 1, 2, 3, 4});
    ASSERT_EQ(ruxelAddGroupData(book, &g), RUXEL_OK);
    Choose(book, RUXEL_KIND_GROUP, 0);
    // Without 0x1000, the bits 1, 2 and 4 ask for a fax number, an e-mail and a device address,
    // and an entry needs all that are asked for: 0x0003 reaches only "both". With 0x1000 they are
    // alternatives matched against the send mode: 0x1003 reaches 0, 1 and 2. So 0x0000 lets
    // everyone through and 0x1000 no one, and "home" has a fax number but fails 0x1001.
    const FilterCase cases[] = {
        {0x0000, {0, 1, 2, 3, 4}},
        {0x0001, {0, 2, 4}},
        {0x0002, {1, 2}},
        {0x0003, {2}},
        {0x0004, {3}},
        {0x0008, {0, 1, 2, 3, 4}},
        {0x1001, {0}},
        {0x1002, {1, 2}},
        {0x1003, {0, 1, 2}},
        {0x1007, {0, 1, 2, 3}},
        {0x1000, {}},
    };
    for (const FilterCase& c : cases) {
        // Each filter after the first differs from the one before it, which matters because
        // setting the same send mode again does not rebuild the member list.
        ASSERT_EQ(ruxelSetSendMode(book, c.filter), RUXEL_OK);
        EXPECT_EQ(Members(book), c.expected) << std::hex << c.filter;
    }
}

TEST(MemberList, NotRebuiltAfterTheOperationsThatDoNotReconcile) {
    BookHandle book;
    AddAddresses(book, 3);
    Choose(book, RUXEL_KIND_ADDRESS, 0);
    ASSERT_EQ(ruxelSetSendMode(book, RUXEL_FILTER_FAX), RUXEL_OK);
    EXPECT_EQ(Members(book), (Indexes{0}));
    // Emptying the fax number does not rebuild the list...
    AddrData noFax = MakeAddress("A0", "");
    ASSERT_EQ(ruxelSetAddrData(book, 0, &noFax), RUXEL_OK);
    EXPECT_EQ(Members(book), (Indexes{0}));
    // ...nor does setting the same send mode again...
    ASSERT_EQ(ruxelSetSendMode(book, RUXEL_FILTER_FAX), RUXEL_OK);
    EXPECT_EQ(Members(book), (Indexes{0}));
    // ...but a new mode does.
    ASSERT_EQ(ruxelSetSendMode(book, RUXEL_FILTER_FAX | RUXEL_FILTER_EMAIL), RUXEL_OK);
    // Fax and e-mail together require both, and A0 has had no fax number since the set above, so
    // the rebuild drops it. Filter 0 then brings it back, as its select-dial entry was there
    // throughout.
    EXPECT_EQ(Members(book), Indexes{});
    ASSERT_EQ(ruxelSetSendMode(book, 0), RUXEL_OK);
    EXPECT_EQ(Members(book), (Indexes{0}));
    // Deleting the only entry keeps the old member list until a rebuild.
    ASSERT_EQ(ruxelDeleteSelectDialData(book, 0), RUXEL_OK);
    EXPECT_EQ(SelectDialCount(book), 0);
    // The list of entries is empty while the expanded list still holds one member, so the two
    // counts may differ between rebuilds. Adding an address does not rebuild the list either.
    EXPECT_EQ(ruxel::test::MemberCount(book), 1);
    AddrData more = MakeAddress("new", "5");
    ASSERT_EQ(ruxelAddAddrData(book, &more), RUXEL_OK);
    EXPECT_EQ(ruxel::test::MemberCount(book), 1);
    GroupData g = MakeGroup("g", {1});
    // Adding a group does reconcile. The group itself is not selected, so the rebuilt list is
    // empty.
    ASSERT_EQ(ruxelAddGroupData(book, &g), RUXEL_OK);
    EXPECT_EQ(ruxel::test::MemberCount(book), 0);
}

TEST(ShownName, AltNameIsAppendedInParentheses) {
    BookHandle book;
    AddrData a{};
    std::memset(a.Name, 'N', 64);
    std::memcpy(a.AltName, "Home fax 11", 11);
    a.DisplayFlags = RUXEL_DISPLAY_ALT_NAME;
    // The origin is set before the entry is added, since changing it afterwards would empty the
    // book. AddWholeEntry is used because ruxelAddAddrData would store the entry without its
    // AltName and DisplayFlags.
    book.get()->SetOrigin(1);
    ASSERT_EQ(book.get()->AddWholeEntry(a), RUXEL_OK);
    AddrData out{};
    ASSERT_EQ(ruxelGetAddrData(book, 0, &out), RUXEL_OK);
    // A space, two parentheses and the 11 bytes of the label take 14 of the 64 bytes, so the name
    // is cut to 50.
    EXPECT_EQ(std::string(out.Name), std::string(50, 'N') + " (Home fax 11)");
    EXPECT_EQ(std::strlen(out.Name), 64u);
    EXPECT_EQ(std::string(book.get()->Addresses[0].Name, 64), std::string(64, 'N'))
        << "stored entry unchanged";

    // The label is still stored; without the display flag the name is returned at its full 64
    // bytes.
    book.get()->Addresses[0].DisplayFlags = 0;
    ASSERT_EQ(ruxelGetAddrData(book, 0, &out), RUXEL_OK);
    EXPECT_EQ(std::string(out.Name), std::string(64, 'N'));
}

TEST(ShownName, ALongLabelIsCutToFitWithoutSplittingACharacter) {
    // Where a character ends depends on the code page, so the test fixes it to UTF-8 instead of
    // using that of the machine. The setting is not part of the book and is cleared separately at
    // the end.
    ruxel::platform::OverrideCodePage(ruxel::platform::CodePage::Utf8);
    BookHandle book;
    AddrData a{};
    std::strcpy(a.Name, "Name");
    std::string label;
    while (label.size() < 120) label += "\xC3\xA9";  // é
    std::memcpy(a.AltName, label.data(), label.size());
    a.DisplayFlags = RUXEL_DISPLAY_ALT_NAME;
    book.get()->SetOrigin(1);
    ASSERT_EQ(book.get()->AddWholeEntry(a), RUXEL_OK);
    AddrData out{};
    ASSERT_EQ(ruxelGetAddrData(book, 0, &out), RUXEL_OK);
    // The label keeps 60 of its bytes (61 would split a character), which
    // leaves room for one byte of the name.
    EXPECT_EQ(std::string(out.Name), "N (" + label.substr(0, 60) + ")");
    ruxel::platform::ClearCodePageOverride();
}

TEST(ReadOnly, ChangeExportsRefuseAnExternalBook) {
    BookHandle book;
    AddAddresses(book, 1);
    book.get()->SetOrigin(1);
    EXPECT_EQ(AddrCount(book), 0) << "a change of origin empties the book";
    AddrData a = MakeAddress("x", "1");
    // The address at position 0 makes the indexes used below valid, so the refusals come from the
    // origin and not from a range check.
    ASSERT_EQ(book.get()->AddWholeEntry(a), RUXEL_OK);
    GroupData g = MakeGroup("g", {0});
    SelectDialData e{0, RUXEL_KIND_ADDRESS};
    EXPECT_EQ(ruxelSetAddrData(book, 0, &a), RUXEL_E_READ_ONLY_SET_ADDR_DATA);
    EXPECT_EQ(ruxelAddAddrData(book, &a), RUXEL_E_READ_ONLY_ADD_ADDR_DATA);
    EXPECT_EQ(ruxelDeleteAddrData(book, 0), RUXEL_E_READ_ONLY_DELETE_ADDR_DATA);
    EXPECT_EQ(ruxelSetGroupData(book, 0, &g), RUXEL_E_READ_ONLY_SET_GROUP_DATA);
    EXPECT_EQ(ruxelAddGroupData(book, &g), RUXEL_E_READ_ONLY_ADD_GROUP_DATA);
    EXPECT_EQ(ruxelDeleteGroupData(book, 0), RUXEL_E_READ_ONLY_DELETE_GROUP_DATA);
    EXPECT_EQ(ruxelSetSelectDialData(book, 0, &e), RUXEL_E_READ_ONLY_SET_SELECT_DIAL_DATA);
    EXPECT_EQ(ruxelAddSelectDialData(book, &e), RUXEL_E_READ_ONLY_ADD_SELECT_DIAL_DATA);
    EXPECT_EQ(ruxelDeleteSelectDialData(book, 0), RUXEL_E_READ_ONLY_DELETE_SELECT_DIAL_DATA);
    // The path cannot be written, yet the read-only code comes back and not a file error. Each
    // export has its own read-only code, so a swapped pair would show here.
    EXPECT_EQ(ruxelSaveAddrBook(book, "/nonexistent/x"), RUXEL_E_READ_ONLY_SAVE_ADDR_BOOK);
    EXPECT_EQ(ruxelSaveAddrBookEx(book, "/nonexistent/x", 7), RUXEL_E_READ_ONLY_SAVE_ADDR_BOOK_EX);
    EXPECT_EQ(AddrCount(book), 1);
    // The get exports and the send mode still work.
    AddrData out{};
    EXPECT_EQ(ruxelGetAddrData(book, 0, &out), RUXEL_OK);
    ASSERT_EQ(book.get()->AddSelectDial(&e), RUXEL_OK);
    EXPECT_EQ(ruxelSetSendMode(book, RUXEL_FILTER_FAX), RUXEL_OK);
    EXPECT_EQ(Members(book), (Indexes{0}));
    // Setting the same origin again keeps the contents.
    book.get()->SetOrigin(1);
    EXPECT_EQ(AddrCount(book), 1);
}

TEST(Reset, EmptiesTheBookButKeepsOriginAndSendMode) {
    BookHandle book;
    AddAddresses(book, 3);
    GroupData g = MakeGroup("g", {0, 1});
    ASSERT_EQ(ruxelAddGroupData(book, &g), RUXEL_OK);
    // Selecting the group gives the book members as well, so that every count checked after the
    // reset was above zero before it.
    Choose(book, RUXEL_KIND_GROUP, 0);
    ASSERT_EQ(ruxelSetSendMode(book, RUXEL_FILTER_FAX), RUXEL_OK);
    ASSERT_EQ(ruxelResetAddrBook(book), RUXEL_OK);
    EXPECT_EQ(AddrCount(book), 0);
    EXPECT_EQ(GroupCount(book), 0);
    EXPECT_EQ(SelectDialCount(book), 0);
    EXPECT_EQ(ruxel::test::MemberCount(book), 0);
    // The send mode belongs to the book and not to its contents, so members chosen after a reset
    // are still filtered by it.
    EXPECT_EQ(book.get()->SendFilter, static_cast<uint32_t>(RUXEL_FILTER_FAX));
    EXPECT_FALSE(book.get()->Addresses.HasBlock());
}

}  // namespace

namespace {

// A group stored with more members than its 50 slots: removing a slot must
// not turn the zeroed last slot into a member (address 0).
TEST(Store, RemovingASlotOfAnOverfullGroupAddsNoMember) {
    BookHandle book;
    for (int i = 0; i < 3; ++i) {
        AddrData a = MakeAddress("A" + std::to_string(i), "1");
        ASSERT_EQ(ruxelAddAddrData(book, &a), RUXEL_OK);
    }
    std::vector<uint32_t> slots(50, 2);
    slots[0] = 1;
    slots[1] = 7;  // names no address: dropped by Reconcile
    GroupData g = MakeGroup("g", slots);
    // Reading stops at slot 50, but a removal that only lowered the stored count from 60 to 59
    // would still leave all 50 slots in use, the zeroed last one among them.
    g.MemberCount = 60;
    ASSERT_EQ(ruxelAddGroupData(book, &g), RUXEL_OK);
    SelectDialData e{0, RUXEL_KIND_GROUP};
    ASSERT_EQ(ruxelAddSelectDialData(book, &e), RUXEL_OK);
    GroupData out{};
    ASSERT_EQ(ruxelGetGroupData(book, 0, &out), RUXEL_OK);
    // The count is first held to the 50 slots and then lowered by one for the dropped 7, so the
    // zeroed slot 49 lies outside it.
    EXPECT_EQ(out.MemberCount, 49u);
    EXPECT_EQ(out.Members[49], 0u);
    // Slot 0 gives address 1 and the remaining slots all give 2, listed once. A 0 here would mean
    // that the zeroed slot had been read as a member.
    EXPECT_EQ(Members(book), (Indexes{1, 2}));
}

}  // namespace
