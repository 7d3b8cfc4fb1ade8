// Every allocation of the main paths of the store, select-dial, check,
// speed-dial and vCard exports, failed one at a time.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "book/addr_book.h"
#include "exports/oom_walk.h"
#include "platform/platform.h"
#include "support/book_fixture.h"

namespace {

using ruxel::oom::Case;
using ruxel::oom::FillScene;
using ruxel::oom::Operation;
using ruxel::oom::Snapshot;
using ruxel::test::MakeAddress;
using ruxel::test::MakeGroup;

// Copies the object's raw bytes, so it suits plain structs only. The explicit length keeps zero
// bytes inside the value: the string is always sizeof value long, which ExpectCheckSummary relies
// on when it copies the bytes back into a CheckSummary.
template <typename T>
std::string Bytes(const T& value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// A slot left by a failed fill is empty.
void ExpectSlotEmpty(Case& c, uint32_t slot) {
    // Starts zeroed, so the status check on the next call matters: Used would also read 0 if the
    // call had written nothing.
    SpeedDialInfo info{};
    EXPECT_EQ(ruxelGetSpeedDialInfo(c.book, slot, &info), RUXEL_OK);
    EXPECT_EQ(info.Used, 0u);
    // Starts at -1, a value the check below rejects, so a call that returns RUXEL_OK without
    // writing the count is noticed.
    int32_t count = -1;
    EXPECT_EQ(ruxelGetSpeedDialDataNum(c.book, slot, &count), RUXEL_OK);
    EXPECT_EQ(count, 0);
}

// The summary of a check whose lists could not grow is still filled: its
// flags tell everything found, and a list lacking labels is never longer
// than the whole one.
void ExpectCheckSummary(Case& c, const Snapshot& reference) {
    // The failed call's summary is compared with that of an undisturbed run, not with the snapshot
    // taken before the call. The flags must be equal, while each size may be anything up to the
    // complete one.
    CheckSummary got{}, whole{};
    const std::string output = c.Output();
    // Guards the copy below: without a full summary in the output, memcpy would read past the
    // string's end. The assertion leaves only this helper, and the walk goes on.
    ASSERT_EQ(output.size(), sizeof got);
    std::memcpy(&got, output.data(), sizeof got);
    std::memcpy(&whole, reference.output.data(), sizeof whole);
    EXPECT_EQ(got.Flags, whole.Flags);
    EXPECT_LE(got.BadAddressSize, whole.BadAddressSize);
    EXPECT_LE(got.MissingAddressSize, whole.MissingAddressSize);
    EXPECT_LE(got.TooLongSize, whole.TooLongSize);
    EXPECT_LE(got.BadGroupNameSize, whole.BadGroupNameSize);
}

// Builds the walk for checking one entry. It first runs the same check with no allocation failing
// and keeps that summary as the reference, then returns an operation that repeats it in a scene of
// its own for each attempt.
Operation Check(const std::string& name, SelectDialData entry) {
    // The reference summary, computed once on a scene of its own.
    Snapshot reference;
    {
        // The block ends this scene before the operation is returned, so its directory and
        // environment are gone by the time the walk sets up others.
        Case c;
        FillScene(c);
        // Must stay equal to the options inside the call below. The flags and sizes of the two
        // runs are comparable only when both check under the same settings.
        const CheckOptions options{16, 1, 0, 50};
        CheckSummary summary{};
        EXPECT_EQ(ruxelCheckSelectDialData(c.book, &entry, &options, &summary), RUXEL_OK);
        reference.output = Bytes(summary);
    }
    // Entry and reference are captured by value because the operation is used after this function
    // has returned and its locals are gone.
    return Operation(name, FillScene,
                     [entry](Case& c) {
                         const CheckOptions options{16, 1, 0, 50};
                         CheckSummary summary{};
                         const int32_t status =
                             ruxelCheckSelectDialData(c.book, &entry, &options, &summary);
                         // Stored whatever the status is, since ExpectCheckSummary reads the
                         // summary of a failed call.
                         c.SetOutput(&summary, sizeof summary);
                         return status;
                     },
                     {RUXEL_E_ALLOC_CHECK_LIST})
        .CheckFailure(
            [reference](Case& c, int32_t, const Snapshot&) { ExpectCheckSummary(c, reference); })
        .RetryAlways();
}

TEST(OutOfMemoryWalk, StoreAndSelectDialExports) {
    // The two groups are captured by reference in the calls below, so the walks have to run inside
    // this test, while the groups still exist.
    const GroupData newGroup = MakeGroup("New", {6, 4});
    const GroupData changedGroup = MakeGroup("Sales", {6, 2});
    // The statuses accepted from calls whose only expected failures come from rebuilding the
    // member list. A call that may also fail to grow an array of its own names that code as well,
    // as adding a group does with RUXEL_E_ALLOC_GROUPS.
    const std::vector<int32_t> rebuild = {RUXEL_E_ALLOC_MEMBER_MARKS, RUXEL_E_ALLOC_MEMBER_LIST};
    const Operation operations[] = {
        Operation("add address", FillScene,
                  [](Case& c) {
                      const AddrData a = MakeAddress("Added", "0301 1");
                      return ruxelAddAddrData(c.book, &a);
                  },
                  {RUXEL_E_ALLOC_ADDRESSES}),
        Operation(
            "delete address", FillScene, [](Case& c) { return ruxelDeleteAddrData(c.book, 1); },
            rebuild),
        Operation("add group", FillScene,
                  [&](Case& c) { return ruxelAddGroupData(c.book, &newGroup); },
                  {RUXEL_E_ALLOC_GROUPS, RUXEL_E_ALLOC_MEMBER_MARKS, RUXEL_E_ALLOC_MEMBER_LIST}),
        Operation(
            "set group (reconcile)", FillScene,
            [&](Case& c) { return ruxelSetGroupData(c.book, 0, &changedGroup); }, rebuild),
        Operation(
            "delete group", FillScene, [](Case& c) { return ruxelDeleteGroupData(c.book, 0); },
            rebuild),
        Operation(
            "add select-dial entry", FillScene,
            [](Case& c) {
                const SelectDialData e{6, RUXEL_KIND_ADDRESS};
                return ruxelAddSelectDialData(c.book, &e);
            },
            {RUXEL_E_ALLOC_SELECT_DIAL, RUXEL_E_ALLOC_MEMBER_MARKS, RUXEL_E_ALLOC_MEMBER_LIST}),
        Operation(
            "set select-dial entry", FillScene,
            [](Case& c) {
                const SelectDialData e{6, RUXEL_KIND_ADDRESS};
                return ruxelSetSelectDialData(c.book, 1, &e);
            },
            rebuild),
        Operation("delete select-dial entry", FillScene,
                  [](Case& c) { return ruxelDeleteSelectDialData(c.book, 0); },
                  {RUXEL_E_ALLOC_SELECT_DIAL}),
        Operation(
            "set send mode (member list)", FillScene,
            [](Case& c) { return ruxelSetSendMode(c.book, RUXEL_FILTER_FAX); }, rebuild)
            .RetryAlways(),
    };
    for (const Operation& op : operations) ruxel::oom::Walk(op);
}

TEST(OutOfMemoryWalk, CheckExports) {
    ruxel::oom::Walk(Check("check an address", {3, RUXEL_KIND_ADDRESS}));
    ruxel::oom::Walk(Check("check a group", {1, RUXEL_KIND_GROUP}));
}

TEST(OutOfMemoryWalk, SpeedDialExports) {
    const Operation operations[] = {
        Operation("speed dial from an address", FillScene,
                  [](Case& c) {
                      const SelectDialData e{4, RUXEL_KIND_ADDRESS};
                      return ruxelSetSpeedDialFromIndexData(c.book, 2, &e);
                  },
                  {RUXEL_E_ALLOC_SPEED_DIAL})
            .CheckFailure([](Case& c, int32_t, const Snapshot&) { ExpectSlotEmpty(c, 2); })
            .RetryAlways(),
        Operation("speed dial from a group", FillScene,
                  [](Case& c) {
                      const SelectDialData e{1, RUXEL_KIND_GROUP};
                      return ruxelSetSpeedDialFromIndexData(c.book, 1, &e);
                  },
                  {RUXEL_E_ALLOC_SPEED_DIAL})
            .CheckFailure([](Case& c, int32_t, const Snapshot&) { ExpectSlotEmpty(c, 1); })
            .RetryAlways(),
        Operation(
            "save speed dial",
            [](Case& c) {
                FillScene(c);
                const SelectDialData e{1, RUXEL_KIND_GROUP};
                // Fills one more slot after FillScene has written the speed-dial file, so the
                // table to be saved differs from the file already there. ASSERT_EQ can be used
                // here because a setup returns nothing; the calls return a status and use
                // EXPECT_EQ instead.
                ASSERT_EQ(ruxelSetSpeedDialFromIndexData(c.book, 7, &e), RUXEL_OK);
            },
            [](Case& c) { return ruxelSaveSpeedDial(c.book); },
            {RUXEL_E_SPEED_DIAL_OPEN, RUXEL_E_FILE_WRITE})
            .RetryAlways(),
        Operation(
            "load speed dial",
            [](Case& c) {
                FillScene(c);
                // The table differs from the file, so that the load shows.
                ASSERT_EQ(ruxelDeleteSpeedDial(c.book, 0), RUXEL_OK);
                const SelectDialData e{1, RUXEL_KIND_GROUP};
                ASSERT_EQ(ruxelSetSpeedDialFromIndexData(c.book, 5, &e), RUXEL_OK);
            },
            [](Case& c) { return ruxelLoadSpeedDial(c.book); },
            {RUXEL_E_SPEED_DIAL_OPEN, RUXEL_E_ALLOC_SPEED_DIAL})
            .CheckFailure([](Case& c, int32_t status, const Snapshot&) {
                // Only a failure to open the file must leave the whole table empty. After
                // RUXEL_E_ALLOC_SPEED_DIAL no slot is examined here, and the walk's common rules
                // and the retry have to suffice.
                if (status != RUXEL_E_SPEED_DIAL_OPEN) return;
                for (uint32_t slot = 0; slot < RUXEL_SPEED_DIAL_SLOTS; ++slot) {
                    ExpectSlotEmpty(c, slot);
                }
            })
            .RetryAlways(),
    };
    for (const Operation& op : operations) ruxel::oom::Walk(op);
}

TEST(OutOfMemoryWalk, VCardExports) {
    const Operation operations[] = {
        Operation("save a vCard", FillScene,
                  [](Case& c) {
                      AddrData a{};
                      // Reading the address is part of the call, so any allocation made by it
                      // would be walked too.
                      EXPECT_EQ(ruxelGetAddrData(c.book, 0, &a), RUXEL_OK);
                      return ruxelSaveVCard(c.card.c_str(), &a);
                  },
                  {RUXEL_E_FILE_OPEN, RUXEL_E_FILE_WRITE})
            .RetryAlways(),
        Operation("load a vCard", FillScene,
                  [](Case& c) {
                      AddrData a;
                      // A fixed pattern gives bytes the load does not write the same value in
                      // every run. Left uninitialized, they could make two equal results compare
                      // as different.
                      std::memset(&a, 0x5A, sizeof a);
                      const int32_t status = ruxelLoadVCard(c.card.c_str(), &a);
                      // Only the first RUXEL_ADDR_PUBLIC_SIZE bytes take part in the comparison;
                      // whatever follows them in the structure is ignored.
                      c.SetOutput(&a, RUXEL_ADDR_PUBLIC_SIZE);
                      return status;
                  },
                  {RUXEL_E_FILE_OPEN})
            .RetryAlways(),
    };
    for (const Operation& op : operations) ruxel::oom::Walk(op);
}

// The book object itself: a null handle and -21108, never half a book.
TEST(OutOfMemoryWalk, CreatingABook) {
    // Stays 0 unless the loop reaches a run in which no allocation was refused, so the final check
    // also fails when 999 attempts were not enough.
    uint64_t points = 0;
    for (uint64_t n = 1; n < 1000; ++n) {
        // A non-null marker that is never dereferenced: finding null after a failure proves that
        // the call itself cleared the handle.
        AddrBook* book = reinterpret_cast<AddrBook*>(0x1);
        bool reached = false;
        const int32_t status = ruxel::oom::CallFailingAt(
            n, [&] { return ruxelInitAddrBook(&book); }, reached);
        if (!reached) {
            EXPECT_EQ(status, RUXEL_OK);
            ASSERT_NE(book, nullptr);
            EXPECT_EQ(ruxelExitAddrBook(book), RUXEL_OK);
            // The n-th allocation was not reached, so creation makes n - 1 of them. With three
            // allocations, n = 1 to 3 are refused in turn, n = 4 completes undisturbed, and points
            // becomes 3.
            points = n - 1;
            break;
        }
        // An allocation was refused and the call completed all the same. That is accepted, but the
        // book must be real and has to be released before the next attempt.
        if (status == RUXEL_OK) {
            ASSERT_NE(book, nullptr);
            EXPECT_EQ(ruxelExitAddrBook(book), RUXEL_OK);
            continue;
        }
        EXPECT_EQ(status, RUXEL_E_ALLOC_BOOK) << "allocation " << n;
        EXPECT_EQ(book, nullptr) << "allocation " << n;
    }
    EXPECT_GT(points, 0u);
}

}  // namespace
