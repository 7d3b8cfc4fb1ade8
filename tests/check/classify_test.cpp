// Classify: which kind of destination a text is.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "check/dest_checker.h"

namespace {

using ruxel::DestChecker;

// The text is a std::string so that a case can hold a zero byte or thousands of characters.
// Expected classes are 0 for no destination, 1 for a phone number, 2 for an e-mail address and 3
// for an e-mail address with a fax part.
struct ClassifyCase {
    std::string text;
    int32_t expected;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of ClassifyCase.
// It cuts the text to 24 bytes because some cases are thousands of bytes long.
void PrintTo(const ClassifyCase& c, std::ostream* os) {
    *os << c.text.size() << " bytes \"" << c.text.substr(0, 24) << "\"";
}

std::string Digits(std::size_t n) { return std::string(n, '7'); }

// Digits separated by spaces: n kept bytes, 2n - 1 bytes of text.
std::string SpacedDigits(std::size_t n) {
    std::string s;
    // The first digit gets no space before it, so 3 gives "5 5 5".
    for (std::size_t i = 0; i < n; ++i) s += i == 0 ? "5" : " 5";
    return s;
}

// Two suites below share this fixture; their prefixes, Examples and KeptBytesBoundary, must differ
// to keep the test names apart.
class ClassifyTable : public testing::TestWithParam<ClassifyCase> {};

TEST_P(ClassifyTable, GivesTheExpectedClass) {
    const ClassifyCase& c = GetParam();
    EXPECT_EQ(DestChecker::Classify(c.text), c.expected) << "text: \"" << c.text << "\"";
}

// Spaces are dropped first. Before the "@" nearly anything goes, as in "x!#@y"; after it only
// letters, digits, ".", "-" and "_" do, so a second "@" gives 0. A fax part is "(FAX#", in upper
// or lower case, then phone characters or nothing, then ")" as the end of the text. The last case
// passes a length of 5, since a plain literal would be cut at its zero before Classify saw it.
INSTANTIATE_TEST_SUITE_P(
    Examples, ClassifyTable,
    testing::Values(ClassifyCase{"", 0}, ClassifyCase{"   ", 0}, ClassifyCase{"12-34", 1},
                    ClassifyCase{"+1 23 45", 1}, ClassifyCase{"(12)3*4#", 1}, ClassifyCase{"!", 1},
                    ClassifyCase{"x@y", 2}, ClassifyCase{"x @ y", 2}, ClassifyCase{"@", 2},
                    ClassifyCase{"x@", 2}, ClassifyCase{"x@@y", 0}, ClassifyCase{"x!#@y", 2},
                    ClassifyCase{"a.b@c-d_e.F9", 2}, ClassifyCase{"x@y!", 0},
                    ClassifyCase{"x@y(", 0}, ClassifyCase{"x@y(FAX#12)", 3},
                    ClassifyCase{"x@y(fax#1-2)", 3}, ClassifyCase{"x@y(FaX#1 2)", 3},
                    ClassifyCase{"x@y(FAX#)", 3}, ClassifyCase{"x@y(FAX#1a)", 0},
                    ClassifyCase{"x@y(FAX#1)z", 0}, ClassifyCase{"x@y(FAX#1)(FAX#2)", 0},
                    ClassifyCase{"(FAX#1)", 0}, ClassifyCase{"x@y(FAX1)", 0},
                    ClassifyCase{"x@y(FOX#1)", 0}, ClassifyCase{"x@y.(FAX#1)", 3},
                    ClassifyCase{"x@y,(FAX#1)", 0}, ClassifyCase{"x@y z(FAX#1)", 3},
                    ClassifyCase{"\t12", 0}, ClassifyCase{"12\n", 0}, ClassifyCase{"12a", 0},
                    // Bytes of 0x80 and above are in no class.
                    ClassifyCase{"12\xB2", 0}, ClassifyCase{"x@\xC3\xA9", 0},
                    ClassifyCase{"\xC3\xA9@y", 2},
                    // The text ends at its first zero byte.
                    ClassifyCase{std::string("12\0ab", 5), 1}));

// The totals decide these cases. "x@" plus 995 letters is 997 bytes, so the "!" is byte 998 and
// counts; one more letter pushes it out of view. "x@", 988 letters and the 8 bytes of "(FAX#12)"
// make exactly 998.
INSTANTIATE_TEST_SUITE_P(KeptBytesBoundary, ClassifyTable,
                         testing::Values(
                             // Only the first 998 kept bytes are examined.
                             ClassifyCase{Digits(998) + "a", 1}, ClassifyCase{Digits(997) + "a", 0},
                             ClassifyCase{Digits(998), 1}, ClassifyCase{Digits(5000), 1},
                             // Spaces are dropped before counting: 998 kept digits in 1995 bytes.
                             ClassifyCase{SpacedDigits(998) + "a", 1},
                             ClassifyCase{SpacedDigits(997) + "a", 0},
                             // An e-mail address spoiled at kept byte 998 or just after it.
                             ClassifyCase{"x@" + std::string(995, 'y') + "!", 0},
                             ClassifyCase{"x@" + std::string(996, 'y') + "!", 2},
                             // The fax part's ")" must be the last kept byte: at byte 998 it is,
                             // at byte 999 it is not kept and the "(" spoils the address.
                             ClassifyCase{"x@" + std::string(988, 'y') + "(FAX#12)", 3},
                             ClassifyCase{"x@" + std::string(989, 'y') + "(FAX#12)", 0}));

TEST(Classify, EveryByteAloneAndInsideAnAddress) {
    // Zero is left out because it would end the text.
    for (int b = 1; b < 256; ++b) {
        const char c = static_cast<char>(b);
        // The ranges are tested on the int b, as a plain char may be negative from 0x80 up.
        const bool phone =
            (b >= '0' && b <= '9') || std::string("-+()*!#").find(c) != std::string::npos;
        const bool domain = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') ||
                            (b >= 'a' && b <= 'z') || c == '.' || c == '-' || c == '_';
        int32_t alone = phone ? 1 : 0;
        if (c == '@') alone = 2;
        if (c == ' ') alone = 0;
        EXPECT_EQ(DestChecker::Classify(std::string(1, c)), alone) << "byte " << b;
        // A space is dropped, leaving "x@ab". A second "@" is not a domain character, so it spoils
        // the address although it forms one when alone.
        const int32_t inAddress = (domain || c == ' ') ? 2 : 0;
        EXPECT_EQ(DestChecker::Classify(std::string("x@a") + c + "b"), inAddress) << "byte " << b;
    }
}

TEST(Classify, HostileTextsFinish) {
    std::string all;
    for (int round = 0; round < 4096; ++round) {
        // The remainder is 0 to 254, so the bytes run from 1 to 255 and no zero ends the text
        // early. The first round reaches "@" at its tenth byte, then "G", "N", "U" and a
        // backslash, which already settles class 0.
        for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(1 + (b * 7 + round) % 255));
    }
    EXPECT_EQ(DestChecker::Classify(all), 0);
    // Dropped spaces do not use up the 998 kept bytes, so this text has to be read to its end
    // before it counts as empty.
    EXPECT_EQ(DestChecker::Classify(std::string(1 << 20, ' ')), 0);
    EXPECT_EQ(DestChecker::Classify(std::string(1 << 20, '(')), 1);
    // The "(" opens no fax part, so it is a forbidden character after the "@". The line above
    // gives 1 because "(" is a phone character when there is no "@".
    EXPECT_EQ(DestChecker::Classify("x@y" + std::string(1 << 20, '(')), 0);
}

TEST(Classify, UsableOnACheckerOfItsOwn) {
    DestChecker checker;
    EXPECT_EQ(checker.Classify("a@b(FAX#1)"), DestChecker::kEmailWithFax);
    EXPECT_EQ(checker.Classify("a@b"), DestChecker::kEmail);
    // Classifying a text leaves the checker's counts alone; only checking a record or
    // CountUnchecked moves them.
    EXPECT_EQ(checker.ValidCount(), 0u);
}

}  // namespace
