// The duplicate set: keys by the bytes of an address's public part or of a
// whole group, allocation failures and emptying.
#include "wab/seen_set.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/platform.h"
#include "ruxelab.h"
#include "support/book_fixture.h"

namespace {

using ruxel::SeenSet;
using ruxel::test::MakeAddress;
using ruxel::test::MakeGroup;

// The fixture resets the allocation fault after a test, even one that stopped at a failed ASSERT,
// so that a count armed in one test cannot reach the next.
class SeenSetTest : public ::testing::Test {
 protected:
    void TearDown() override { ruxel::platform::FailNthAllocation(0); }
};

TEST_F(SeenSetTest, AddressesAreKeyedByTheirPublicPartOnly) {
    SeenSet seen;
    AddrData a = MakeAddress("Ada", "111", "", RUXEL_SEND_FAX);
    ASSERT_EQ(seen.InsertAddress(a, 7), RUXEL_OK);
    AddrData same = a;
    // The label and both flag fields now differ from the stored address, yet the lookup must still
    // give 7: they are no part of the key.
    std::strcpy(same.AltName, "other label");
    same.TruncFlags = 0x1000;
    same.DisplayFlags = 1;
    ASSERT_TRUE(seen.FindAddress(same).has_value());
    EXPECT_EQ(*seen.FindAddress(same), 7u);
    // A fresh copy of the stored address with one field changed, so that a miss can be put down to
    // that field.
    AddrData otherMode = a;
    otherMode.SendMode = RUXEL_SEND_HOME_FAX;
    EXPECT_FALSE(seen.FindAddress(otherMode).has_value());
    AddrData otherLongCall = a;
    otherLongCall.LongCall = 1;
    EXPECT_FALSE(seen.FindAddress(otherLongCall).has_value());
}

TEST_F(SeenSetTest, GroupsAreKeyedByTheWholeRecordAndNeverMatchAddresses) {
    SeenSet seen;
    GroupData g = MakeGroup("Team", {1, 2});
    ASSERT_EQ(seen.InsertGroup(g, 3), RUXEL_OK);
    // No group is stored under 99, so a miss shows up as a wrong number instead of reading an
    // empty optional.
    EXPECT_EQ(seen.FindGroup(g).value_or(99), 3u);
    GroupData slot = g;
    slot.Members[49] = 5;  // a slot past the count still counts
    EXPECT_FALSE(seen.FindGroup(slot).has_value());
    // An address whose bytes start like the group's is another key.
    AddrData a{};
    // Needs an AddrData at least as large as a GroupData; the bytes behind the copied ones stay
    // zero from the initialiser.
    std::memcpy(&a, &g, sizeof g);
    EXPECT_FALSE(seen.FindAddress(a).has_value());
    ASSERT_EQ(seen.InsertAddress(a, 4), RUXEL_OK);
    EXPECT_EQ(seen.FindGroup(g).value_or(99), 3u);
    EXPECT_EQ(seen.Size(), 2u);
}

TEST_F(SeenSetTest, KeysCompareAsUnsignedBytes) {
    SeenSet seen;
    AddrData low = MakeAddress("a");
    AddrData high = MakeAddress("a");
    // As an unsigned byte 0xE9 is 233, but in a signed char it is -23, so the two readings sort it
    // on opposite sides of small values.
    high.Name[1] = static_cast<char>(0xE9);
    for (uint32_t i = 0; i < 2; ++i) ASSERT_EQ(seen.InsertAddress(i ? high : low, i), RUXEL_OK);
    EXPECT_EQ(seen.FindAddress(low).value_or(9), 0u);
    EXPECT_EQ(seen.FindAddress(high).value_or(9), 1u);
}

TEST_F(SeenSetTest, AllocationFailuresAreReportedAndChangeNothing) {
    SeenSet seen;
    AddrData a = MakeAddress("Ada");
    AddrData b = MakeAddress("Bob");
    // The first entry of an empty set: -2, for both of its allocations.
    for (uint64_t n : {1, 2}) {
        // Armed anew on each pass so that another allocation of the same insertion fails. The set
        // must stay empty, or the second pass would no longer test a first entry.
        ruxel::platform::FailNthAllocation(n);
        EXPECT_EQ(seen.InsertAddress(a, 0), RUXEL_E_NOT_FOUND) << n;
        EXPECT_EQ(seen.Size(), 0u);
    }
    ASSERT_EQ(seen.InsertAddress(a, 0), RUXEL_OK);
    for (uint64_t n : {1, 2}) {
        ruxel::platform::FailNthAllocation(n);
        // The same failure has another code here because the set already holds an entry.
        EXPECT_EQ(seen.InsertAddress(b, 1), RUXEL_E_ALLOC_SEEN_SET) << n;
        EXPECT_FALSE(seen.FindAddress(b).has_value());
        EXPECT_EQ(seen.Size(), 1u);
    }
}

TEST_F(SeenSetTest, EraseAndClearForgetKeys) {
    SeenSet seen;
    AddrData a = MakeAddress("Ada");
    GroupData g = MakeGroup("Team", {0});
    ASSERT_EQ(seen.InsertAddress(a, 0), RUXEL_OK);
    // Both keys carry the number 0, so what is erased below can depend on the key alone.
    ASSERT_EQ(seen.InsertGroup(g, 0), RUXEL_OK);
    seen.EraseAddress(a);
    EXPECT_FALSE(seen.FindAddress(a).has_value());
    EXPECT_TRUE(seen.FindGroup(g).has_value());
    seen.EraseAddress(a);  // forgetting an unknown key does nothing
    seen.Clear();
    EXPECT_EQ(seen.Size(), 0u);
    EXPECT_FALSE(seen.FindGroup(g).has_value());
}

}  // namespace
