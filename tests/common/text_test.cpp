/*
 * Tests the library's text helpers: the bounded copy, the decimal reader, the field splitter and
 * the placeholder formatter. Most tests run a table of inputs and print the failing input with the
 * message. The copy depends on a code page that is global state, so its tests set one through a
 * scope object before they call it.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using ruxel::platform::CodePage;

// Sets the code page for one block. The destructor clears the override and does not put back an
// earlier one, so scopes should follow one another, not nest.
class CodePageScope {
 public:
    explicit CodePageScope(CodePage cp) { ruxel::platform::OverrideCodePage(cp); }
    ~CodePageScope() { ruxel::platform::ClearCodePageOverride(); }
};

// One copy of at most n bytes; cut tells whether part of the source was left out.
struct CopyCase {
    CodePage cp;
    std::string src;
    std::size_t n;
    std::string expected;  // bytes kept
    bool cut;
};

TEST(BoundedCopy, KeepsWholeCharactersAndZeroFills) {
    const CopyCase cases[] = {
        {CodePage::SingleByte, "abcdef", 4, "abcd", true},
        {CodePage::SingleByte, "ab", 4, "ab", false},
        {CodePage::SingleByte, "abcd", 4, "abcd", false},
        // UTF-8: "é" is C3 A9; a cut between them drops the whole character.
        {CodePage::Utf8, "ab\xC3\xA9", 3, "ab", true},
        {CodePage::Utf8, "ab\xC3\xA9", 4, "ab\xC3\xA9", false},
        {CodePage::Utf8,
         "a\xE2\x82\xAC"
         "b",
         3, "a", true},
        {CodePage::Utf8,
         "a\xE2\x82\xAC"
         "b",
         4, "a\xE2\x82\xAC", true},
        // Bytes that are not UTF-8 are cut as they stand, and kept when they fit.
        {CodePage::Utf8, "caf\xE9", 4, "caf\xE9", false},
        {CodePage::Utf8, "\xA9\xA9\xA9\xA9\xA9", 3, "\xA9\xA9\xA9", true},
        // Shift_JIS: 0x83 0x5B is one character whose trail byte is '['.
        {CodePage::ShiftJis, "a\x83\x5B", 2, "a", true},
        {CodePage::ShiftJis, "\x83\x5B\x83\x5B", 3, "\x83\x5B", true},
        {CodePage::ShiftJis, "\xB1\xB2\xB3", 2, "\xB1\xB2", true},  // half-width kana: single bytes
        {CodePage::Gbk, "\xC4\xE3\xBA\xC3", 3, "\xC4\xE3", true},
        {CodePage::Big5, "x\xA4\x40", 2, "x", true},
        {CodePage::Uhc,
         "\xB0\xA1"
         "a",
         2, "\xB0\xA1", true},
    };
    for (const CopyCase& c : cases) {
        CodePageScope scope(c.cp);
        char dst[16];
        // The filler is neither zero nor text, so zeros found later must come from the copy. The
        // byte at dst[n] shows a write too far, which needs n below 16; the largest here is 4.
        std::memset(dst, 0x7F, sizeof dst);
        const bool cut = ruxel::BoundedCopy(dst, c.src.c_str(), c.n);
        SCOPED_TRACE(c.src + " n=" + std::to_string(c.n));
        EXPECT_EQ(cut, c.cut);
        // The length is given because the result may have no terminator: "abcd" with n = 4 uses
        // all four bytes.
        EXPECT_EQ(std::string(dst, c.expected.size()), c.expected);
        for (std::size_t i = c.expected.size(); i < c.n; ++i) EXPECT_EQ(dst[i], 0) << i;
        EXPECT_EQ(dst[c.n], 0x7F) << "wrote past n bytes";
    }
}

TEST(BoundedCopy, StopsAtTheSourceTerminator) {
    CodePageScope scope(CodePage::SingleByte);
    char dst[8];
    std::memset(dst, 0x7F, sizeof dst);
    const char src[] = {'a', 'b', '\0', 'c', 'd', '\0'};
    EXPECT_FALSE(ruxel::BoundedCopy(dst, src, 6));
    EXPECT_EQ(std::memcmp(dst, "ab\0\0\0\0", 6), 0);
    // The buffer still starts with "ab" from the first copy, so a zero here proves that a null
    // source also clears it.
    EXPECT_FALSE(ruxel::BoundedCopy(dst, static_cast<const char*>(nullptr), 6));
    EXPECT_EQ(dst[0], 0);
}

// Blanks and one sign may come before the digits, and reading stops at the first other character.
// 4294967295 is expected to wrap to 32 bits: less 4294967296 it is -1.
TEST(ParseDecimal, ReadsLikeEveryFileReader) {
    const std::pair<const char*, int32_t> cases[] = {
        {"42", 42},
        {"  \t17x", 17},
        {"-5", -5},
        {"+8", 8},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {" - 3", 0},
        {"007", 7},
        {"12 34", 12},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"4294967295", -1},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(ruxel::ParseDecimal(text), value) << text;
}

// Empty fields count, so index 1 of "x;;z" is the empty text between the separators; an index past
// the last field gives an empty text too.
TEST(GetField, SplitsAtOneSeparator) {
    const struct {
        const char* text;
        std::size_t index;
        const char* expected;
    } cases[] = {
        {"x;y;z", 0, "x"}, {"x;y;z", 2, "z"},     {"x;y;z", 3, ""},
        {"x;;z", 1, ""},   {"plain", 0, "plain"}, {"plain", 1, ""},
        {"", 0, ""},       {";", 1, ""},          {"a;", 1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ruxel::GetField(c.text, ';', c.index), c.expected) << c.text << " " << c.index;
    }
}

// A placeholder without an argument becomes empty, "%%" becomes one percent sign, and an unknown
// one such as "%x" stays as written.
TEST(Format, ReplacesPlaceholdersInOrder) {
    EXPECT_EQ(ruxel::Format("%s (%s)", {"Name", "Label"}), "Name (Label)");
    EXPECT_EQ(ruxel::Format("NUM=%d", {int32_t{-12}}), "NUM=-12");
    EXPECT_EQ(ruxel::Format("%d%%", {uint32_t{4000000000u}}), "4000000000%");
    EXPECT_EQ(ruxel::Format("%s-%s", {"only"}), "only-");
    EXPECT_EQ(ruxel::Format("%x", {}), "%x");
}

}  // namespace
