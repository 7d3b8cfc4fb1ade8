// Saving with the default locations on a machine that was set up for
// nothing: no WINDIR, a home of its own, no data directory yet.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "ruxelab.h"
#include "support/book_fixture.h"
#include "support/env_scope.h"

namespace {

using ruxel::test::BookHandle;
using ruxel::test::MakeAddress;

// Gives each test a temporary root with an empty home below it, so any directory found there later
// was made by the library during that test.
class FreshMachine : public ::testing::Test {
 protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/ruxelab-fresh-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        ASSERT_TRUE(std::filesystem::create_directory(Home()));
        env_.Set("HOME", Home());
        env_.Unset("WINDIR");
        env_.Unset("XDG_DATA_HOME");
        ruxelSetSettingFile("");
        ruxelGetLastError();
    }
    void TearDown() override {
        std::error_code ignored;
        // TearDown also runs when SetUp stopped at a failed assertion, in which case root_ may
        // still be empty. The error_code overload reports a failed removal there instead of
        // throwing.
        if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
    }
    std::string Home() const { return root_ + "/home"; }
    // A machine-wide directory fixed at build time replaces the user's.
    static bool UsersOwnDirectory() { return ruxel::platform::MachineDirectory().empty(); }
    // Returns the permission bits without the file type. A path that cannot be examined gives 0,
    // so a missing directory fails the comparison with 0700 instead of passing unnoticed.
    static mode_t ModeOf(const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }
    // A file that cannot be opened yields an empty string, and the searches for LIST= and NAM=
    // then fail as ordinary checks.
    static std::string ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string root_;
    ruxel::test::EnvScope env_;
};

TEST_F(FreshMachine, SavesWithTheDefaultsSucceedInTheUsersDataDirectory) {
    if (!UsersOwnDirectory()) GTEST_SKIP() << "built with a machine-wide directory";
    const struct {
        const char* name;
        // nullopt and "" are different cases: the variable is absent in the first and present
        // without a value in the other.
        std::optional<std::string> xdg;  // "@" stands for the test's root
        std::string dataDir;             // below the root
    } cases[] = {
        {"no XDG_DATA_HOME", std::nullopt, "/home/.local/share/ruxelab"},
        {"an absolute XDG_DATA_HOME", "@/data", "/data/ruxelab"},
        {"a relative XDG_DATA_HOME", "data", "/home/.local/share/ruxelab"},
        {"an empty XDG_DATA_HOME", "", "/home/.local/share/ruxelab"},
    };
    // With a mask of 077 in force, a directory created with 0777 would still come out as 0700 and
    // the mode check below would prove nothing. A mask of 0 lets the requested bits through
    // unchanged.
    const mode_t oldMask = umask(0);  // the modes are the library's own choice
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string> xdg = c.xdg;
        // For a root of /tmp/ruxelab-fresh-abc123, "@/data" becomes
        // /tmp/ruxelab-fresh-abc123/data. The relative value "data" is passed on as it stands.
        if (xdg && !xdg->empty() && (*xdg)[0] == '@') xdg = root_ + xdg->substr(1);
        env_.Set("XDG_DATA_HOME", xdg);
        const std::string dir = root_ + c.dataDir;
        const std::string bookPath = root_ + "/book.txt";
        {
            // This handle goes out of scope before the second book is made, so what the second one
            // finds has to come from the files.
            BookHandle book;
            for (const char* name : {"Ada", "Bob"}) {
                AddrData a = MakeAddress(name, "0123");
                ASSERT_EQ(ruxelAddAddrData(book, &a), RUXEL_OK);
            }
            // Index 1 is Bob, the second address added, which is why LIST=1 and NAM=Bob are looked
            // for in the saved files.
            SelectDialData pick{1, RUXEL_KIND_ADDRESS};
            ASSERT_EQ(ruxelAddSelectDialData(book, &pick), RUXEL_OK);
            ASSERT_EQ(ruxelSetSpeedDialFromIndexData(book, 3, &pick), RUXEL_OK);
            // Adding, selecting and filling a speed-dial slot happen in memory, so the directory
            // must not exist until the save below.
            ASSERT_FALSE(std::filesystem::exists(dir));

            EXPECT_EQ(ruxelSaveAddrBookEx(book, bookPath.c_str(), 7), RUXEL_OK);
            EXPECT_EQ(ruxelGetLastError(), 0);
            EXPECT_EQ(ModeOf(dir), 0700u);
            EXPECT_NE(ReadBytes(dir + "/ruxst04a.ini").find("LIST=1\r\n"), std::string::npos);
            EXPECT_EQ(ruxelSaveSpeedDial(book), RUXEL_OK);
            EXPECT_NE(ReadBytes(dir + "/ruxsdial.dat").find("NAM=Bob"), std::string::npos);
        }
        // Another book of the same user finds both files again.
        BookHandle again;
        ASSERT_EQ(ruxelLoadAddrBookEx(again, bookPath.c_str(), 0), RUXEL_OK);
        EXPECT_EQ(ruxel::test::SelectDial(again),
                  (std::vector<SelectDialData>{{1, RUXEL_KIND_ADDRESS}}));
        ASSERT_EQ(ruxelLoadSpeedDial(again), RUXEL_OK);
        int32_t members = 0;
        EXPECT_EQ(ruxelGetSpeedDialDataNum(again, 3, &members), RUXEL_OK);
        EXPECT_EQ(members, 1);
        // Three of the four cases share /home/.local/share/ruxelab. Without the removal, the next
        // of them would fail its check that the directory does not exist yet.
        std::filesystem::remove_all(dir);
    }
    // The mask belongs to the whole process, so it is put back for the tests that follow.
    umask(oldMask);
}

TEST_F(FreshMachine, OnlyASaveCreatesTheDataDirectory) {
    if (!UsersOwnDirectory()) GTEST_SKIP() << "built with a machine-wide directory";
    const std::string bookPath = root_ + "/book.txt";
    BookHandle book;
    AddrData a = MakeAddress("Ada", "0123");
    ASSERT_EQ(ruxelAddAddrData(book, &a), RUXEL_OK);
    // Reading finds nothing and makes nothing.
    EXPECT_EQ(ruxelLoadSpeedDial(book), RUXEL_E_SPEED_DIAL_OPEN);
    EXPECT_EQ(ruxelSaveAddrBookEx(book, bookPath.c_str(), RUXEL_SAVE_BOOK), RUXEL_OK);
    EXPECT_EQ(ruxelLoadAddrBookEx(book, bookPath.c_str(), 0), RUXEL_OK);
    // The check is on .local, the topmost directory the default location would need, so even a
    // partly created path is noticed.
    EXPECT_FALSE(std::filesystem::exists(Home() + "/.local"));
    // A settings file of the caller's choosing is no reason to make it.
    const std::string own = root_ + "/own.ini";
    ruxelSetSettingFile(own.c_str());
    // The value 7 is the one that made the data directory in the test above. Here the settings go
    // to own.ini, so the same save has no need of that directory.
    EXPECT_EQ(ruxelSaveAddrBookEx(book, bookPath.c_str(), 7), RUXEL_OK);
    ruxelSetSettingFile("");
    EXPECT_TRUE(std::filesystem::exists(own));
    EXPECT_FALSE(std::filesystem::exists(Home() + "/.local"));
}

TEST_F(FreshMachine, AWindowsDirectoryThatIsMissingIsNotCreated) {
    // WINDIR names a shared directory that the set-up should have made.
    const std::string windir = root_ + "/shared";
    env_.Set("WINDIR", windir);
    BookHandle book;
    AddrData a = MakeAddress("Ada", "0123");
    ASSERT_EQ(ruxelAddAddrData(book, &a), RUXEL_OK);
    // The book's own path is writable, so the failure comes from the settings half of the save.
    // ENOENT tells the caller that the directory is absent, and the speed-dial save reports the
    // same situation with its own code.
    EXPECT_EQ(ruxelSaveAddrBookEx(book, (root_ + "/book.txt").c_str(), 7), RUXEL_E_FILE_WRITE);
    EXPECT_EQ(ruxelGetLastError(), ENOENT);
    EXPECT_EQ(ruxelSaveSpeedDial(book), RUXEL_E_SPEED_DIAL_OPEN);
    EXPECT_FALSE(std::filesystem::exists(windir));
    // A missing shared directory must not make the library fall back to the user's own one either,
    // since the data would then end up where nobody looks for it.
    EXPECT_FALSE(std::filesystem::exists(Home() + "/.local"));
}

}  // namespace
