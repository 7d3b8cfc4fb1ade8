// Every allocation of the store's operations is failed in turn: the operation
// returns its allocation code, the counts stay, and the book stays usable.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "book/addr_book.h"
#include "platform/platform.h"
#include "ruxelab.h"
#include "support/book_fixture.h"

namespace {

using ruxel::test::MakeAddress;
using ruxel::test::MakeGroup;

struct Counts {
    int32_t addresses, groups, selectDial, members;
    // Compares all four counts, so one EXPECT_EQ covers the whole book.
    bool operator==(const Counts&) const = default;
};

Counts CountsOf(AddrBook* book) {
    return {ruxel::test::AddrCount(book), ruxel::test::GroupCount(book),
            ruxel::test::SelectDialCount(book), ruxel::test::MemberCount(book)};
}

// A book with addresses, two groups, a select-dial list and a member list.
void Fill(AddrBook* book) {
    for (int i = 0; i < 6; ++i) {
        AddrData a = MakeAddress("A" + std::to_string(i), "0" + std::to_string(i));
        // ASSERT_EQ returns from the enclosing function on failure, which is why this helper has
        // to return void.
        ASSERT_EQ(ruxelAddAddrData(book, &a), RUXEL_OK);
    }
    GroupData g0 = MakeGroup("g0", {0, 1, 2});
    // Address 5 is the only member of g1, so deleting it empties that group; the last test relies
    // on this.
    GroupData g1 = MakeGroup("g1", {5});
    ASSERT_EQ(ruxelAddGroupData(book, &g0), RUXEL_OK);
    ASSERT_EQ(ruxelAddGroupData(book, &g1), RUXEL_OK);
    // These entries select g0, address 3 and g1, which makes the members 0, 1, 2, 3 and 5. Address
    // 4 stays unselected, so an operation can add it as a new member.
    for (SelectDialData e : {SelectDialData{0, 2}, SelectDialData{3, 1}, SelectDialData{1, 2}}) {
        ASSERT_EQ(ruxelAddSelectDialData(book, &e), RUXEL_OK);
    }
}

// The book can still be read, changed and destroyed.
void ExpectUsable(AddrBook* book) {
    // Taken once, before the changes below, so c.addresses is also the index that the extra
    // address will get.
    const Counts c = CountsOf(book);
    for (int32_t i = 0; i < c.addresses; ++i) {
        AddrData a{};
        EXPECT_EQ(ruxelGetAddrData(book, static_cast<uint32_t>(i), &a), RUXEL_OK);
    }
    // A member at or above the address count would point past the array, as after a change that
    // was only half carried out.
    for (uint32_t m : ruxel::test::Members(book)) EXPECT_LT(m, static_cast<uint32_t>(c.addresses));
    AddrData extra = MakeAddress("extra", "9");
    EXPECT_EQ(ruxelAddAddrData(book, &extra), RUXEL_OK);
    SelectDialData e{static_cast<uint32_t>(c.addresses), RUXEL_KIND_ADDRESS};
    EXPECT_EQ(ruxelAddSelectDialData(book, &e), RUXEL_OK);
    EXPECT_EQ(ruxelDeleteAddrData(book, 0), RUXEL_OK);
}

// One store call to walk, with every code it may return when an allocation fails; any other
// failure code fails the test.
struct Operation {
    const char* name;
    std::function<int32_t(AddrBook*)> run;
    std::vector<int32_t> allowedCodes;
};

TEST(AllocationFailure, EveryAllocationOfEveryOperation) {
    const Operation operations[] = {
        {"add address",
         [](AddrBook* b) {
             AddrData a = MakeAddress("new", "1");
             return ruxelAddAddrData(b, &a);
         },
         {RUXEL_E_ALLOC_ADDRESSES}},
        {"add group",
         [](AddrBook* b) {
             GroupData g = MakeGroup("new", {4, 3});
             return ruxelAddGroupData(b, &g);
         },
         {RUXEL_E_ALLOC_GROUPS, RUXEL_E_ALLOC_MEMBER_MARKS, RUXEL_E_ALLOC_MEMBER_LIST}},
        {"add select-dial entry",
         [](AddrBook* b) {
             // Selects address 4, which no entry of Fill reaches, so the member list has to gain
             // an element.
             SelectDialData e{4, RUXEL_KIND_ADDRESS};
             return ruxelAddSelectDialData(b, &e);
         },
         {RUXEL_E_ALLOC_SELECT_DIAL, RUXEL_E_ALLOC_MEMBER_MARKS, RUXEL_E_ALLOC_MEMBER_LIST}},
        {"delete address",
         [](AddrBook* b) { return ruxelDeleteAddrData(b, 1); },
         {RUXEL_E_ALLOC_MEMBER_MARKS, RUXEL_E_ALLOC_MEMBER_LIST}},
        {"delete group",
         [](AddrBook* b) { return ruxelDeleteGroupData(b, 0); },
         {RUXEL_E_ALLOC_MEMBER_MARKS, RUXEL_E_ALLOC_MEMBER_LIST}},
        {"delete select-dial entry",
         [](AddrBook* b) { return ruxelDeleteSelectDialData(b, 1); },
         {RUXEL_E_ALLOC_SELECT_DIAL}},
        {"set send mode",
         [](AddrBook* b) { return ruxelSetSendMode(b, RUXEL_FILTER_FAX); },
         {RUXEL_E_ALLOC_MEMBER_MARKS, RUXEL_E_ALLOC_MEMBER_LIST}},
    };
    for (const Operation& op : operations) {
        SCOPED_TRACE(op.name);
        // Walk n = 1, 2, ... until the operation runs without reaching the
        // n-th allocation; a refused shrink is absorbed and may succeed.
        bool walkedAll = false;
        int failures = 0;
        // An operation with two allocations fails at n = 1 and n = 2 and runs through at n = 3,
        // which ends the walk. The limit of 100 stops an endless walk, and the check of walkedAll
        // then fails.
        for (uint64_t n = 1; n < 100 && !walkedAll; ++n) {
            // A new book for each n keeps the effects of one failure out of the next run.
            ruxel::test::BookHandle book;
            Fill(book);
            // Drop the member list so that the rebuild has to allocate anew.
            book.get()->MemberList.Free();
            book.get()->MemberMarks.Free();
            book.get()->MemberCount = 0;
            // Counted after the member list was dropped, so the comparisons below expect the state
            // the operation really started from.
            const Counts before = CountsOf(book);
            ruxel::platform::FailNthAllocation(n);
            const int32_t rc = op.run(book);
            // The counter reads 0 once the failure has been delivered. It must be read before the
            // next line, which sets it to 0 in any case.
            const bool hookFired = ruxel::platform::TestHooks().failAllocAt == 0;
            // Disarmed at once, or a failure still pending would strike the checks below or the
            // Fill of the next operation.
            ruxel::platform::FailNthAllocation(0);
            if (!hookFired) {
                EXPECT_EQ(rc, RUXEL_OK);
                walkedAll = true;
                continue;
            }
            // A success although the hook fired is accepted here, and the book still has to pass
            // ExpectUsable.
            if (rc != RUXEL_OK) {
                ++failures;
                EXPECT_NE(std::find(op.allowedCodes.begin(), op.allowedCodes.end(), rc),
                          op.allowedCodes.end())
                    << "allocation " << n << " gave " << rc;
                // These codes mean that the array itself could not be had, so nothing may have
                // changed. With the member codes only the member count is compared, and the other
                // counts are left open.
                if (rc == RUXEL_E_ALLOC_ADDRESSES || rc == RUXEL_E_ALLOC_GROUPS ||
                    rc == RUXEL_E_ALLOC_SELECT_DIAL) {
                    EXPECT_EQ(CountsOf(book), before) << "allocation " << n;
                } else {
                    EXPECT_EQ(ruxel::test::MemberCount(book), before.members) << "allocation " << n;
                }
            }
            ExpectUsable(book);
        }
        EXPECT_TRUE(walkedAll);
        // Removing an entry can do with a shrink alone, whose refusal is absorbed, so this
        // operation may end its walk without a failure. The others must fail at least once, or the
        // walk has shown nothing.
        if (std::string(op.name) != "delete select-dial entry") {
            EXPECT_GT(failures, 0) << "no allocation was walked";
        }
    }
}

TEST(AllocationFailure, ABookThatCannotBeAllocatedGivesANullHandle) {
    // Starts as a non-null value, so that the null found afterwards must have been written by the
    // failed call.
    AddrBook* book = reinterpret_cast<AddrBook*>(0x1);
    ruxel::platform::FailNthAllocation(1);
    EXPECT_EQ(ruxelInitAddrBook(&book), RUXEL_E_ALLOC_BOOK);
    ruxel::platform::FailNthAllocation(0);
    EXPECT_EQ(book, nullptr);
}

TEST(AllocationFailure, AShrinkThatIsRefusedStillCompletesTheDelete) {
    ruxel::test::BookHandle book;
    Fill(book);
    // The first allocation of a delete is the shrink of the address array.
    ruxel::platform::FailNthAllocation(1);
    // Deletes the last address, A5, the only member of g1.
    EXPECT_EQ(ruxelDeleteAddrData(book, 5), RUXEL_OK);
    ruxel::platform::FailNthAllocation(0);
    EXPECT_EQ(ruxel::test::AddrCount(book), 5);
    EXPECT_EQ(ruxel::test::GroupCount(book), 1) << "g1 lost its only member";
    // The members were 0, 1, 2, 3 and 5; 5 goes with the address, and the remaining indices lie
    // below it and keep their values.
    EXPECT_EQ(ruxel::test::Members(book), (std::vector<uint32_t>{0, 1, 2, 3}));
    AddrData again = MakeAddress("again", "7");
    EXPECT_EQ(ruxelAddAddrData(book, &again), RUXEL_OK);
    AddrData out{};
    // Addresses 0 to 4 remain after the delete, so the new one takes index 5 again.
    ASSERT_EQ(ruxelGetAddrData(book, 5, &out), RUXEL_OK);
    EXPECT_STREQ(out.Name, "again");
    // The slot belonged to the deleted address, and with its shrink refused the old bytes could
    // still be there; no flags may carry over to the new one.
    EXPECT_EQ(book.get()->Addresses[5].CheckFlags, 0u) << "regrown space is zero";
}

}  // namespace
