// Faults of single entries pass over only that entry; failures of every
// allocation, the library's and the provider's, never lose a provider
// object or buffer and leave a sound book.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "book/addr_book.h"
#include "platform/platform.h"
#include "ruxelab.h"
#include "support/book_fixture.h"
#include "wab/ab_session.h"
#include "wab/wab_harness.h"

namespace {

using ruxel::test::BookHandle;
using wabtest::Connection;
using wabtest::Entry;
using wabtest::Text;

// Every reference in the book names something in it.
void ExpectSound(AddrBook* book) {
    for (uint32_t g = 0; g < book->GroupCount; ++g) {
        const GroupData& group = book->Groups[g];
        // MemberCount can be larger than the number of stored slots, so the walk also stops at
        // RUXEL_MAX_GROUP_MEMBERS; going by the count alone would read past Members.
        for (uint32_t s = 0; s < group.MemberCount && s < RUXEL_MAX_GROUP_MEMBERS; ++s) {
            EXPECT_LT(group.Members[s], book->AddrCount) << "group " << g;
        }
    }
    for (const SelectDialData& e : ruxel::test::SelectDial(book)) {
        // Index is a group number or an address number depending on Kind, so each selection is
        // held against the count of its own table. In an empty book any selection at all fails.
        EXPECT_LT(e.Index, e.Kind == RUXEL_KIND_GROUP ? book->GroupCount : book->AddrCount);
    }
    for (uint32_t m : ruxel::test::Members(book)) EXPECT_LT(m, book->AddrCount);
}

// Sets up a root table with one entry to be damaged between two sound ones; the tests then put a
// fault on that entry and load.
class FaultTest : public wabtest::WabTest {
 protected:
    // Ada and Cy are sound; "bad" is the entry under test, a person or a
    // list of Bob.
    void Fixture(bool badIsList) {
        FaxPerson("a", "Ada", "1");
        // Bob is not in the root table, so he can reach the book only through the list. A faulty
        // list that still gave its member away would show "Bob (Fax)" among the names.
        FaxPerson("b", "Bob", "2");
        FaxPerson("c", "Cy", "3");
        if (badIsList) {
            List("bad", "Bad", {"b"});
        } else {
            FaxPerson("bad", "Bad", "4");
        }
        // With "bad" in the middle, Ada shows that earlier work is kept and Cy that the walk goes
        // on after the fault.
        Root({"a", "bad", "c"});
    }
};

TEST_F(FaultTest, AnEntryThatCannotBeReadIsPassedOver) {
    const struct {
        const char* name;
        bool list;
        // Changes the finished entry. In openFails, wrongType and noObject the number picks the
        // opening that is hit: 1 is the type lookup, 2 the opening as a person or list that
        // follows it.
        std::function<void(Entry&)> fault;
    } cases[] = {
        {"row without identifier", false, [](Entry& e) { e.rowWithoutId = true; }},
        {"identifier without bytes", false, [](Entry& e) { e.rowIdBytesAbsent = true; }},
        {"type lookup cannot open", false, [](Entry& e) { e.openFails = 1; }},
        {"person cannot open", false, [](Entry& e) { e.openFails = 2; }},
        {"person opens as another type", false, [](Entry& e) { e.wrongType = 2; }},
        {"person opens without object", false, [](Entry& e) { e.noObject = 2; }},
        {"type lookup without object", false,
         [](Entry& e) {
             // The second opening fails too, so the entry stays unreadable even if the load goes
             // on to it after a lookup that gave no object.
             e.noObject = 1;
             e.openFails = 2;
         }},
        {"properties fail", false, [](Entry& e) { e.propsFail = true; }},
        {"properties empty", false, [](Entry& e) { e.propsEmpty = true; }},
        {"properties empty in a buffer", false, [](Entry& e) { e.propsEmptyWithBuffer = true; }},
        {"list row without identifier", true, [](Entry& e) { e.rowWithoutId = true; }},
        {"list cannot open", true, [](Entry& e) { e.openFails = 2; }},
        {"list opens as another type", true, [](Entry& e) { e.wrongType = 2; }},
        {"list opens without object", true, [](Entry& e) { e.noObject = 2; }},
        {"list has no table", true, [](Entry& e) { e.tableFails = true; }},
        {"list table without object", true, [](Entry& e) { e.tableWithoutObject = true; }},
        {"list table cannot seek", true, [](Entry& e) { e.seekFails = true; }},
        {"list row cannot be read", true, [](Entry& e) { e.failRowAt = 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one test object, so the provider is reset before the entries are built
        // again; the fault comes last because Fixture creates the entry it changes.
        P().Reset();
        Fixture(c.list);
        c.fault(P().entries["bad"]);
        BookHandle book;
        Connection connection({"Fax", "Home", "Mail"});
        // One unreadable entry is not an error of the load as a whole.
        EXPECT_EQ(ruxelLoadWAB(connection, book), RUXEL_OK);
        EXPECT_EQ(ruxel::test::AddressNames(book),
                  (std::vector<std::string>{"Ada (Fax)", "Cy (Fax)"}));
        EXPECT_EQ(book.get()->GroupCount, 0u);
        // An open connection keeps provider objects of its own, so it must be closed before
        // everything can count as given back.
        connection.Exit();
        EXPECT_TRUE(AllGivenBack());
    }
}

TEST_F(FaultTest, AListRowThatFailsEndsTheListButKeepsItsStoredMembers) {
    FaxPerson("a", "Ada", "1");
    FaxPerson("b", "Bob", "2");
    // The first row, Ada, is read and the second fails, so Bob is never reached.
    List("t", "Team", {"a", "b"}).failRowAt = 2;
    Root({"t"});
    BookHandle book;
    // Without a connection there are no labels, which is why the shown name ends in empty
    // parentheses.
    EXPECT_EQ(ruxelLoadWAB(nullptr, book), RUXEL_OK);
    EXPECT_EQ(ruxel::test::AddressNames(book), (std::vector<std::string>{"Ada ()"}));
    // Ada was stored while the list was being read and stays, but the group itself is dropped.
    EXPECT_EQ(book.get()->GroupCount, 0u);
}

// Runs a load or a pick again and again on one connection, each time with a different allocation
// failing, and checks what is still held afterwards.
class AllocationFaultTest : public wabtest::WabTest {
 protected:
    // Persons with all views and a device address, repeats, nested lists
    // with a cycle and a list with a forbidden name. (Lists above 50 members
    // have tests of their own; a small fixture keeps the walks fast.)
    void SetUp() override {
        WabTest::SetUp();
        Person("a", "Ada",
               {Text(PR_BUSINESS_FAX_NUMBER, "1"), Text(PR_HOME_FAX_NUMBER, "11"),
                Text(PR_EMAIL_ADDRESS, "a@x.example")});
        FaxPerson("b", "Bob", "2");
        Person("c", "Cy", {Text(PR_EMAIL_ADDRESS, "c@x(FAX#3)")});
        List("inner", "Inner", {"b", "c", "outer"});
        List("outer", "Outer", {"a", "inner"});
        List("bad", "A;B", {"a"});
        Root({"a", "outer", "b", "inner", "c", "bad"});
    }

 public:
    // Nothing is held but what the open connection keeps: the address book,
    // the WAB object and the buffers of its last pick.
    ::testing::AssertionResult OnlyConnectionHeld() {
        const wabtest::Account& a = P().account;
        const RuxelRowSet* pick = connection_->get()->LastPick;
        // A pick is one buffer for the row set and one for each row, so a set of five rows counts
        // 6; without a pick the count is 0.
        const std::size_t buffers = pick ? 1 + pick->RowCount : 0;
        if (a.liveObjects.size() != 2 || a.liveBuffers.size() != buffers || a.badFrees != 0 ||
            a.badReleases != 0) {
            return ::testing::AssertionFailure() << P().Describe();
        }
        return ::testing::AssertionSuccess();
    }
    void TearDown() override {
        // The connection goes first, because the base class checks that everything was given back
        // and would find the objects it still holds.
        connection_.reset();
        WabTest::TearDown();
    }

    // A load or a pick on the one open connection, with the library's n-th
    // allocation failing (0: none).
    int32_t Load(AddrBook* book, uint64_t n) {
        ruxel::platform::FailNthAllocation(n);
        const int32_t status = ruxelLoadWAB(*connection_, book);
        // The hook falls back to 0 once the failure has happened, so this must be read before the
        // next line clears it. A value still set means the run made fewer than n allocations; n of
        // 0 never counts as fired.
        fired_ = n != 0 && ruxel::platform::TestHooks().failAllocAt == 0;
        ruxel::platform::FailNthAllocation(0);
        return status;
    }
    int32_t Pick(AddrBook* book, uint64_t n) {
        Dialogs({{wabtest::DialogResult::Confirm,
                  {{"a", MAPI_TO},
                   {"outer", MAPI_CC},
                   {"c", MAPI_BCC},
                   {"bad", MAPI_TO},
                   {"b", MAPI_TO}}}});
        CheckOptions options{16, 1, 0, 50};
        CheckSummary summary{};
        ruxel::platform::FailNthAllocation(n);
        const int32_t status = ruxelOpenWAB(*connection_, book, nullptr, &options, &summary);
        fired_ = n != 0 && ruxel::platform::TestHooks().failAllocAt == 0;
        ruxel::platform::FailNthAllocation(0);
        return status;
    }

    // The same connection serves every run of a test, so a failed run must also leave it fit for
    // the next one.
    std::unique_ptr<Connection> connection_ =
        std::make_unique<Connection>(std::vector<const char*>{"Fax", "Home", "Mail"});
    bool fired_ = false;
};

using RunFn = int32_t (AllocationFaultTest::*)(AddrBook*, uint64_t);

TEST_F(AllocationFaultTest, EveryLibraryAllocationMayFail) {
    for (RunFn run : {&AllocationFaultTest::Load, &AllocationFaultTest::Pick}) {
        uint32_t full = 0;
        {
            BookHandle book;
            ASSERT_EQ(ruxelSetSendMode(book, RUXEL_FILTER_EMAIL | RUXEL_FILTER_DEVICE), RUXEL_OK);
            ASSERT_EQ((this->*run)(book, 0), RUXEL_OK);
            // The run without a failure gives the upper limit for the others, and the check below
            // makes sure the fixture yields enough to be worth failing.
            full = book.get()->AddrCount;
            ASSERT_GT(full, 3u);
        }
        // There is no fixed end: n grows until a run finishes without reaching its n-th
        // allocation, which is the sign that each one before it has failed once.
        for (uint64_t n = 1;; ++n) {
            BookHandle book;
            // Set before the failure is armed, so that only allocations of the load or pick are
            // counted.
            ASSERT_EQ(ruxelSetSendMode(book, RUXEL_FILTER_EMAIL | RUXEL_FILTER_DEVICE), RUXEL_OK);
            const int32_t status = (this->*run)(book, n);
            ASSERT_TRUE(OnlyConnectionHeld()) << "allocation " << n;
            EXPECT_GE(status, 0) << "allocation " << n;
            // A failure may leave addresses out but must not add one.
            EXPECT_LE(book.get()->AddrCount, full);
            ExpectSound(book);
            if (!fired_) break;
        }
    }
}

TEST_F(AllocationFaultTest, EveryProviderAllocationMayFail) {
    for (RunFn run : {&AllocationFaultTest::Load, &AllocationFaultTest::Pick}) {
        uint64_t used = 0;
        {
            BookHandle book;
            const uint64_t before = P().account.allocations;
            ASSERT_EQ((this->*run)(book, 0), RUXEL_OK);
            // The account counts from the start of the test, so the difference is what one
            // undisturbed run uses.
            used = P().account.allocations - before;
            ASSERT_GT(used, 20u);
        }
        for (uint64_t n = 1; n <= used; ++n) {
            // This counter is absolute, unlike the library's: with 100 allocations made and n of
            // 1, the 101st fails, which is the next one.
            P().faults.failAllocAt = P().account.allocations + n;
            BookHandle book;
            (this->*run)(book, 0);
            // Cleared even if the run stopped short of the n-th allocation, so that a pending
            // failure cannot hit the next run.
            P().faults.failAllocAt = 0;
            ASSERT_TRUE(OnlyConnectionHeld()) << "provider allocation " << n;
            ExpectSound(book);
        }
    }
}

}  // namespace
