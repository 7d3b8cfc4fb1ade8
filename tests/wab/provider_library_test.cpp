// The platform pieces of the provider connection: the library naming, the
// provider setting file, the system version and wide text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/library.h"
#include "platform/platform.h"
#include "platform/wide_text.h"

namespace {

namespace platform = ruxel::platform;

#ifdef _WIN32
// The system's loader takes every name as it is, "WAB32.DLL" included.
TEST(LibraryName, NamesStayAsTheyAre) {
    for (const char* name : {"WAB32.DLL", "wab32.dll", "C:\\Program Files\\wab\\wab32.dll", ""}) {
        EXPECT_EQ(platform::PlatformLibraryName(name), name);
    }
}
#else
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

class ProviderSetting : public ::testing::Test {
 protected:
    void SetUp() override {
        char pattern[] = "/tmp/ruxelab-setting-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        const char* old = std::getenv("WINDIR");
        if (old != nullptr) saved_ = old;
        hadWindir_ = old != nullptr;
        setenv("WINDIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        if (hadWindir_) {
            setenv("WINDIR", saved_.c_str(), 1);
        } else {
            unsetenv("WINDIR");
        }
        std::filesystem::remove_all(dir_);
    }
    void Write(const std::string& bytes) {
        std::ofstream(dir_ + "/wabpath.cfg", std::ios::binary) << bytes;
    }
    std::string dir_, saved_;
    bool hadWindir_ = false;
};

TEST_F(ProviderSetting, TheFirstLineOfTheFileNamesTheLibrary) {
    EXPECT_EQ(platform::ReadProviderLibrarySetting(), "");  // no file
    const std::string fits(259, 'p');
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
        {std::string(4000, 'q'), ""},
        {std::string("abc\0def", 7), "abc"},
    };
    for (const auto& c : cases) {
        Write(c.bytes);
        EXPECT_EQ(platform::ReadProviderLibrarySetting(), c.expected) << c.bytes.size();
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
    void TearDown() override { platform::ClearCodePageOverride(); }
    static std::string Convert(const std::u16string& text, std::size_t maxBytes = 1000) {
        std::vector<uint16_t> units(text.begin(), text.end());
        units.push_back(0);
        return platform::WideToSystemText(units.data(), maxBytes);
    }
};

TEST_F(WideText, ConvertsToEachCodePageReplacingWhatItCannotHold) {
    using platform::CodePage;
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
    const std::string out = Convert(std::u16string(5000, u'x'), 100);
    EXPECT_GT(out.size(), 100u);
    EXPECT_LT(out.size(), 1000u);
    // Text within the limit comes back whole.
    EXPECT_EQ(Convert(std::u16string(100, u'y'), 100), std::string(100, 'y'));
    // Pairs the code page lacks give one "?" each, and still pass the limit.
    platform::OverrideCodePage(platform::CodePage::SingleByte);
    std::u16string pairs;
    for (int i = 0; i < 500; ++i) pairs += u"\U0001F600";
    EXPECT_GT(Convert(pairs, 100).size(), 100u);
}

}  // namespace
