#include "platform/platform.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <langinfo.h>
#endif

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using ruxel::platform::CodePage;

TEST(Blocks, AreZeroFilledAndKeepContentsWhenResized) {
    auto* p = static_cast<unsigned char*>(ruxel::platform::BlockAlloc(16));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0);
    std::memset(p, 0x5A, 16);
    p = static_cast<unsigned char*>(ruxel::platform::BlockResize(p, 16, 4096));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0x5A);
    for (int i = 16; i < 4096; ++i) ASSERT_EQ(p[i], 0) << i;
    ruxel::platform::BlockFree(p);
    EXPECT_EQ(ruxel::platform::BlockAlloc(0), nullptr);
}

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
    static_cast<char*>(first)[7] = 'x';
    ruxel::platform::BlockFree(first);
    ruxel::platform::BlockFree(third);
}

TEST(CodePage, CharacterLengthsOfEachCodePage) {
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
    ruxel::platform::ClearCodePageOverride();
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
    EXPECT_EQ(ruxel::platform::SystemCodePage(), CodePage::Utf8);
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
TEST(WindowsDirectory, ComesFromWindirElseTheBuildDefault) {
    const char* old = std::getenv("WINDIR");
    const std::string saved = old ? old : "";
    setenv("WINDIR", "/tmp/ruxel-windir", 1);
    EXPECT_EQ(ruxel::platform::WindowsDirectory(), "/tmp/ruxel-windir");
    setenv("WINDIR", "", 1);
    EXPECT_EQ(ruxel::platform::WindowsDirectory(), RUXELAB_DEFAULT_WINDIR_FOR_TESTS);
    unsetenv("WINDIR");
    EXPECT_EQ(ruxel::platform::WindowsDirectory(), RUXELAB_DEFAULT_WINDIR_FOR_TESTS);
    if (old) setenv("WINDIR", saved.c_str(), 1);
    EXPECT_EQ(ruxel::platform::JoinPath("/a/b", "f.ini"), "/a/b/f.ini");
    EXPECT_EQ(ruxel::platform::JoinPath("/a/b/", "f.ini"), "/a/b/f.ini");
}
#endif

}  // namespace
