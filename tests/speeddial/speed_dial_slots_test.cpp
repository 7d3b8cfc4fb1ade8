// The ten slots through the exports: filling a slot from an address or a
// group, reading it back, emptying it, and every out-of-range code.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "book/addr_book.h"
#include "common/text.h"
#include "platform/platform.h"
#include "speeddial/speed_dial_expect.h"
#include "speeddial/windir_scope.h"
#include "support/book_fixture.h"

namespace {

using ruxel::test::BookHandle;
using ruxel::test::ExpectSlots;
using ruxel::test::MakeAddress;
using ruxel::test::MakeGroup;

// Fills, reads and empties the ten slots through the exported calls, then compares the table
// behind them. SetUp gives each test the addresses A0 to A3 at indexes 0 to 3 and the group Pair
// at index 0. Set fills a slot from one of these, and ExpectSlots checks the whole table, so a
// call that disturbs another slot is caught as well. The last two tests do without the fixture and
// check the table's own codes and the null-pointer codes.
class SpeedDialSlots : public testing::Test {
 protected:
    void SetUp() override {
        for (const char* name : {"A0", "A1", "A2", "A3"}) {
            // The second argument is the fax number, so A1 gets "0A1" and each record can be told
            // apart by it.
            AddrData a = MakeAddress(name, std::string("0") + name);
            ASSERT_EQ(ruxelAddAddrData(book_, &a), RUXEL_OK);
        }
        // The members are out of index order on purpose: a slot filled from this group must hold
        // A2 before A0.
        GroupData g = MakeGroup("Pair", {2, 0});
        ASSERT_EQ(ruxelAddGroupData(book_, &g), RUXEL_OK);
    }

    // Passes index and kind on unchecked, so tests can also send values that name nothing.
    int32_t Set(uint32_t slot, uint32_t index, uint32_t kind) {
        const SelectDialData e{index, kind};
        return ruxelSetSpeedDialFromIndexData(book_, slot, &e);
    }
    // Looks at the table directly, which also shows members of an unused slot that the exported
    // count reports as 0.
    const ruxel::SpeedDialTable& Table() const { return book_.get()->speedDial; }
    // Puts a group straight into the book's array (counts the store refuses).
    void PutGroup(const GroupData& g) {
        AddrBook* b = book_.get();
        // The array must grow before the new element is written. Pair is group 0, so the first
        // group put here gets index 1 and the next one index 2.
        ASSERT_TRUE(b->Groups.Resize(b->GroupCount + 1));
        b->Groups[b->GroupCount++] = g;
    }

    // Declared before book_ because members are constructed in this order and the book fixes its
    // file path when it is made.
    ruxel::test::WindirScope windir_;
    BookHandle book_;
};

TEST_F(SpeedDialSlots, AddressSlot) {
    ASSERT_EQ(Set(4, 1, RUXEL_KIND_ADDRESS), RUXEL_OK);
    SpeedDialInfo info;
    // Filled with a nonzero pattern, so the zero check on GroupName passes only if the call wrote
    // those bytes.
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_EQ(ruxelGetSpeedDialInfo(book_, 4, &info), RUXEL_OK);
    EXPECT_EQ(info.Used, 1u);
    EXPECT_EQ(info.Kind, 1u);
    EXPECT_TRUE(ruxel::test::AllZero(info.GroupName, sizeof info.GroupName));
    int32_t n = -1;
    ASSERT_EQ(ruxelGetSpeedDialDataNum(book_, 4, &n), RUXEL_OK);
    EXPECT_EQ(n, 1);
    SpeedDialData d{};
    ASSERT_EQ(ruxelGetSpeedDialData(book_, 4, 0, &d), RUXEL_OK);
    EXPECT_STREQ(d.Name, "A1");
    EXPECT_STREQ(d.FaxNumber, "0A1");
    ExpectSlots(Table(), {{4, 1, 1, "", 1, {"A1"}}});
}

TEST_F(SpeedDialSlots, GroupSlotCopiesEveryMemberInOrder) {
    ASSERT_EQ(Set(0, 0, RUXEL_KIND_GROUP), RUXEL_OK);
    ExpectSlots(Table(), {{0, 1, 2, "Pair", 2, {"A2", "A0"}}});
}

TEST_F(SpeedDialSlots, ASlotIsACopyOfTheWhole1020ByteRecord) {
    AddrBook* b = book_.get();
    // These fields are set directly in the book, so the memcmp has nonzero values to find outside
    // the names and numbers.
    b->Addresses[3].TruncFlags = 0x4000;
    b->Addresses[3].CheckFlags = 0x49;
    ruxel::StoreText(b->Addresses[3].AltName, "label");
    ASSERT_EQ(Set(1, 3, RUXEL_KIND_ADDRESS), RUXEL_OK);
    EXPECT_EQ(std::memcmp(&Table().Members(1)[0], &b->Addresses[3], sizeof(AddrData)), 0);

    // Later changes to the book do not reach the slot.
    AddrData changed = MakeAddress("A3", "999");
    // The source record is changed and another one deleted; the slot must still give "0A3" and not
    // "999".
    ASSERT_EQ(ruxelSetAddrData(book_, 3, &changed), RUXEL_OK);
    ASSERT_EQ(ruxelDeleteAddrData(book_, 0), RUXEL_OK);
    SpeedDialData d{};
    ASSERT_EQ(ruxelGetSpeedDialData(book_, 1, 0, &d), RUXEL_OK);
    EXPECT_STREQ(d.FaxNumber, "0A3");
    // Only the 804-byte public part crosses the interface.
    std::vector<unsigned char> buf(sizeof(SpeedDialData) + 8, 0xCD);
    ASSERT_EQ(ruxelGetSpeedDialData(book_, 1, 0, reinterpret_cast<SpeedDialData*>(buf.data())),
              RUXEL_OK);
    for (std::size_t i = sizeof(SpeedDialData); i < buf.size(); ++i) EXPECT_EQ(buf[i], 0xCD);
}

TEST_F(SpeedDialSlots, GroupWithoutMembersIsUsed) {
    PutGroup(MakeGroup("Empty", {}));
    ASSERT_EQ(Set(2, 1, RUXEL_KIND_GROUP), RUXEL_OK);
    // The slot counts as used with 0 members, so Used and the member count have to be read
    // separately.
    ExpectSlots(Table(), {{2, 1, 2, "Empty", 0, {}}});
    int32_t n = -1;
    EXPECT_EQ(ruxelGetSpeedDialDataNum(book_, 2, &n), RUXEL_OK);
    EXPECT_EQ(n, 0);
}

TEST_F(SpeedDialSlots, FiftyMembersFitAndTheFiftyFirstEmptiesTheSlot) {
    // The same address fifty times: repeated members are copied, not merged.
    GroupData fifty = MakeGroup("Fifty", std::vector<uint32_t>(50, 1));
    PutGroup(fifty);
    ASSERT_EQ(Set(5, 1, RUXEL_KIND_GROUP), RUXEL_OK);
    EXPECT_EQ(Table().MemberCount(5), 50u);

    GroupData sixty = fifty;
    // Only the count is raised, past the limit of 50. The fill fails, and the fifty members that
    // the slot held before are lost too.
    sixty.MemberCount = 60;
    PutGroup(sixty);
    EXPECT_EQ(Set(5, 2, RUXEL_KIND_GROUP), RUXEL_E_SPEED_DIAL_FULL);
    ExpectSlots(Table(), {});
}

TEST_F(SpeedDialSlots, EveryFailureLeavesTheSlotEmpty) {
    // A group member that names no address (the store never leaves one).
    PutGroup(MakeGroup("Dangling", {1, 9}));
    struct Case {
        SelectDialData entry;
        int32_t status;
    };
    // Index 4 is the first past A3, and 0xFFFFFFFF would pass a signed comparison as -1. Group 2
    // is the first past Pair and Dangling. Group 1 fails at its second member, 9, after the first
    // was found. The unknown kinds 3 and 0 are no error: they return OK and just empty the slot.
    const Case cases[] = {
        {{4, RUXEL_KIND_ADDRESS}, RUXEL_E_SPEED_DIAL_ADDR_INDEX},
        {{0xFFFFFFFFu, RUXEL_KIND_ADDRESS}, RUXEL_E_SPEED_DIAL_ADDR_INDEX},
        {{2, RUXEL_KIND_GROUP}, RUXEL_E_SPEED_DIAL_GROUP_INDEX},
        {{1, RUXEL_KIND_GROUP}, RUXEL_E_SPEED_DIAL_ADDR_INDEX},
        {{0, 3}, RUXEL_OK},
        {{0, 0}, RUXEL_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.entry.Index) + "/" + std::to_string(c.entry.Kind));
        // Slot 6 is filled again in each round, so its emptiness comes from the call under test;
        // slot 7 shows that the neighbour is left alone.
        ASSERT_EQ(Set(6, 0, RUXEL_KIND_GROUP), RUXEL_OK);
        ASSERT_EQ(Set(7, 3, RUXEL_KIND_ADDRESS), RUXEL_OK);
        EXPECT_EQ(ruxelSetSpeedDialFromIndexData(book_, 6, &c.entry), c.status);
        ExpectSlots(Table(), {{7, 1, 1, "", 1, {"A3"}}});
    }
}

TEST_F(SpeedDialSlots, OutOfMemoryEmptiesTheSlot) {
    ASSERT_EQ(Set(3, 1, RUXEL_KIND_ADDRESS), RUXEL_OK);
    // With n = 1 the first allocation fails. With n = 2 one has already succeeded, so a partly
    // built slot must be dropped as well.
    for (uint64_t n = 1; n <= 2; ++n) {
        ruxel::platform::FailNthAllocation(n);
        EXPECT_EQ(Set(3, 0, RUXEL_KIND_GROUP), RUXEL_E_ALLOC_SPEED_DIAL) << n;
        // Zero turns the failure off; it must be off before the next fill.
        ruxel::platform::FailNthAllocation(0);
        ExpectSlots(Table(), {});
    }
    EXPECT_EQ(Set(3, 0, RUXEL_KIND_GROUP), RUXEL_OK);
}

TEST_F(SpeedDialSlots, SlotsOfTenOrMoreChangeNothing) {
    // Slot 9 is the last valid one; its content must survive all the refused calls below.
    ASSERT_EQ(Set(9, 0, RUXEL_KIND_GROUP), RUXEL_OK);
    // 10 is the first invalid slot; the two large values would be negative if the slot were
    // compared as signed.
    for (uint32_t slot : {10u, 11u, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(Set(slot, 1, RUXEL_KIND_ADDRESS), RUXEL_E_SPEED_DIAL_SLOT_SET);
        EXPECT_EQ(ruxelDeleteSpeedDial(book_, slot), RUXEL_E_SPEED_DIAL_SLOT_DELETE);
        int32_t n = -1;
        EXPECT_EQ(ruxelGetSpeedDialDataNum(book_, slot, &n), RUXEL_E_SPEED_DIAL_SLOT_COUNT);
        // The output is written on failure too: the -1 has become 0, and the structures below are
        // zeroed.
        EXPECT_EQ(n, 0);
        SpeedDialInfo info;
        std::memset(&info, 0xAB, sizeof info);
        EXPECT_EQ(ruxelGetSpeedDialInfo(book_, slot, &info), RUXEL_E_SPEED_DIAL_SLOT_INFO);
        EXPECT_TRUE(ruxel::test::AllZero(&info, sizeof info));
        SpeedDialData d;
        std::memset(&d, 0xAB, sizeof d);
        EXPECT_EQ(ruxelGetSpeedDialData(book_, slot, 0, &d), RUXEL_E_SPEED_DIAL_MEMBER_GET);
        EXPECT_TRUE(ruxel::test::AllZero(&d, sizeof d));
        ExpectSlots(Table(), {{9, 1, 2, "Pair", 2, {"A2", "A0"}}});
    }
}

TEST_F(SpeedDialSlots, ReadingEmptySlotsAndMembersOutOfRange) {
    ASSERT_EQ(Set(0, 0, RUXEL_KIND_GROUP), RUXEL_OK);
    int32_t n = -1;
    EXPECT_EQ(ruxelGetSpeedDialDataNum(book_, 1, &n), RUXEL_OK);
    EXPECT_EQ(n, 0);
    SpeedDialData d;
    for (uint32_t slot : {0u, 1u}) {
        // Slot 0 has two members, so 2 is the first index past its end; in slot 1 any index is out
        // of range.
        for (uint32_t member : {2u, 0xFFFFFFFFu}) {
            std::memset(&d, 0xAB, sizeof d);
            EXPECT_EQ(ruxelGetSpeedDialData(book_, slot, member, &d),
                      RUXEL_E_SPEED_DIAL_MEMBER_GET);
            EXPECT_TRUE(ruxel::test::AllZero(&d, sizeof d));
        }
    }
    std::memset(&d, 0xAB, sizeof d);
    EXPECT_EQ(ruxelGetSpeedDialData(book_, 1, 0, &d), RUXEL_E_SPEED_DIAL_MEMBER_GET);
    EXPECT_TRUE(ruxel::test::AllZero(&d, sizeof d));
    SpeedDialInfo info;
    std::memset(&info, 0xAB, sizeof info);
    // The info of an empty slot is a valid answer, all zero with OK, while asking for its member 0
    // above is an error.
    EXPECT_EQ(ruxelGetSpeedDialInfo(book_, 1, &info), RUXEL_OK);
    EXPECT_TRUE(ruxel::test::AllZero(&info, sizeof info));
}

TEST_F(SpeedDialSlots, AnUnusedSlotReportsNoMembersButHandsThemOut) {
    // A slot read from a file with "TY=7" holds members while unused.
    ruxel::SpeedDialTable& table = book_.get()->speedDial;
    // Type 7 leaves Used at 0, but NUM=1 still creates one member. NO=1 in the file is slot 0 in
    // the table.
    ASSERT_EQ(table.Parse("SS\nIS\nNO=1\nNUM=1\nTY=7\nIE\nMS\nNAM=Seven\nME\nSE\n"), RUXEL_OK);
    int32_t n = -1;
    EXPECT_EQ(ruxelGetSpeedDialDataNum(book_, 0, &n), RUXEL_OK);
    // The exported count goes by Used and gives 0, although the table holds one member that the
    // next call returns.
    EXPECT_EQ(n, 0);
    SpeedDialData d{};
    EXPECT_EQ(ruxelGetSpeedDialData(book_, 0, 0, &d), RUXEL_OK);
    EXPECT_STREQ(d.Name, "Seven");
}

TEST_F(SpeedDialSlots, DeleteEmptiesOneSlotOnly) {
    for (uint32_t slot = 0; slot < 10; ++slot) {
        // The index wraps after four addresses, so slot 7 holds A3 and slot 8 holds A0 again.
        ASSERT_EQ(Set(slot, slot % 4, RUXEL_KIND_ADDRESS), RUXEL_OK);
    }
    EXPECT_EQ(ruxelDeleteSpeedDial(book_, 3), RUXEL_OK);
    // Deleting a slot that is already empty is not an error.
    EXPECT_EQ(ruxelDeleteSpeedDial(book_, 3), RUXEL_OK);
    std::vector<ruxel::test::SlotView> views;
    for (uint32_t slot = 0; slot < 10; ++slot) {
        if (slot != 3) views.push_back({slot, 1, 1, "", 1, {"A" + std::to_string(slot % 4)}});
    }
    ExpectSlots(Table(), views);
}

TEST_F(SpeedDialSlots, TheBookDoesNotTouchTheTable) {
    ASSERT_EQ(Set(8, 0, RUXEL_KIND_GROUP), RUXEL_OK);
    // The reset empties the book, but the slot keeps its own copies of A2 and A0.
    ASSERT_EQ(ruxelResetAddrBook(book_), RUXEL_OK);
    ExpectSlots(Table(), {{8, 1, 2, "Pair", 2, {"A2", "A0"}}});
}

TEST(SpeedDialTable, OperationCodes) {
    ruxel::SpeedDialTable table;
    const AddrData a = MakeAddress("x", "1");
    // Each operation has its own code for a bad slot, so the code tells which one refused it.
    EXPECT_EQ(table.AddMember(10, a), RUXEL_E_SPEED_DIAL_SLOT_ADD);
    EXPECT_EQ(table.SetInfo(10, SpeedDialInfo{1, 1, {}}), RUXEL_E_SPEED_DIAL_SLOT_INFO_SET);
    EXPECT_EQ(table.ClearSlot(10), RUXEL_E_SPEED_DIAL_SLOT_DELETE);
    EXPECT_EQ(table.ReplaceSlot(10, SpeedDialInfo{1, 1, {}}, 1), RUXEL_E_SPEED_DIAL_SLOT_RESIZE);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(table.AddMember(0, a), RUXEL_OK);
    // A refused member leaves the fifty in place; it is the exported fill that empties the slot
    // after this code.
    EXPECT_EQ(table.AddMember(0, a), RUXEL_E_SPEED_DIAL_FULL);
    EXPECT_EQ(table.MemberCount(0), 50u);
    // SetInfo replaces the info, not the members.
    EXPECT_EQ(table.SetInfo(0, SpeedDialInfo{1, 2, {}}), RUXEL_OK);
    EXPECT_EQ(table.MemberCount(0), 50u);
    EXPECT_EQ(table.Info(0).Kind, 2u);
}

TEST(SpeedDialTable, NullPointersGiveTheNullCodes) {
    BookHandle book;
    // Slot 0 is valid in each of these calls, so the code can come only from the null pointer.
    EXPECT_EQ(ruxelSetSpeedDialFromIndexData(book, 0, nullptr), RUXEL_E_NULL_SET_SPEED_DIAL);
    EXPECT_EQ(ruxelGetSpeedDialDataNum(book, 0, nullptr), RUXEL_E_NULL_GET_SPEED_DIAL_DATA_NUM);
    EXPECT_EQ(ruxelGetSpeedDialInfo(book, 0, nullptr), RUXEL_E_NULL_GET_SPEED_DIAL_INFO);
    EXPECT_EQ(ruxelGetSpeedDialData(book, 0, 0, nullptr), RUXEL_E_NULL_GET_SPEED_DIAL_DATA);
}

}  // namespace
