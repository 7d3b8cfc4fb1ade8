// The platform pieces of the provider connection: the library naming, the
// provider setting file, the system version and wide text.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/library.h"
#include "platform/platform.h"
#include "platform/wide_text.h"
#include "support/env_scope.h"
#ifndef _WIN32
// Links of other users, for the POSIX tests of the provider setting.
#include "platform/link_test_util.h"
#endif

namespace {

namespace platform = ruxel::platform;

#ifdef _WIN32
// The system's loader takes every name as it is, "WAB32.DLL" included.
TEST(LibraryName, NamesStayAsTheyAre) {
    // The names cover both cases, a full path with a space in it and the empty name.
    for (const char* name : {"WAB32.DLL", "wab32.dll", "C:\\Program Files\\wab\\wab32.dll", ""}) {
        EXPECT_EQ(platform::PlatformLibraryName(name), name);
    }
}
#else
// A bare name that ends in ".dll", in either case, is put in lower case, loses that ending and
// gains "lib" and ".so": "My.Provider.Dll" gives "libmy.provider.so". A name with a slash, with
// nothing before the ending or with more after it comes back as it was, capitals included.
TEST(LibraryName, BareWindowsNamesFollowThePlatformNaming) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"WAB32.DLL", "libwab32.so"},
        {"wab32.dll", "libwab32.so"},
        {"My.Provider.Dll", "libmy.provider.so"},
        {"/opt/wab/WAB32.DLL", "/opt/wab/WAB32.DLL"},
        {"lib/x.dll", "lib/x.dll"},
        {"libwab.so", "libwab.so"},
        {".dll", ".dll"},
        {"wab32.dllx", "wab32.dllx"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::PlatformLibraryName(c.in), c.out) << c.in;
}

// A configuration directory of the test's own, named by RUXELAB_CONFIG_DIR,
// and a Windows directory beside it.
class ProviderSetting : public ::testing::Test {
 protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be an array that can
        // be changed, not a pointer to a literal.
        char pattern[] = "/tmp/ruxelab-setting-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        dir_ = root_ + "/etc";
        windir_ = root_ + "/windir";
        ASSERT_EQ(mkdir(dir_.c_str(), 0755), 0);
        ASSERT_EQ(mkdir(windir_.c_str(), 0755), 0);
        // mkdir's mode is cut by the umask (077 would leave 0700); chmod sets the exact bits that
        // the permission tests start from.
        ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
        env_.Set("RUXELAB_CONFIG_DIR", dir_);
        env_.Set("WINDIR", windir_);
    }
    // gtest calls this even when SetUp stopped at a failed assertion; root_ may then still be
    // empty, and nothing is removed.
    void TearDown() override { std::filesystem::remove_all(root_); }
    std::string File() const { return dir_ + "/wabpath.cfg"; }
    // The temporary stream is closed at the end of its statement, so the bytes are in the file
    // before its mode changes or a test reads it. The mode is set by chmod on every call, because
    // opening an existing file keeps its old mode and the umask cuts that of a new one. A failed
    // assertion here leaves only this helper, not the test.
    void Write(const std::string& bytes, mode_t mode = 0644) {
        std::ofstream(File(), std::ios::binary | std::ios::trunc) << bytes;
        ASSERT_EQ(chmod(File().c_str(), mode), 0);
    }
    // Inside the fixture the plain name ProviderSetting means the fixture itself, hence the
    // qualified return type. The tests change the file between calls and count on each call
    // reading it anew.
    static platform::ProviderSetting Read() { return platform::ReadProviderLibrarySetting(); }

    std::string root_, dir_, windir_;
    ruxel::test::EnvScope env_;
};

TEST_F(ProviderSetting, TheFirstLineOfTheFileNamesTheLibrary) {
    EXPECT_EQ(Read().library, "");  // no file
    EXPECT_EQ(Read().refusal, 0);
    // With the slash this is 259 bytes, which together with the ending null fill the 260-byte
    // buffer exactly. One more "p" is too long, while a line ending after the 259 bytes does not
    // count against the room.
    const std::string fits = "/" + std::string(258, 'p');
    const struct {
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"/opt/wab/libwab.so\r\nsecond line\r\n", "/opt/wab/libwab.so"},
        {"/opt/wab/libwab.so\n", "/opt/wab/libwab.so"},
        {"/opt/my wab/lib.so", "/opt/my wab/lib.so"},
        {"", ""},
        {"\r\n/opt/second.so\r\n", ""},
        {fits, fits},
        {fits + "\r\n", fits},
        {fits + "p", ""},  // does not fit the 260-byte buffer
        {"/" + std::string(4000, 'q'), ""},
        {std::string("/abc\0def", 8), "/abc"},
    };
    // No case is a refusal: an empty first line or one that is too long simply leaves the library
    // empty, and a second line is never used in its place. The last case gives its length of 8, as
    // the literal would otherwise end at its inner null.
    for (const auto& c : cases) {
        Write(c.bytes);
        const platform::ProviderSetting got = Read();
        // The size stands for the case in a failure message, since the bytes may be thousands long
        // or hold a null.
        EXPECT_EQ(got.library, c.expected) << c.bytes.size();
        EXPECT_EQ(got.refusal, 0) << c.bytes.size();
    }
}

TEST_F(ProviderSetting, OnlyAnAbsolutePathIsASetting) {
    // Each of these would be resolved against the caller's current
    // directory, or is a bare name that only the fallback may be.
    for (const char* relative :
         {"libruxtestwab.so", "wab_provider/libruxtestwab.so", "./libwab.so", "../lib/libwab.so",
          "wab32.dll", " /opt/wab/libwab.so", "~/libwab.so"}) {
        Write(std::string(relative) + "\r\n");
        const platform::ProviderSetting got = Read();
        EXPECT_EQ(got.library, "") << relative;
        // A relative path counts as no setting at all, so the refusal stays 0, unlike a file with
        // the wrong mode or owner, which reports an errno value.
        EXPECT_EQ(got.refusal, 0) << relative;
    }
}

// Write permission for the group or for others, on the file or on its directory, is enough for
// EACCES and an empty library. The sticky bit changes nothing: it keeps others from removing the
// file, but not from creating entries in the directory.
TEST_F(ProviderSetting, IsTrustedOnlyWhenNobodyElseCanWriteFileOrDirectory) {
    const struct {
        const char* name;
        mode_t fileMode;
        mode_t dirMode;
        int32_t refusal;  // 0: trusted
    } cases[] = {
        {"file 0644, directory 0755", 0644, 0755, 0},
        {"file 0600, directory 0700", 0600, 0700, 0},
        {"file 0444, directory 0555", 0444, 0555, 0},
        {"group may write the file", 0664, 0755, EACCES},
        {"others may write the file", 0646, 0755, EACCES},
        {"everybody may write the file", 0666, 0755, EACCES},
        {"group may write the directory", 0644, 0775, EACCES},
        {"others may write the directory", 0644, 0757, EACCES},
        {"a sticky directory everybody may write", 0644, 01777, EACCES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("/opt/wab/libwab.so\n", c.fileMode);
        // The directory changes only after the file is in place: with 0555 a user other than root
        // could not create it.
        ASSERT_EQ(chmod(dir_.c_str(), c.dirMode), 0);
        const platform::ProviderSetting got = Read();
        EXPECT_EQ(got.refusal, c.refusal);
        EXPECT_EQ(got.library, c.refusal == 0 ? "/opt/wab/libwab.so" : "");
        // Back to 0755, so that the next case differs only by its own modes and TearDown can
        // delete the file.
        ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    }
}

TEST_F(ProviderSetting, IsTrustedOnlyWhenOwnedByRootOrTheUser) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    // Root may give a file to an id that has no account, so this one only has to differ from
    // root's 0.
    constexpr uid_t kOtherUser = 65534;
    const struct {
        const char* name;
        bool otherOwnsFile;
        bool otherOwnsDir;
        int32_t refusal;
    } cases[] = {
        {"both the user's", false, false, 0},
        {"file of another user", true, false, EPERM},
        {"directory of another user", false, true, EPERM},
        {"both of another user", true, true, EPERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("/opt/wab/libwab.so\n");
        // Both owners are set in every case, so none is left over from the case before: the second
        // gives the file away and the third has to take it back. The modes stay at 0644 and 0755,
        // which leaves the owner as the only reason for EPERM.
        ASSERT_EQ(chown(File().c_str(), c.otherOwnsFile ? kOtherUser : 0, 0), 0);
        ASSERT_EQ(chown(dir_.c_str(), c.otherOwnsDir ? kOtherUser : 0, 0), 0);
        const platform::ProviderSetting got = Read();
        EXPECT_EQ(got.refusal, c.refusal);
        EXPECT_EQ(got.library, c.refusal == 0 ? "/opt/wab/libwab.so" : "");
    }
}

TEST_F(ProviderSetting, ALinkOrAFifoInPlaceOfTheFileIsNotRead) {
    // The link's target has an acceptable path and mode, so the refusal can only come from the
    // link.
    const std::string real = root_ + "/real.cfg";
    std::ofstream(real, std::ios::binary) << "/opt/wab/libwab.so\n";
    ASSERT_EQ(chmod(real.c_str(), 0644), 0);
    ASSERT_EQ(symlink(real.c_str(), File().c_str()), 0);
    EXPECT_EQ(Read().library, "");
    EXPECT_EQ(Read().refusal, ELOOP);
    // mkfifo fails on a name that exists, so the link goes first.
    ASSERT_EQ(unlink(File().c_str()), 0);
    // Opened without blocking: no writer ever comes, and the read ends.
    ASSERT_EQ(mkfifo(File().c_str(), 0644), 0);
    EXPECT_EQ(Read().library, "");
    // Mode 0644 would pass for a regular file; here EACCES comes from the kind of file.
    EXPECT_EQ(Read().refusal, EACCES);
}

TEST_F(ProviderSetting, ADirectoryReachedThroughAnotherUsersLinkIsNotTrusted) {
    if (!ruxel::test::CanChown()) GTEST_SKIP() << "needs root to give a link to another user";
    // A trusted directory with a setting in it, named through a link in a
    // sticky directory that everybody may write.
    Write("/opt/wab/libwab.so\n");
    ASSERT_TRUE(ruxel::test::MakeDirWithMode(root_ + "/sticky", 01777));
    const std::string link = root_ + "/sticky/conf";
    env_.Set("RUXELAB_CONFIG_DIR", link);
    ASSERT_TRUE(ruxel::test::MakeLinkOwnedBy(dir_, link, ruxel::test::kOtherUser));
    EXPECT_EQ(Read().library, "");
    EXPECT_EQ(Read().refusal, EACCES);
    // The caller's own link (root's, for a test run as root) is followed.
    ASSERT_EQ(unlink(link.c_str()), 0);
    ASSERT_EQ(symlink(dir_.c_str(), link.c_str()), 0);
    EXPECT_EQ(Read().library, "/opt/wab/libwab.so");
    EXPECT_EQ(Read().refusal, 0);
}

TEST_F(ProviderSetting, IsReadFromTheConfigurationDirectoryNotTheWindowsDirectory) {
    // A setting that would be accepted, but in the wrong directory. The one written later names
    // another path, so the result shows which file was read.
    std::ofstream(windir_ + "/wabpath.cfg", std::ios::binary) << "/opt/wab/libwab.so\n";
    ASSERT_EQ(chmod((windir_ + "/wabpath.cfg").c_str(), 0644), 0);
    EXPECT_EQ(Read().library, "");
    Write("/opt/other/libwab.so\n");
    EXPECT_EQ(Read().library, "/opt/other/libwab.so");
    // A missing configuration directory is no setting, and no error.
    env_.Set("RUXELAB_CONFIG_DIR", root_ + "/missing");
    EXPECT_EQ(Read().library, "");
    EXPECT_EQ(Read().refusal, 0);
}

// An empty variable counts like an unset one, and both give the directory set at build time. A
// relative value does not fall back to it but gives no directory.
TEST_F(ProviderSetting, TheDirectoryComesFromTheEnvironmentElseTheBuild) {
    const struct {
        std::optional<std::string> env;
        std::string expected;
    } cases[] = {
        {"/srv/ruxelab/etc", "/srv/ruxelab/etc"},
        {"", RUXELAB_CONFIG_DIR_FOR_TESTS},
        {std::nullopt, RUXELAB_CONFIG_DIR_FOR_TESTS},
        {"etc/ruxelab", ""},  // relative: resolved against the current directory
    };
    for (const auto& c : cases) {
        env_.Set("RUXELAB_CONFIG_DIR", c.env);
        EXPECT_EQ(platform::ConfigurationDirectory(), c.expected) << c.env.value_or("(unset)");
    }
}
#endif

#ifdef _WIN32
// The system that runs the tests is of the NT family, and newer than 4.
constexpr platform::SystemFamily kRunningFamily = platform::SystemFamily::WindowsNt;
#else
constexpr platform::SystemFamily kRunningFamily = platform::SystemFamily::Posix;
#endif

TEST(SystemVersion, IsTheRunningSystemUnlessATestSaysOtherwise) {
    // An override outlasts the call that sets it, so one left by an earlier test is cleared first.
    platform::ClearSystemVersionOverride();
    EXPECT_EQ(platform::QuerySystemVersion().family, kRunningFamily);
#ifdef _WIN32
    EXPECT_GE(platform::QuerySystemVersion().major, 5u);
#endif
    platform::OverrideSystemVersion(platform::SystemFamily::WindowsNt, 4);
    EXPECT_EQ(platform::QuerySystemVersion().family, platform::SystemFamily::WindowsNt);
    EXPECT_EQ(platform::QuerySystemVersion().major, 4u);
    platform::ClearSystemVersionOverride();
    EXPECT_EQ(platform::QuerySystemVersion().family, kRunningFamily);
}

class WideText : public ::testing::Test {
 protected:
    // Clears the code page even after a failed expectation, so that it does not reach the next
    // test.
    void TearDown() override { platform::ClearCodePageOverride(); }
    // WideToSystemText is given no length, so the copy gets a closing 0 unit to mark where the
    // text ends.
    static std::string Convert(const std::u16string& text, std::size_t maxBytes = 1000) {
        std::vector<uint16_t> units(text.begin(), text.end());
        units.push_back(0);
        return platform::WideToSystemText(units.data(), maxBytes);
    }
};

TEST_F(WideText, ConvertsToEachCodePageReplacingWhatItCannotHold) {
    using platform::CodePage;
    // A literal may not hold half of a surrogate pair, so the unit is made by a cast.
    const std::u16string lone(1, static_cast<char16_t>(0xD800));
    const struct {
        CodePage cp;
        std::u16string in;
        std::string out;
    } cases[] = {
        {CodePage::Utf8, u"plain", "plain"},
        {CodePage::Utf8, u"Zo\u00EB", "Zo\xC3\xAB"},
        {CodePage::Utf8, u"\U0001F600!", "\xF0\x9F\x98\x80!"},
        {CodePage::Utf8, u"a" + lone + u"b", "a?b"},
        {CodePage::Utf8, u"end" + lone, "end?"},
        {CodePage::SingleByte, u"Zo\u00EB \u20AC", "Zo\xEB \x80"},
        {CodePage::SingleByte, u"\u4E2D\U0001F600x", "??x"},
        {CodePage::ShiftJis, u"\u3042A",
         "\x82\xA0"
         "A"},
        {CodePage::Gbk, u"\u4E2D", "\xD6\xD0"},
        {CodePage::Big5, u"\u4E2D", "\xA4\xA4"},
        {CodePage::Uhc, u"\uAC00", "\xB0\xA1"},
        {CodePage::ShiftJis, u"\u00E9", "?"},
    };
    for (const auto& c : cases) {
        platform::OverrideCodePage(c.cp);
        EXPECT_EQ(Convert(c.in), c.out) << static_cast<int>(c.cp);
    }
    EXPECT_EQ(platform::WideToSystemText(nullptr, 10), "");
    EXPECT_EQ(Convert(u""), "");
}

TEST_F(WideText, ReadsOnlyAsFarAsNeededToPassTheLimit) {
    platform::OverrideCodePage(platform::CodePage::Utf8);
    // The result must pass 100 bytes, which tells the caller that the text is too long, yet stay
    // far below the 5000 that a full conversion would give.
    const std::string out = Convert(std::u16string(5000, u'x'), 100);
    EXPECT_GT(out.size(), 100u);
    EXPECT_LT(out.size(), 1000u);
    // Text within the limit comes back whole.
    EXPECT_EQ(Convert(std::u16string(100, u'y'), 100), std::string(100, 'y'));
    // Pairs the code page lacks give one "?" each, and still pass the limit.
    platform::OverrideCodePage(platform::CodePage::SingleByte);
    // Here 500 pairs are 1000 units but only 500 bytes of "?". Stopping after some 100 units would
    // give about 50 bytes and hide that the limit was passed.
    std::u16string pairs;
    for (int i = 0; i < 500; ++i) pairs += u"\U0001F600";
    EXPECT_GT(Convert(pairs, 100).size(), 100u);
}

}  // namespace
