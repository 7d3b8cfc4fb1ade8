// The connection: labels, finding and loading the provider, opening it, the
// personal address book, every failure code, and giving everything back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "book/addr_book.h"
#include "platform/library.h"
#include "platform/platform.h"
#include "ruxelab.h"
#include "support/book_fixture.h"
#ifndef _WIN32
#include "support/env_scope.h"
#endif
#include "support/test_platform.h"
#include "wab/ab_session.h"
#include "wab/contact_import.h"
#include "wab/recipient_picker.h"
#include "wab/wab_harness.h"

namespace {

using ruxel::platform::SystemFamily;
using ruxel::test::BookHandle;
using ruxel::test::MakeAddress;
using wabtest::Connection;

class ConnectionTest : public wabtest::WabTest {
 protected:
    // A book loaded from its own file, with two addresses (Origin 0).
    void FillOwnBook(AddrBook* book) {
        const std::string path = Dir() + "/own.book";
        {
            // The inner scope ends this book before the file is loaded, so what the caller's book
            // then holds can only have come from the file.
            BookHandle own;
            for (const char* name : {"Own 1", "Own 2"}) {
                AddrData a = MakeAddress(name, "123");
                ASSERT_EQ(ruxelAddAddrData(own, &a), RUXEL_OK);
            }
            ASSERT_EQ(ruxelSaveAddrBookEx(own, path.c_str(), RUXEL_SAVE_BOOK), RUXEL_OK);
        }
        // A failing ASSERT in this helper ends only the helper, not the test that called it.
        ASSERT_EQ(ruxelLoadAddrBookEx(book, path.c_str(), 0), RUXEL_OK);
        ASSERT_EQ(ruxel::test::AddrCount(book), 2);
        ASSERT_EQ(book->Origin, 0);
    }
};

// ---- Labels --------------------------------------------------------------

TEST_F(ConnectionTest, InitCopiesAtMostThreeLabelsByTheLow16BitsOfTheCount) {
    const char* five[] = {"Fax", "Home", "Mail", "Fourth", "Fifth"};
    const char* withNull[] = {"Fax", nullptr, "Mail"};
    // The null in the middle must give an empty label in its own place, without moving "Mail"
    // forward.
    const struct {
        uint32_t count;
        const char* const* labels;
        const char* expected[3];
    } cases[] = {
        {5, five, {"Fax", "Home", "Mail"}}, {2, five, {"Fax", "Home", ""}},
        {3, withNull, {"Fax", "", "Mail"}}, {65536, five, {"", "", ""}},
        {65536 + 1, five, {"Fax", "", ""}}, {0, five, {"", "", ""}},
        {3, nullptr, {"", "", ""}},
    };
    // The count 5 is cut to three labels. 65536 is 0x10000, whose low 16 bits are 0, so no label
    // is taken; 65537 leaves 1 and takes only "Fax". A null array gives empty labels even with a
    // count of 3.
    for (const auto& c : cases) {
        AbSession* session = nullptr;
        ASSERT_EQ(ruxelInitWAB(&session, c.count, c.labels), RUXEL_OK);
        ASSERT_NE(session, nullptr);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(session->Labels[i], c.expected[i]) << "count " << c.count << " label " << i;
        }
        // A new connection is closed: nothing loaded, nothing held.
        EXPECT_EQ(session->Opened, 0);
        EXPECT_EQ(session->ProviderLibrary, nullptr);
        EXPECT_EQ(session->TargetBook, nullptr);
        EXPECT_EQ(ruxelExitWAB(session), RUXEL_OK);
    }
    // Making and ending connections alone must not load the provider; that waits for the first
    // call that needs it.
    EXPECT_EQ(P().account.loads, 0);
}

TEST_F(ConnectionTest, SetLabelsLeavesALabelOfANullElementAsItWas) {
    Connection c({"Fax", "Home", "Mail"});
    const char* update[] = {nullptr, "Private", nullptr};
    // The count covers all three elements, so the outer labels are kept because their elements are
    // null, not because they lie beyond the count. Init differs only in that its labels start out
    // empty.
    c.get()->SetLabels(3, update);
    EXPECT_EQ(c.get()->Labels[0], "Fax");
    EXPECT_EQ(c.get()->Labels[1], "Private");
    EXPECT_EQ(c.get()->Labels[2], "Mail");
}

TEST_F(ConnectionTest, InitFailsCleanlyWhenTheObjectCannotBeAllocated) {
    // A pointer that is not null and points to no session, so that the check below proves the
    // failing call itself cleared it. It is only compared, not followed.
    AbSession* session = reinterpret_cast<AbSession*>(this);
    // Makes the next allocation fail, which is the one for the session object.
    ruxel::platform::FailNthAllocation(1);
    EXPECT_EQ(ruxelInitWAB(&session, 0, nullptr), RUXEL_E_ALLOC_SESSION);
    EXPECT_EQ(session, nullptr);
    // A null argument has its own code for each of the two exports, distinct from the failed
    // allocation.
    EXPECT_EQ(ruxelInitWAB(nullptr, 0, nullptr), RUXEL_E_NULL_INIT_WAB);
    EXPECT_EQ(ruxelExitWAB(nullptr), RUXEL_E_NULL_EXIT_WAB);
}

// ---- Probing -------------------------------------------------------------

TEST_F(ConnectionTest, CanUseOpensAndClosesTheProviderWithinTheCall) {
    // The probe takes no connection, so it has to undo everything itself: one load is matched by
    // one unload.
    EXPECT_EQ(ruxelCanUseWAB(), RUXEL_OK);
    EXPECT_EQ(P().account.loads, 1);
    EXPECT_EQ(P().account.unloads, 1);
    EXPECT_EQ(P().account.wabOpens, 1);
    // The personal address book was opened with the best access and released.
    ASSERT_EQ(P().account.openFlags.size(), 1u);
    EXPECT_EQ(P().account.openFlags[0], MAPI_BEST_ACCESS);
    EXPECT_EQ(P().account.opens["PAB"], 1);
}

TEST_F(ConnectionTest, CanUseReportsTheFirstFailingStep) {
    // Each case injects one fault, and the expected code names the step that must notice it. NT 5
    // and 9x 4 are the counterparts that pass: version 4 is refused only for the NT family.
    const struct {
        const char* name;
        std::function<void(wabtest::WabTest*, wabtest::State&)> arrange;
        int32_t expected;
    } cases[] = {
        {"NT 4",
         [](auto*, auto&) { ruxel::platform::OverrideSystemVersion(SystemFamily::WindowsNt, 4); },
         RUXEL_E_WAB_UNSUPPORTED_SYSTEM},
        {"NT 3",
         [](auto*, auto&) { ruxel::platform::OverrideSystemVersion(SystemFamily::WindowsNt, 3); },
         RUXEL_E_WAB_UNSUPPORTED_SYSTEM},
        {"NT 5",
         [](auto*, auto&) { ruxel::platform::OverrideSystemVersion(SystemFamily::WindowsNt, 5); },
         RUXEL_OK},
        {"9x 4",
         [](auto*, auto&) { ruxel::platform::OverrideSystemVersion(SystemFamily::Windows9x, 4); },
         RUXEL_OK},
        {"open fails", [](auto*, auto& s) { s.faults.openFails = true; }, RUXEL_E_WAB_OPEN},
        {"open fails after handing out objects",
         [](auto*, auto& s) { s.faults.openFailsWithObjects = true; }, RUXEL_E_WAB_OPEN},
        {"open without the WAB object", [](auto*, auto& s) { s.faults.openWithoutWab = true; },
         RUXEL_E_WAB_OPEN},
        {"no PAB identifier", [](auto*, auto& s) { s.faults.noPabId = true; },
         RUXEL_E_WAB_NO_PAB_ID},
        {"empty PAB identifier", [](auto*, auto& s) { s.faults.pabIdEmpty = true; },
         RUXEL_E_WAB_NO_PAB_ID},
        {"PAB cannot be opened", [](auto*, auto& s) { s.Pab().openFails = -1; },
         RUXEL_E_WAB_PAB_OPEN},
        {"PAB opens without object", [](auto*, auto& s) { s.Pab().noObject = -1; },
         RUXEL_E_WAB_PAB_OPEN},
        {"PAB is a list",
         [](auto*, auto& s) {
             s.Pab().wrongType = -1;
             // The open itself succeeds here; only the reported object type is wrong, which must
             // give a code other than that of a failed open.
             s.Pab().wrongTypeValue = 8;
         },
         RUXEL_E_ROOT_NOT_CONTAINER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults and counters live in the provider's state, the system version in the platform
        // layer. Both must be cleared, or one case would leak into the next.
        P().Reset();
        ruxel::platform::ClearSystemVersionOverride();
        c.arrange(this, P());
        EXPECT_EQ(ruxelCanUseWAB(), c.expected);
        // Holds for the failures too, including an open that hands out objects along with its
        // error code.
        EXPECT_TRUE(AllGivenBack());
    }
}

TEST_F(ConnectionTest, NoEntryPointAndNoLibraryAreTheirOwnFailures) {
    // This library can be loaded but lacks the entry point, which must not be reported as a failed
    // load.
    WriteProviderSetting(wabtest::NoEntryProviderPath());
    EXPECT_EQ(ruxelCanUseWAB(), RUXEL_E_WAB_NO_ENTRY_POINT);
    WriteProviderSetting(Dir() + "/no-such-provider.so");
    EXPECT_EQ(ruxelCanUseWAB(), RUXEL_E_WAB_LIBRARY_LOAD);
    // A library that cannot be bound (a text file) does not load either.
    WriteProviderSetting(SettingPath());
    EXPECT_EQ(ruxelCanUseWAB(), RUXEL_E_WAB_LIBRARY_LOAD);
    // The account belongs to the regular test provider, and none of the three settings led to it.
    EXPECT_EQ(P().account.loads, 0);
}

TEST_F(ConnectionTest, TheSystemCheckComesBeforeTheLibraryIsLookedFor) {
    // Two faults at once: the code returned shows which check runs first.
    ruxel::platform::OverrideSystemVersion(SystemFamily::WindowsNt, 4);
    WriteProviderSetting(Dir() + "/no-such-provider.so");
    EXPECT_EQ(ruxelCanUseWAB(), RUXEL_E_WAB_UNSUPPORTED_SYSTEM);
}

// ---- Where the provider setting comes from -------------------------------

// On Windows the setting is a registry value that only administrators may
// change; the file and its trust rules belong to POSIX systems.
#ifndef _WIN32

TEST_F(ConnectionTest, ASettingThatOthersMayWriteIsIgnored) {
    // Each refused case adds a single write bit to the accepted modes: 0664 is 0644 plus 0020 for
    // the group, 0646 is 0644 plus 0002 for others, and 0775 and 0757 do the same to the
    // directory's 0755.
    const struct {
        const char* name;
        mode_t fileMode;
        mode_t dirMode;
        int32_t expected;
        int32_t lastError;
    } cases[] = {
        {"nobody else may write", 0644, 0755, RUXEL_OK, 0},
        {"group may write the file", 0664, 0755, RUXEL_E_WAB_LIBRARY_LOAD, EACCES},
        {"others may write the file", 0646, 0755, RUXEL_E_WAB_LIBRARY_LOAD, EACCES},
        {"group may write the directory", 0644, 0775, RUXEL_E_WAB_LIBRARY_LOAD, EACCES},
        {"others may write the directory", 0644, 0757, RUXEL_E_WAB_LIBRARY_LOAD, EACCES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        P().Reset();
        WriteProviderSetting(wabtest::ProviderPath());
        // The modes are set explicitly after writing, so the result does not depend on the umask
        // of the test run.
        ASSERT_EQ(chmod(SettingPath().c_str(), c.fileMode), 0);
        ASSERT_EQ(chmod(ConfigDir().c_str(), c.dirMode), 0);
        // The result is dropped: the call clears an error left by earlier steps, so that the value
        // read below stems from the probe.
        ruxelGetLastError();
        EXPECT_EQ(ruxelCanUseWAB(), c.expected);
        EXPECT_EQ(ruxelGetLastError(), c.lastError);
        BookHandle book;
        EXPECT_EQ(ruxelLoadWAB(nullptr, book), c.expected);
        EXPECT_EQ(ruxelGetLastError(), c.lastError);
        // The library the setting names was never loaded.
        EXPECT_EQ(P().account.loads, c.expected == RUXEL_OK ? 2 : 0);
        // Back to the accepted mode, so that neither the next case nor a later test starts with an
        // open directory.
        ASSERT_EQ(chmod(ConfigDir().c_str(), 0755), 0);
    }
}

TEST_F(ConnectionTest, ASettingOfAnotherUserIsIgnored) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    // Any id but 0 would do: the test runs as root here, so 0 is its own user.
    constexpr uid_t kOtherUser = 65534;
    const struct {
        const char* name;
        bool otherOwnsFile;
        bool otherOwnsDir;
    } cases[] = {
        {"file of another user", true, false},
        {"directory of another user", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        P().Reset();
        WriteProviderSetting(wabtest::ProviderPath());
        ASSERT_EQ(chown(SettingPath().c_str(), c.otherOwnsFile ? kOtherUser : 0, 0), 0);
        ASSERT_EQ(chown(ConfigDir().c_str(), c.otherOwnsDir ? kOtherUser : 0, 0), 0);
        ruxelGetLastError();
        EXPECT_EQ(ruxelCanUseWAB(), RUXEL_E_WAB_LIBRARY_LOAD);
        // A wrong owner is told apart from a wrong mode, which gives EACCES.
        EXPECT_EQ(ruxelGetLastError(), EPERM);
        EXPECT_EQ(P().account.loads, 0);
        ASSERT_EQ(chown(ConfigDir().c_str(), 0, 0), 0);
    }
}

TEST_F(ConnectionTest, ARelativePathInTheSettingIsNotConfigured) {
    // From the directory above the test provider's, each name below leads
    // to it; none may be followed, whatever the current directory holds.
    const std::filesystem::path provider = wabtest::ProviderPath();
    // With a provider at /x/wab/p.so this is /x, and the names tried are wab/p.so, ./wab/p.so and
    // ../x/wab/p.so.
    const std::filesystem::path from = provider.parent_path().parent_path();
    const std::string inDir = provider.parent_path().filename().string();
    const std::string file = provider.filename().string();
    const std::filesystem::path oldCwd = std::filesystem::current_path();
    // The current directory belongs to the whole process, so it is put back after the loop.
    std::filesystem::current_path(from);
    for (const std::string& relative :
         {inDir + "/" + file, "./" + inDir + "/" + file,
          "../" + from.filename().string() + "/" + inDir + "/" + file}) {
        SCOPED_TRACE(relative);
        // Makes sure the name does lead to the library from here; otherwise the refusal below
        // would prove nothing.
        ASSERT_TRUE(std::filesystem::exists(relative));
        P().Reset();
        WriteProviderSetting(relative);
        ruxelGetLastError();
        EXPECT_EQ(ruxelCanUseWAB(), RUXEL_E_WAB_LIBRARY_LOAD);
        // A relative path counts as no setting rather than as a forbidden one, so no error is left
        // behind, unlike with a wrong mode or owner.
        EXPECT_EQ(ruxelGetLastError(), 0);
        EXPECT_EQ(P().account.loads, 0);
    }
    std::filesystem::current_path(oldCwd);
    // The same library by its absolute path loads.
    WriteProviderSetting(std::filesystem::absolute(provider).string());
    EXPECT_EQ(ruxelCanUseWAB(), RUXEL_OK);
    EXPECT_EQ(P().account.loads, 1);
}

TEST_F(ConnectionTest, TheSettingComesFromTheConfigurationDirectoryAlone) {
    ruxel::test::EnvScope env;
    // A setting in the Windows directory, which every user of the
    // application may write, is not read.
    RemoveProviderSetting();
    const std::string inWindir = Dir() + "/" + ruxel::platform::kProviderSettingFile;
    // The line end is part of the test: the same file loads the provider further down, so the
    // reader must drop it from the path.
    std::ofstream(inWindir, std::ios::binary) << wabtest::ProviderPath() << "\r\n";
    // With a mode that passes the trust rules, only the place of the file can be the reason it is
    // ignored.
    ASSERT_EQ(chmod(inWindir.c_str(), 0644), 0);
    EXPECT_EQ(ruxelCanUseWAB(), RUXEL_E_WAB_LIBRARY_LOAD);
    EXPECT_EQ(P().account.loads, 0);
    // The environment names the configuration directory ...
    env.Set("RUXELAB_CONFIG_DIR", Dir());
    // The file is unchanged; only the directory being searched is now the one that holds it.
    EXPECT_EQ(ruxelCanUseWAB(), RUXEL_OK);
    EXPECT_EQ(P().account.loads, 1);
    // ... but only by an absolute path.
    const std::filesystem::path oldCwd = std::filesystem::current_path();
    // From the parent directory the bare name set next does lead to the same place: for /tmp/t1
    // the current directory is /tmp and the variable holds "t1".
    std::filesystem::current_path(Dir() + "/..");
    env.Set("RUXELAB_CONFIG_DIR", std::filesystem::path(Dir()).filename().string());
    EXPECT_EQ(ruxelCanUseWAB(), RUXEL_E_WAB_LIBRARY_LOAD);
    std::filesystem::current_path(oldCwd);
    // Still the one load from the absolute path.
    EXPECT_EQ(P().account.loads, 1);
}
#endif  // _WIN32

// ---- Attaching a book ----------------------------------------------------

TEST_F(ConnectionTest, AFailedOpenStillLeavesTheBookEmptiedAndReadOnly) {
    const struct {
        const char* name;
        std::function<void(ConnectionTest*)> arrange;
        int32_t expected;
        bool targetKept;  // step 1 or 3 failures keep TargetBook
    } cases[] = {
        {"no library", [](ConnectionTest* t) { t->WriteProviderSetting(t->Dir() + "/none.so"); },
         RUXEL_E_WAB_LIBRARY_LOAD, true},
        {"NT 4",
         [](ConnectionTest*) {
             ruxel::platform::OverrideSystemVersion(SystemFamily::WindowsNt, 4);
         },
         RUXEL_E_WAB_UNSUPPORTED_SYSTEM, true},
        {"no entry point",
         [](ConnectionTest* t) { t->WriteProviderSetting(wabtest::NoEntryProviderPath()); },
         RUXEL_E_WAB_NO_ENTRY_POINT, false},
        {"open fails", [](ConnectionTest* t) { t->P().faults.openFailsWithObjects = true; },
         RUXEL_E_WAB_OPEN, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        P().Reset();
        // Written anew for each case, because the arrange step of some cases replaces it.
        WriteProviderSetting(wabtest::ProviderPath());
        ruxel::platform::ClearSystemVersionOverride();
        c.arrange(this);
        BookHandle book;
        // Starts with two addresses and Origin 0, so the 0 addresses and Origin 1 checked below
        // must come from the failed call.
        FillOwnBook(book);
        // With a null connection the call uses a temporary one.
        EXPECT_EQ(ruxelLoadWAB(nullptr, book), c.expected);
        EXPECT_EQ(ruxel::test::AddrCount(book), 0);
        EXPECT_EQ(book.get()->Origin, 1);
        AddrData a = MakeAddress("late", "1");
        // Origin 1 is what makes the book refuse new addresses; FillOwnBook's own additions went
        // to a book without it.
        EXPECT_EQ(ruxelAddAddrData(book, &a), RUXEL_E_READ_ONLY_ADD_ADDR_DATA);
        // The same on a connection of the caller's, which stays closed.
        Connection connection;
        EXPECT_EQ(ruxelLoadWAB(connection, book), c.expected);
        EXPECT_EQ(connection.get()->Opened, 0);
        EXPECT_EQ(connection.get()->ProviderLibrary, nullptr);
        EXPECT_EQ(connection.get()->ProviderBook, nullptr);
        // The first two cases fail before a library is loaded and leave the book attached. The
        // last two fail with the library already loaded, and undoing that also detaches the book.
        EXPECT_EQ(connection.get()->TargetBook, c.targetKept ? book.get() : nullptr);
        // The connection must end before the check that nothing is still held.
        connection.Exit();
        EXPECT_TRUE(AllGivenBack());
    }
}

TEST_F(ConnectionTest, AnOpenConnectionKeepsTheProviderAcrossCalls) {
    FaxPerson("a", "Ada", "111");
    Root({"a"});
    Connection connection({"Fax", "Home", "Mail"});
    BookHandle first;
    BookHandle second;
    EXPECT_EQ(ruxelLoadWAB(connection, first), RUXEL_OK);
    EXPECT_EQ(ruxelLoadWAB(connection, second), RUXEL_OK);
    // Loading into the first book again must replace its content: it still has one address below,
    // not two.
    EXPECT_EQ(ruxelLoadWAB(connection, first), RUXEL_OK);
    EXPECT_EQ(P().account.loads, 1);
    EXPECT_EQ(P().account.wabOpens, 1);
    EXPECT_EQ(connection.get()->Opened, 1);
    // The connection follows the book of the latest call, not the first or the newest one.
    EXPECT_EQ(connection.get()->TargetBook, first.get());
    EXPECT_EQ(ruxel::test::AddrCount(first), 1);
    EXPECT_EQ(ruxel::test::AddrCount(second), 1);
    // Only the book and WAB object are held between calls.
    EXPECT_EQ(P().account.liveObjects.size(), 2u);
    EXPECT_TRUE(P().account.liveBuffers.empty());
    connection.Exit();
    // The provider is unloaded only when the connection ends, not after each load.
    EXPECT_EQ(P().account.unloads, 1);
}

TEST_F(ConnectionTest, CloseProviderGivesBackInOrderAndMayRunAgain) {
    Connection connection({"Fax"});
    BookHandle book;
    ASSERT_EQ(ruxelLoadWAB(connection, book), RUXEL_OK);
    AbSession* session = connection.get();
    session->CloseProvider();
    EXPECT_EQ(session->Opened, 0);
    EXPECT_EQ(session->ProviderBook, nullptr);
    EXPECT_EQ(session->ProviderObject, nullptr);
    EXPECT_EQ(session->OpenEntryPoint, nullptr);
    EXPECT_EQ(session->ProviderLibrary, nullptr);
    EXPECT_EQ(session->TargetBook, nullptr);
    // Labels belong to the connection, not to the open provider, so they survive closing and serve
    // the next open.
    EXPECT_EQ(session->Labels[0], "Fax");
    EXPECT_TRUE(AllGivenBack());
    // Everything is null by now, so the second run must find nothing left to release.
    session->CloseProvider();
    // A later call opens it again.
    EXPECT_EQ(ruxelLoadWAB(connection, book), RUXEL_OK);
    // Closing really unloaded the library, so opening again counts as a second load.
    EXPECT_EQ(P().account.loads, 2);
}

TEST_F(ConnectionTest, LoadReportsTheFailuresOfThePersonalAddressBook) {
    // Besides the faults the probe also meets, these include two that show only when the rows of
    // the table are read.
    const struct {
        const char* name;
        std::function<void(wabtest::State&)> arrange;
        int32_t expected;
    } cases[] = {
        {"no PAB identifier", [](auto& s) { s.faults.noPabId = true; }, RUXEL_E_WAB_NO_PAB_ID},
        {"PAB cannot be opened", [](auto& s) { s.Pab().openFails = -1; }, RUXEL_E_WAB_PAB_OPEN},
        {"PAB is not a container",
         [](auto& s) {
             s.Pab().wrongType = -1;
             s.Pab().wrongTypeValue = RUXEL_OBJ_PERSON;
         },
         RUXEL_E_ROOT_NOT_CONTAINER},
        {"table cannot be positioned", [](auto& s) { s.Pab().seekFails = true; }, RUXEL_E_WAB_SEEK},
        {"first row cannot be read", [](auto& s) { s.Pab().failRowAt = 1; },
         RUXEL_E_WAB_QUERY_ROWS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        P().Reset();
        // Set up after the reset, which would wipe it. With a person present, an empty book shows
        // that nothing was stored before the fault.
        FaxPerson("a", "Ada", "111");
        Root({"a"});
        c.arrange(P());
        BookHandle book;
        EXPECT_EQ(ruxelLoadWAB(nullptr, book), c.expected);
        EXPECT_EQ(ruxel::test::AddrCount(book), 0);
        EXPECT_EQ(book.get()->Origin, 1);
        EXPECT_TRUE(AllGivenBack());
    }
}

TEST_F(ConnectionTest, EntriesStoredBeforeARowFailureStay) {
    FaxPerson("a", "Ada", "111");
    FaxPerson("b", "Bob", "222");
    FaxPerson("c", "Cy", "333");
    Root({"a", "b", "c"});
    // Rows are counted from 1 here: the first two persons are delivered and the third query fails.
    P().Pab().failRowAt = 3;
    BookHandle book;
    EXPECT_EQ(ruxelLoadWAB(nullptr, book), RUXEL_E_WAB_QUERY_ROWS);
    // The label goes into the parentheses after the name. The null connection has no labels, so
    // they stay empty; in the C provider test the label gives "Ann (Fax)".
    EXPECT_EQ(ruxel::test::AddressNames(book), (std::vector<std::string>{"Ada ()", "Bob ()"}));
}

TEST_F(ConnectionTest, TheInternalStepsRefuseAClosedConnectionOrNoBook) {
    Connection connection;
    AbSession* session = connection.get();
    // Called directly on the session, past the argument checks of the exports, so these are the
    // codes of the inner steps themselves.
    EXPECT_EQ(session->AttachBook(nullptr), RUXEL_E_SESSION_NO_BOOK);
    ruxel::ContactImport import(*session);
    EXPECT_EQ(import.LoadAll(), RUXEL_E_IMPORT_NOT_OPEN);
    ruxel::RecipientPicker picker(*session);
    CheckOptions options{16, 0, 0, 50};
    // Filled with ones so that the zeros below prove the refused call cleared it.
    CheckSummary summary{1, 1, 1, 1, 1};
    EXPECT_EQ(picker.PickRecipients(nullptr, options, &summary), RUXEL_E_PICKER_NOT_OPEN);
    EXPECT_EQ(summary.Flags, 0u);
    EXPECT_EQ(summary.BadAddressSize, 0u);
    EXPECT_EQ(P().account.loads, 0);
}

TEST_F(ConnectionTest, AProviderWrittenInCFromTheHeaderAloneServesTheLibrary) {
    // This provider keeps no account, so the test judges it only by return codes and by what
    // reaches the book.
    WriteProviderSetting(RUXELAB_C_PROVIDER);
    EXPECT_EQ(ruxelCanUseWAB(), RUXEL_OK);
    Connection connection({"Fax"});
    BookHandle book;
    ASSERT_EQ(ruxelLoadWAB(connection, book), RUXEL_OK);
    // The table yields one row and then an empty set; a provider that did not signal its end this
    // way would not leave exactly one address.
    ASSERT_EQ(ruxel::test::AddrCount(book), 1);
    AddrData a{};
    ASSERT_EQ(ruxelGetAddrData(book, 0, &a), RUXEL_OK);
    EXPECT_STREQ(a.Name, "Ann (Fax)");
    EXPECT_STREQ(a.FaxNumber, "0123");
    CheckOptions options{16, 0, 0, 50};
    // Its address dialog returns cancelled without showing anything, and that must reach the
    // caller as a result of its own, not as an error of the provider.
    EXPECT_EQ(ruxelOpenWAB(connection, book, nullptr, &options, nullptr), RUXEL_PICKER_CANCELLED);
}

// ---- The MAPI exports and saving -----------------------------------------

TEST_F(ConnectionTest, MapiAddressBooksAreNotOffered) {
    BookHandle book;
    FillOwnBook(book);
    CheckOptions options{16, 0, 0, 50};
    // Sevens as a mark: unlike the picker on a closed connection, these calls must leave the
    // summary as it was.
    CheckSummary summary{7, 7, 7, 7, 7};
    EXPECT_EQ(ruxelCanUseMapiAB(1, 2), RUXEL_E_MAPI_UNAVAILABLE);
    EXPECT_EQ(ruxelLoadMapiAB(nullptr, book), RUXEL_E_MAPI_CONNECT);
    EXPECT_EQ(ruxelOpenMapiAB(nullptr, book, nullptr, &options, &summary), RUXEL_E_MAPI_CONNECT);
    // A missing book is noticed before the missing connection support, and each of the two exports
    // has its own code for it.
    EXPECT_EQ(ruxelLoadMapiAB(nullptr, nullptr), RUXEL_E_NULL_LOAD_MAPI_AB);
    EXPECT_EQ(ruxelOpenMapiAB(nullptr, nullptr, nullptr, &options, &summary),
              RUXEL_E_NULL_OPEN_MAPI_AB);
    Connection connection({"Fax"});
    EXPECT_EQ(ruxelLoadMapiAB(connection, book), RUXEL_E_MAPI_CONNECT);
    EXPECT_EQ(connection.get()->TargetBook, nullptr);
    // Nothing touched: the book keeps its content and Origin, the summary
    // its words, and no provider was loaded.
    EXPECT_EQ(ruxel::test::AddrCount(book), 2);
    EXPECT_EQ(book.get()->Origin, 0);
    EXPECT_EQ(summary.Flags, 7u);
    EXPECT_EQ(summary.BadGroupNameSize, 7u);
    EXPECT_EQ(P().account.loads, 0);
}

TEST_F(ConnectionTest, SaveWabNeedsABookFilledFromOutside) {
    BookHandle book;
    EXPECT_EQ(ruxelSaveWAB(0, nullptr), RUXEL_E_NULL_SAVE_WAB);
    // A new book that no provider has filled is refused just like the one loaded from its own file
    // below.
    EXPECT_EQ(ruxelSaveWAB(0, book), RUXEL_E_SAVE_WAB_NOT_EXTERNAL);
    FillOwnBook(book);
    EXPECT_EQ(ruxelSaveWAB(0, book), RUXEL_E_SAVE_WAB_NOT_EXTERNAL);
    // Nothing was written.
    EXPECT_FALSE(std::filesystem::exists(Dir() + "/ruxst04a.ini"));
}

std::string ReadFile(const std::string& path) {
    // Read in binary, so line ends stay as written. A file that cannot be opened gives an empty
    // string rather than a failure, which is why the tests also look for text that must be there.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST_F(ConnectionTest, SaveWabKeepsTheSelectDialListOfAPick) {
    FaxPerson("a", "Ada", "111");
    FaxPerson("b", "Bob", "222");
    // Bob is reached only through the list, so the pick yields one group and one address.
    List("t", "Team", {"b"});
    // Scripts the provider's dialog: it confirms once with the list and Ada as recipients.
    Dialogs({{wabtest::DialogResult::Confirm, {{"t", MAPI_TO}, {"a", MAPI_TO}}}});
    BookHandle book;
    CheckOptions options{16, 0, 0, 50};
    ASSERT_EQ(ruxelOpenWAB(nullptr, book, nullptr, &options, nullptr), RUXEL_OK);
    ASSERT_EQ(ruxel::test::SelectDialCount(book), 2);
    EXPECT_EQ(ruxelSaveWAB(12345, book), RUXEL_OK);
    const std::string settings = ReadFile(Dir() + "/ruxst04a.ini");
    EXPECT_NE(settings.find("[DIALLIST]"), std::string::npos) << settings;
    EXPECT_NE(settings.find("LIST=0;268435456"), std::string::npos) << settings;
    // A book of its own loaded afterwards reads the list back; its file has
    // no groups, so only the address entry stays.
    BookHandle own;
    // Loading is what reads the settings file, so the list written above comes back through this
    // call.
    FillOwnBook(own);
    const std::vector<SelectDialData> back = ruxel::test::SelectDial(own);
    ASSERT_EQ(back.size(), 1u);
    // The address entry has index 0, and the two addresses of this book mean that index exists
    // here.
    EXPECT_EQ(back[0].Index, 0u);
    EXPECT_EQ(back[0].Kind, static_cast<uint32_t>(RUXEL_KIND_ADDRESS));
}

TEST_F(ConnectionTest, SaveWabAfterALoadWritesTheEmptyListAndReportsFailures) {
    { std::ofstream(Dir() + "/ruxst04a.ini", std::ios::binary) << "[DIALLIST]\r\nLIST=4;5\r\n"; }
    FaxPerson("a", "Ada", "111");
    Root({"a"});
    BookHandle book;
    ASSERT_EQ(ruxelLoadWAB(nullptr, book), RUXEL_OK);
    EXPECT_EQ(ruxelSaveWAB(0, book), RUXEL_OK);
    // The old list must be overwritten although the loaded book has nothing selected; otherwise a
    // stale selection would return with the next load.
    EXPECT_EQ(ReadFile(Dir() + "/ruxst04a.ini").find("LIST=4;5"), std::string::npos);
    // A settings file that cannot be written is reported, not passed over.
    const std::string unwritable = Dir() + "/no-such-dir/ruxst04a.ini";
    // The parent directory does not exist, so the file cannot be created; the check below also
    // shows that saving does not create the directory.
    ruxelSetSettingFile(unwritable.c_str());
    ruxelGetLastError();
    EXPECT_EQ(ruxelSaveWAB(0, book), RUXEL_E_FILE_WRITE);
    EXPECT_EQ(ruxelGetLastError(), ruxel::test::kMissingPathError);
    EXPECT_FALSE(std::filesystem::exists(unwritable));
    ruxelSetSettingFile("");
    // A book of the other external kind is saved the same way.
    book.get()->Origin = 2;
    // Origin 2 is accepted like the 1 set by a load; only a book with Origin 0 was refused above.
    EXPECT_EQ(ruxelSaveWAB(0, book), RUXEL_OK);
}

}  // namespace
