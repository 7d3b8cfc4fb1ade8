/*
 * Checks the platform layer through its public functions: memory blocks with an injectable
 * allocation failure, the code page with the length of its characters, and the directories that
 * hold the program's files. The hooks and settings involved (failure counter, code page override,
 * locale, umask, environment variables) belong to the whole process, so tests that change them put
 * them back or work inside a scope object. Directory names are first checked as plain strings for
 * many environments. The DataDirectory fixture then points HOME at a temporary directory, and its
 * tests look at what PrepareDirectoryFor really creates there, with which mode and which errno
 * value.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <langinfo.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#ifndef _WIN32
#include "platform/link_test_util.h"
#include "support/env_scope.h"
#endif

namespace {

namespace platform = ruxel::platform;
using ruxel::platform::CodePage;

TEST(Blocks, AreZeroFilledAndKeepContentsWhenResized) {
    auto* p = static_cast<unsigned char*>(ruxel::platform::BlockAlloc(16));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0);
    std::memset(p, 0x5A, 16);
    // BlockResize takes the old size as well as the new one. The 16 old bytes must survive, and
    // the 4080 added ones must read as zero, just as in a new block.
    p = static_cast<unsigned char*>(ruxel::platform::BlockResize(p, 16, 4096));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0x5A);
    // ASSERT rather than EXPECT stops at the first wrong byte, which could otherwise bring
    // thousands of messages.
    for (int i = 16; i < 4096; ++i) ASSERT_EQ(p[i], 0) << i;
    ruxel::platform::BlockFree(p);
    EXPECT_EQ(ruxel::platform::BlockAlloc(0), nullptr);
}

// The count starts at the call that sets the hook, and the hook fires once: with 2, the first and
// third allocations succeed. Setting it again starts a new count, in which a resize counts as an
// allocation too.
TEST(Blocks, TheHookFailsExactlyTheNthAllocation) {
    ruxel::platform::FailNthAllocation(2);
    void* first = ruxel::platform::BlockAlloc(8);
    void* second = ruxel::platform::BlockAlloc(8);
    void* third = ruxel::platform::BlockAlloc(8);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    // A refused resize leaves the old block in place.
    ruxel::platform::FailNthAllocation(1);
    EXPECT_EQ(ruxel::platform::BlockResize(first, 8, 64), nullptr);
    // Writes the last byte of the 8-byte block, which must still belong to the caller after the
    // refused resize. The caller therefore still has to free it.
    static_cast<char*>(first)[7] = 'x';
    ruxel::platform::BlockFree(first);
    ruxel::platform::BlockFree(third);
}

TEST(CodePage, CharacterLengthsOfEachCodePage) {
    // The rows sit at the edges of the lead-byte ranges. In Shift-JIS 0x81 to 0x9F and 0xE0 to
    // 0xFC start two bytes, while 0xA0, 0xB1 and 0xFD stand alone. In UTF-8 a continuation byte
    // (0xA9) or a byte that can never occur (0xFF) counts as one, so a scan over damaged text
    // still moves forward.
    const struct {
        CodePage cp;
        unsigned char lead;
        std::size_t len;
    } cases[] = {
        {CodePage::Utf8, 'a', 1},      {CodePage::Utf8, 0xC3, 2},
        {CodePage::Utf8, 0xE2, 3},     {CodePage::Utf8, 0xF0, 4},
        {CodePage::Utf8, 0xA9, 1},     {CodePage::Utf8, 0xFF, 1},
        {CodePage::ShiftJis, 0x81, 2}, {CodePage::ShiftJis, 0x9F, 2},
        {CodePage::ShiftJis, 0xA0, 1}, {CodePage::ShiftJis, 0xB1, 1},
        {CodePage::ShiftJis, 0xE0, 2}, {CodePage::ShiftJis, 0xFC, 2},
        {CodePage::ShiftJis, 0xFD, 1}, {CodePage::Gbk, 0x81, 2},
        {CodePage::Gbk, 0x80, 1},      {CodePage::Big5, 0xFE, 2},
        {CodePage::Uhc, 0xB0, 2},      {CodePage::SingleByte, 0xE9, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ruxel::platform::CharLength(c.cp, c.lead), c.len)
            << static_cast<int>(c.cp) << " " << static_cast<int>(c.lead);
    }
}

TEST(CodePage, CodesetNames) {
    // Spelling varies between systems, so case and hyphens must not matter for UTF-8.
    // ANSI_X3.4-1968 is glibc's codeset name for the plain C locale. A name outside the known
    // multibyte sets, such as KOI8-R, falls to SingleByte.
    const std::pair<const char*, CodePage> cases[] = {
        {"UTF-8", CodePage::Utf8},
        {"utf8", CodePage::Utf8},
        {"ANSI_X3.4-1968", CodePage::Utf8},
        {"", CodePage::Utf8},
        {"SHIFT_JIS", CodePage::ShiftJis},
        {"CP932", CodePage::ShiftJis},
        {"GBK", CodePage::Gbk},
        {"CP936", CodePage::Gbk},
        {"CP949", CodePage::Uhc},
        {"EUC-KR", CodePage::Uhc},
        {"BIG5", CodePage::Big5},
        {"ISO-8859-1", CodePage::SingleByte},
        {"KOI8-R", CodePage::SingleByte},
    };
    for (const auto& [name, cp] : cases) {
        EXPECT_EQ(ruxel::platform::CodePageOfCodeset(name), cp) << name;
    }
}

#ifndef _WIN32
TEST(CodePage, FollowsTheLocaleAndCountsTheCLocaleAsUtf8) {
    // An override left in force would hide the locale that this test is about.
    ruxel::platform::ClearCodePageOverride();
    // Copied into a string because a later setlocale call may overwrite the buffer it returned.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
    EXPECT_EQ(ruxel::platform::SystemCodePage(), CodePage::Utf8);
    // Not every system has C.UTF-8; setlocale then returns null and the check is left out.
    if (std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr) {
        EXPECT_EQ(ruxel::platform::SystemCodePage(), CodePage::Utf8);
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    ruxel::platform::OverrideCodePage(CodePage::ShiftJis);
    EXPECT_EQ(ruxel::platform::SystemCodePage(), CodePage::ShiftJis);
    ruxel::platform::ClearCodePageOverride();
}
#endif

#ifndef _WIN32
// The home directory of the effective user in the user database.
std::string DatabaseHome() {
    // The entry lives in static storage of the C library, so the result is returned as a string of
    // its own. A user without an entry gives an empty string.
    const passwd* entry = getpwuid(geteuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

TEST(WindowsDirectory, ComesFromWindirElseTheMachineElseTheUsersDataDirectory) {
    EXPECT_EQ(platform::MachineDirectory(), RUXELAB_DEFAULT_WINDIR_FOR_TESTS);
    const std::string machine = platform::MachineDirectory();
    using Var = std::optional<std::string>;
    const struct {
        Var windir, xdg, home;
        std::string dataDir;  // the user's data directory
    } cases[] = {
        {std::nullopt, std::nullopt, "/h/ann", "/h/ann/.local/share/ruxelab"},
        {"", "", "/h/ann", "/h/ann/.local/share/ruxelab"},
        {std::nullopt, "/x/data", "/h/ann", "/x/data/ruxelab"},
        {std::nullopt, "/x/data/", "/h/ann", "/x/data/ruxelab"},
        // Only an absolute XDG_DATA_HOME or HOME counts.
        {std::nullopt, "x/data", "/h/ann", "/h/ann/.local/share/ruxelab"},
        {std::nullopt, std::nullopt, "/", "/.local/share/ruxelab"},
        {std::nullopt, std::nullopt, std::nullopt, DatabaseHome() + "/.local/share/ruxelab"},
        {std::nullopt, std::nullopt, "", DatabaseHome() + "/.local/share/ruxelab"},
        {std::nullopt, std::nullopt, "h/ann", DatabaseHome() + "/.local/share/ruxelab"},
        {"/w/fax", "/x/data", "/h/ann", "/x/data/ruxelab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windir.value_or("(unset)") + " " + c.xdg.value_or("(unset)") + " " +
                     c.home.value_or("(unset)"));
        ruxel::test::EnvScope env;
        env.Set("WINDIR", c.windir);
        env.Set("XDG_DATA_HOME", c.xdg);
        env.Set("HOME", c.home);
        EXPECT_EQ(platform::UserDataDirectory(), c.dataDir);
        // Order of precedence: a non-empty WINDIR, then the machine directory if the build has
        // one, then the user's data directory. In the last row WindowsDirectory is /w/fax, while
        // UserDataDirectory remains /x/data/ruxelab.
        const std::string expected = c.windir && !c.windir->empty() ? *c.windir
                                     : !machine.empty()             ? machine
                                                                    : c.dataDir;
        EXPECT_EQ(platform::WindowsDirectory(), expected);
    }
    EXPECT_EQ(platform::JoinPath("/a/b", "f.ini"), "/a/b/f.ini");
    EXPECT_EQ(platform::JoinPath("/a/b/", "f.ini"), "/a/b/f.ini");
    // No directory known: no path, rather than a name in the current one.
    EXPECT_EQ(platform::JoinPath("", "f.ini"), "");
}

// A temporary home without WINDIR or XDG_DATA_HOME.
class DataDirectory : public ::testing::Test {
 protected:
    void SetUp() override {
        if (!platform::MachineDirectory().empty()) {
            GTEST_SKIP() << "built with a machine-wide directory, which replaces the user's";
        }
        // A writable array, since mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/ruxelab-home-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home_ = pattern;
        env_.Set("HOME", home_);
        env_.Unset("WINDIR");
        env_.Unset("XDG_DATA_HOME");
    }
    void TearDown() override {
        std::error_code ignored;
        // TearDown also runs after a skip or a failed mkdtemp, when home_ is still empty and there
        // is nothing to remove.
        if (!home_.empty()) std::filesystem::remove_all(home_, ignored);
    }
    // Gives 0 when stat fails, so a missing directory fails the comparison with 0700.
    static mode_t ModeOf(const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }

    std::string home_;
    ruxel::test::EnvScope env_;
};

TEST_F(DataDirectory, IsCreatedWithItsParentsPrivateWhenAFileInItIsWritten) {
    const std::string data = home_ + "/.local/share/ruxelab";
    ASSERT_EQ(platform::WindowsDirectory(), data);
    EXPECT_FALSE(std::filesystem::exists(home_ + "/.local"));
    // A file elsewhere leaves it alone.
    EXPECT_EQ(platform::PrepareDirectoryFor(home_ + "/book.txt"), 0);
    // Only a file directly in the data directory causes its creation; one in a subdirectory counts
    // as elsewhere and still returns 0.
    EXPECT_EQ(platform::PrepareDirectoryFor(data + "/sub/ruxst04a.ini"), 0);
    EXPECT_FALSE(std::filesystem::exists(home_ + "/.local"));

    // Under a umask of 077 even a request for 0777 would come out as 0700 and prove nothing. The
    // mask is process-wide, hence restored right after the call.
    const mode_t oldMask = umask(0);  // 0700 is the library's own choice
    EXPECT_EQ(platform::PrepareDirectoryFor(data + "/ruxst04a.ini"), 0);
    umask(oldMask);
    for (const std::string& dir : {home_ + "/.local", home_ + "/.local/share", data}) {
        EXPECT_EQ(ModeOf(dir), 0700u) << dir;
        EXPECT_TRUE(std::filesystem::is_directory(dir)) << dir;
    }
    // There already: nothing changes, not even a mode the user chose.
    ASSERT_EQ(chmod(data.c_str(), 0750), 0);
    EXPECT_EQ(platform::PrepareDirectoryFor(data + "/ruxsdial.dat"), 0);
    EXPECT_EQ(ModeOf(data), 0750u);
}

TEST_F(DataDirectory, FollowsXdgDataHomeAndLeavesOtherDirectoriesToTheirSetUp) {
    const std::string xdg = home_ + "/xdg";
    env_.Set("XDG_DATA_HOME", xdg);
    EXPECT_EQ(platform::PrepareDirectoryFor(xdg + "/ruxelab/ruxsdial.dat"), 0);
    EXPECT_EQ(ModeOf(xdg), 0700u);
    EXPECT_EQ(ModeOf(xdg + "/ruxelab"), 0700u);
    EXPECT_FALSE(std::filesystem::exists(home_ + "/.local"));
    // A Windows directory named by WINDIR is never created by the library,
    // even where the user's data directory would be.
    const std::string windir = home_ + "/windir";
    env_.Set("WINDIR", windir);
    // A result of 0 means that no creation failed, not that the directory exists.
    EXPECT_EQ(platform::PrepareDirectoryFor(windir + "/ruxsdial.dat"), 0);
    EXPECT_FALSE(std::filesystem::exists(windir));
    env_.Set("XDG_DATA_HOME", home_ + "/xdg2");
    // Both rules now name the same path, and the one for WINDIR wins.
    env_.Set("WINDIR", home_ + "/xdg2/ruxelab");
    EXPECT_EQ(platform::PrepareDirectoryFor(home_ + "/xdg2/ruxelab/ruxsdial.dat"), 0);
    EXPECT_FALSE(std::filesystem::exists(home_ + "/xdg2"));
}

TEST_F(DataDirectory, ReportsWhatKeepsItFromBeingCreated) {
    // A file where a parent should be.
    std::ofstream(home_ + "/.local", std::ios::binary) << "x";
    EXPECT_EQ(platform::PrepareDirectoryFor(platform::UserDataDirectory() + "/ruxst04a.ini"),
              ENOTDIR);
    std::filesystem::remove(home_ + "/.local");
    // A file where the directory should be.
    std::filesystem::create_directories(home_ + "/.local/share");
    std::ofstream(home_ + "/.local/share/ruxelab", std::ios::binary) << "x";
    // mkdir alone would report EEXIST for a plain file in the way; the expected ENOTDIR tells it
    // apart from a directory that is already there, which counts as success.
    EXPECT_EQ(platform::PrepareDirectoryFor(platform::UserDataDirectory() + "/ruxst04a.ini"),
              ENOTDIR);
}
TEST_F(DataDirectory, IsNeverMadeThroughAnotherUsersLink) {
    if (!ruxel::test::CanChown()) GTEST_SKIP() << "needs root to give a link to another user";
    // XDG_DATA_HOME names the data directory through a link "d" in a sticky
    // directory that everybody may write; the link leads to a private
    // directory of the caller's.
    ASSERT_TRUE(ruxel::test::MakeDirWithMode(home_ + "/sticky", 01777));
    ASSERT_TRUE(ruxel::test::MakeDirWithMode(home_ + "/private", 0700));
    const std::string link = home_ + "/sticky/d";
    // The link is a middle component of the path, so following it would create
    // private/xdg/ruxelab.
    env_.Set("XDG_DATA_HOME", link + "/xdg");
    const std::string file = link + "/xdg/ruxelab/ruxsdial.dat";
    ASSERT_TRUE(ruxel::test::MakeLinkOwnedBy(home_ + "/private", link, ruxel::test::kOtherUser));
    EXPECT_EQ(platform::PrepareDirectoryFor(file), EACCES);
    // The refusal comes before anything is made, so not even the xdg parent appears behind the
    // link.
    EXPECT_TRUE(std::filesystem::is_empty(home_ + "/private"));
    // The caller's own link there leads the way.
    ASSERT_EQ(unlink(link.c_str()), 0);
    // Same place and same target as before; only the owner of the link differs, and that alone
    // turns EACCES into success.
    ASSERT_EQ(symlink((home_ + "/private").c_str(), link.c_str()), 0);
    EXPECT_EQ(platform::PrepareDirectoryFor(file), 0);
    EXPECT_TRUE(std::filesystem::is_directory(home_ + "/private/xdg/ruxelab"));
    // A dangling link, even the caller's own, makes nothing where it points.
    ASSERT_EQ(unlink(link.c_str()), 0);
    ASSERT_EQ(symlink((home_ + "/private/gone").c_str(), link.c_str()), 0);
    EXPECT_EQ(platform::PrepareDirectoryFor(file), ENOENT);
    // Checks the link's target itself, because private already holds the xdg directory from the
    // step before.
    EXPECT_FALSE(std::filesystem::exists(home_ + "/private/gone"));
}
#endif

}  // namespace
