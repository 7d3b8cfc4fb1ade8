// The checker on its own: the result word of an address under each set of
// options, list placement and labels, options, summaries and list fetching.
#include "check/dest_checker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/book_fixture.h"

namespace {

using ruxel::DestChecker;
using ruxel::test::MakeAddress;

// The space is deliberate input: Classify drops it, so this is still a phone number. The other two
// constants are an e-mail address and one with a fax part, the classes 2 and 3.
constexpr const char* kFax = "0123 456";
constexpr const char* kMail = "a@b.c";
constexpr const char* kDevice = "d@e.f(FAX#12)";

// One row is a record, the options it is checked under, and the outcome. The row is checked on a
// new checker, so it depends on no other row.
struct AddressCase {
    // Also becomes the test name, so the texts must stay distinct after their punctuation is
    // turned into underscores.
    const char* what;
    const char* name;
    std::string fax;
    const char* email;
    const char* device;
    uint16_t sendMode;
    // Says which field was cut on input: 0x1000 the fax, 0x4000 the e-mail address, 0x8000 the
    // device address.
    uint32_t trunc;
    uint32_t useSendMode;
    uint32_t prefix;
    // Within each group of four bits the lower three stand for fax, e-mail and device, and the top
    // one for the channel that counts. 0x00F is unusable, 0x0F0 empty, 0xF00 too long or cut. So
    // 0x960 is a fax that is too long (0x100), which counts (0x800), with the other two fields
    // empty (0x020 and 0x040).
    uint32_t word;                // expected CheckFlags
    std::vector<uint32_t> lists;  // lists that receive the label
    // Used only when the row names at least one list.
    const char* label;
};

// Without this, gtest would print the bytes of the whole struct for a failing row.
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.what; }

std::string Fax(std::size_t n) { return std::string(n, '9'); }

// The length test is fax length plus prefix against 40, in unsigned 32-bit arithmetic: 2 +
// 0xFFFFFFFF wraps to 1 and passes. It also applies to an empty fax, so 0 + 41 puts one label on
// two lists. A cut field is not tested for usability. The e-mail field takes class 2 only, the
// device field 2 or 3. Send mode 257 acts like 1, while 4 and 0xFFFF select nothing and pass. The
// label is the name or, if that is empty, the text of the deciding channel.
const AddressCase kAddressCases[] = {
    {"all channels good", "N", kFax, kMail, kDevice, 1, 0, 0, 0, 0, {}, ""},
    {"fax mode, others empty", "N", kFax, "", "", 1, 0, 1, 0, 0x060, {}, ""},
    {"send mode ignored when not used", "N", "", kMail, "", 2, 0, 0, 0, 0x0D0, {1}, "N"},
    {"40-byte fax passes", "N", Fax(40), "", "", 1, 0, 0, 0, 0x060, {}, ""},
    {"40-byte fax plus prefix 1", "N", Fax(40), "", "", 1, 0, 0, 1, 0x960, {2}, "N"},
    {"39-byte fax plus prefix 1", "N", Fax(39), "", "", 1, 0, 0, 1, 0x060, {}, ""},
    {"prefix sum wraps unsigned", "N", "12", "", "", 1, 0, 0, 0xFFFFFFFFu, 0x060, {}, ""},
    {"empty fax, big prefix", "N", "", "", "", 1, 0, 0, 41, 0x9F0, {1, 2}, "N"},
    {"fax cut on input", "N", "12", "", "", 1, 0x1000, 0, 0, 0x960, {2}, "N"},
    {"cut unusable fax not tested", "N", "abc", "", "", 1, 0x1000, 0, 0, 0x960, {2}, "N"},
    {"unusable fax, label is name", "N", "abc", "", "", 1, 0, 0, 0, 0x069, {0}, "N"},
    {"unusable fax, label is fax", "", "abc", "", "", 1, 0, 0, 0, 0x069, {0}, "abc"},
    {"send mode 0 with send modes", "", kFax, "", "", 0, 0, 1, 0, 0x0E0, {1}, ""},
    {"send mode 0, fax mode off", "", kFax, "", "", 0, 0, 0, 0, 0x060, {}, ""},
    {"unknown send mode passes", "N", "", "", "", 4, 0, 1, 0, 0x070, {}, ""},
    {"send mode 0xFFFF passes", "N", "bad", "bad", "bad", 0xFFFF, 0, 1, 0, 0x007, {}, ""},
    {"home fax is fax", "N", "abc", kMail, "", 257, 0, 1, 0, 0x049, {0}, "N"},
    {"email selected, good", "N", "", kMail, "", 2, 0, 1, 0, 0x050, {}, ""},
    {"email selected, unusable", "", "", "bad@@x", "", 2, 0, 1, 0, 0x05A, {0}, "bad@@x"},
    {"email with fax part is unusable", "N", "", kDevice, "", 2, 0, 1, 0, 0x05A, {0}, "N"},
    {"email selected, empty", "", kFax, "", "", 2, 0, 1, 0, 0x0E0, {1}, ""},
    {"email cut on input", "N", "", kMail, "", 2, 0x4000, 1, 0, 0xA50, {2}, "N"},
    {"email cut, fax selected", "N", kFax, kMail, "", 1, 0x4000, 1, 0, 0x240, {}, ""},
    {"device selected, fax part", "N", "", "", kDevice, 3, 0, 1, 0, 0x030, {}, ""},
    {"device selected, plain mail", "N", "", "", "x@y", 3, 0, 1, 0, 0x030, {}, ""},
    {"device selected, number", "N", "", "", "12345", 3, 0, 1, 0, 0x03C, {0}, "N"},
    {"device selected, empty", "", "", "", "", 3, 0, 1, 0, 0x0F0, {1}, ""},
    {"device cut on input", "", "", "", kDevice, 3, 0x8000, 1, 0, 0xC30, {2}, kDevice},
    {"bad device, fax selected", "N", kFax, "", "1", 1, 0, 1, 0, 0x024, {}, ""},
};

class AddressTable : public testing::TestWithParam<AddressCase> {};

TEST_P(AddressTable, ResultWordListsAndLabel) {
    const AddressCase& c = GetParam();
    DestChecker checker;
    const CheckOptions options{16, c.useSendMode, c.prefix, 50};
    // Options must be in place before the check, since the prefix and the use of send modes change
    // the result word.
    checker.SetOptions(&options);
    AddrData a = MakeAddress(c.name, c.fax, c.email, c.sendMode, c.device);
    a.TruncFlags = c.trunc;
    // The old value must vanish completely; a check that only added bits to the word would leave
    // some of these behind.
    a.CheckFlags = 0xDEADBEEF;

    const bool passed = checker.CheckAddress(&a);

    EXPECT_EQ(a.CheckFlags, c.word) << std::hex << a.CheckFlags;
    EXPECT_EQ(passed, c.lists.empty());
    EXPECT_EQ(checker.ValidCount(), c.lists.empty() ? 1u : 0u);
    for (uint32_t list = 0; list < 4; ++list) {
        const bool listed = std::find(c.lists.begin(), c.lists.end(), list) != c.lists.end();
        // Inside the checker each label ends with a newline, even an empty one, so an unnamed
        // record without a usable text still shows as "\n".
        EXPECT_EQ(checker.ListText(list), listed ? std::string(c.label) + "\n" : "")
            << "list " << list;
        EXPECT_EQ(checker.Count(list), listed ? 1u : 0u) << "list " << list;
    }
}

INSTANTIATE_TEST_SUITE_P(Addresses, AddressTable, testing::ValuesIn(kAddressCases),
                         [](const testing::TestParamInfo<AddressCase>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p) {
                                 // gtest allows only letters, digits and underscores in a
                                 // parameter name, so "40-byte fax passes" becomes
                                 // "40_byte_fax_passes". The cast is needed because isalnum is
                                 // undefined for negative values.
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

TEST(CheckAddress, NoRecordOnlyCounts) {
    DestChecker checker;
    // A null record returns false and yet raises the valid count, so the return value and the
    // count do not always agree.
    EXPECT_FALSE(checker.CheckAddress(nullptr));
    EXPECT_FALSE(checker.CheckAddress(nullptr));
    EXPECT_EQ(checker.ValidCount(), 2u);
    for (uint32_t list = 0; list < 4; ++list) EXPECT_EQ(checker.Count(list), 0u);
}

TEST(CheckAddress, LabelsAccumulateInCallOrder) {
    DestChecker checker;
    AddrData a = MakeAddress("first", "x");
    AddrData b = MakeAddress("", "y!");
    AddrData good = MakeAddress("ok", "1");
    checker.CheckAddress(&a);
    checker.CheckAddress(&good);
    // This record has no name, so its unusable fax "y!" becomes the label. The first record is
    // checked again afterwards and listed again: lists are not freed of duplicates.
    checker.CheckAddress(&b);
    checker.CheckAddress(&a);
    EXPECT_EQ(checker.ListText(0), "first\ny!\nfirst\n");
    EXPECT_EQ(checker.Count(0), 3u);
    EXPECT_EQ(checker.ValidCount(), 1u);
}

TEST(CheckGroupName, ForbiddenCharactersGoToListThree) {
    struct Case {
        std::string name;
        bool ok;
    };
    // Only ";", "[" and "]" are refused. An empty name passes, as do "," and ":".
    const Case cases[] = {{"Team", true}, {"", true},    {"A;B", false}, {"[x", false},
                          {"x]", false},  {"a,b", true}, {"a:b", true}};
    for (const Case& c : cases) {
        // A new checker for each name, because list 3 would otherwise still hold the names refused
        // before.
        DestChecker checker;
        EXPECT_EQ(checker.CheckGroupName(c.name), c.ok) << c.name;
        EXPECT_EQ(checker.ListText(3), c.ok ? "" : c.name + "\n") << c.name;
        EXPECT_EQ(checker.Count(3), c.ok ? 0u : 1u) << c.name;
        // A group name is not a destination, so even a good one leaves the count at 0.
        EXPECT_EQ(checker.ValidCount(), 0u);
    }
}

TEST(CheckGroupName, SearchesByCharactersOfTheCodePage) {
    // 0x81 0x5B is one Shift_JIS character whose second byte is "[".
    const std::string dbcs =
        "ab\x81\x5B"
        "cd";
    // The literal above is split because "c" and "d" are hex digits and would be read as part of
    // the "\x5B" escape. The override applies to the whole process until it is cleared.
    ruxel::platform::OverrideCodePage(ruxel::platform::CodePage::ShiftJis);
    DestChecker checker;
    EXPECT_TRUE(checker.CheckGroupName(dbcs));
    EXPECT_TRUE(checker.CheckGroupName("\x81\x5D\x81\x3B"));
    // The first two bytes are one character; the "[" after them stands alone and is found.
    EXPECT_FALSE(checker.CheckGroupName("\x81\x5B["));
    // Just the refused name is there, so the two that passed left nothing behind.
    EXPECT_EQ(checker.ListText(3), "\x81\x5B[\n");
    // In a single-byte code page the same bytes hold a "[".
    ruxel::platform::OverrideCodePage(ruxel::platform::CodePage::SingleByte);
    EXPECT_FALSE(checker.CheckGroupName(dbcs));
    // In UTF-8 no byte below 0x80 belongs to another character, so a stray
    // lead byte never hides the forbidden character after it.
    ruxel::platform::OverrideCodePage(ruxel::platform::CodePage::Utf8);
    EXPECT_FALSE(checker.CheckGroupName("A\xC3;B"));
    EXPECT_FALSE(checker.CheckGroupName("\xF0[x"));
    EXPECT_TRUE(checker.CheckGroupName("Caf\xC3\xA9"));
    // Without this, later tests in the same process would run in UTF-8.
    ruxel::platform::ClearCodePageOverride();
}

TEST(SetOptions, CopiesOnlyTheCallersSizeAndResetsSize) {
    DestChecker checker;
    // These are the values of a new checker: full size, send modes off, no prefix, at most 50
    // destinations.
    EXPECT_EQ(checker.Options().Size, 16u);
    EXPECT_EQ(checker.Options().UseSendMode, 0u);
    EXPECT_EQ(checker.Options().PrefixLength, 0u);
    EXPECT_EQ(checker.Options().MaxDestinations, 50u);

    const CheckOptions full{16, 1, 7, 9};
    checker.SetOptions(&full);
    const CheckOptions eight{8, 0, 99, 99};
    checker.SetOptions(&eight);
    // Size goes back to 16 although the caller's 8 was part of the copied bytes. UseSendMode
    // changes from 1 to 0, while 7 and 9 survive the 99s.
    EXPECT_EQ(checker.Options().Size, 16u);
    EXPECT_EQ(checker.Options().UseSendMode, 0u);
    EXPECT_EQ(checker.Options().PrefixLength, 7u);
    EXPECT_EQ(checker.Options().MaxDestinations, 9u);

    // The copy is capped at 16 bytes, so a larger Size does not make it read or write past the
    // record.
    const CheckOptions big{1000, 2, 3, 4};
    checker.SetOptions(&big);
    EXPECT_EQ(checker.Options().Size, 16u);
    EXPECT_EQ(checker.Options().MaxDestinations, 4u);

    const CheckOptions none{0, 5, 5, 5};
    checker.SetOptions(&none);
    checker.SetOptions(nullptr);
    EXPECT_EQ(checker.Options().Size, 16u);
    // Still the 2 from the Size 1000 call: Size 0 copies nothing and a null pointer is ignored.
    EXPECT_EQ(checker.Options().UseSendMode, 2u);

    // Size 10 copies half of PrefixLength (little-endian low half).
    const CheckOptions ten{10, 0, 0x00010001u, 0};
    checker.SetOptions(&ten);
    EXPECT_EQ(checker.Options().PrefixLength, 0x00000001u);
}

TEST(SetOptions, ReadsNoFurtherThanTheCallersSize) {
    // An 8-byte record at the very end of a block: reading 16 bytes would
    // run past it (ASan catches that).
    std::vector<uint32_t> block = {8, 1};
    DestChecker checker;
    checker.SetOptions(reinterpret_cast<const CheckOptions*>(block.data()));
    EXPECT_EQ(checker.Options().UseSendMode, 1u);
}

TEST(Reset, EmptiesListsAndCountsButKeepsOptions) {
    DestChecker checker;
    const CheckOptions options{16, 1, 3, 1};
    checker.SetOptions(&options);
    // Send mode 0 with send modes in use selects no channel, so this record goes to list 1.
    // Together with the refused group name, Reset has two lists and a count of 1 to clear.
    AddrData bad = MakeAddress("bad", "", "", 0);
    AddrData good = MakeAddress("good", "1", "", 1);
    checker.CheckAddress(&bad);
    checker.CheckAddress(&good);
    checker.CheckGroupName("a;b");
    checker.Reset();
    EXPECT_EQ(checker.ValidCount(), 0u);
    for (uint32_t list = 0; list < 4; ++list) {
        EXPECT_EQ(checker.Count(list), 0u);
        EXPECT_EQ(checker.ListText(list), "");
    }
    // Reset between runs must not lose these, as a later caller may pass a smaller Size and rely
    // on them.
    EXPECT_EQ(checker.Options().PrefixLength, 3u);
    EXPECT_EQ(checker.Options().UseSendMode, 1u);
}

TEST(FillSummary, FlagsAndSizes) {
    DestChecker checker;
    CheckSummary s;
    std::memset(&s, 0xAB, sizeof s);
    checker.FillSummary(&s);
    EXPECT_EQ(s.Flags, 0u);
    EXPECT_EQ(s.BadAddressSize, 1u);
    EXPECT_EQ(s.MissingAddressSize, 1u);
    EXPECT_EQ(s.TooLongSize, 1u);
    EXPECT_EQ(s.BadGroupNameSize, 1u);
    // A null summary is ignored.
    checker.FillSummary(nullptr);

    AddrData bad = MakeAddress("abc", "x");        // list 0
    AddrData missing = MakeAddress("de", "");      // list 1
    AddrData tooLong = MakeAddress("f", Fax(40));  // list 2 with prefix 1
    const CheckOptions options{16, 0, 1, 50};
    // Set before the checks, because 40 digits are too long only with the prefix of 1.
    checker.SetOptions(&options);
    checker.CheckAddress(&bad);
    checker.CheckAddress(&missing);
    checker.CheckAddress(&missing);
    checker.CheckAddress(&tooLong);
    checker.CheckGroupName("g;h");
    checker.FillSummary(&s);
    // No address passed, so the count is 0 and flag 8 stays clear.
    EXPECT_EQ(s.Flags, 1u | 2u | 4u | 16u);
    EXPECT_EQ(s.BadAddressSize, 5u);
    // "de" was checked twice: 2 x (2 + 1) bytes and the closing zero make 7.
    EXPECT_EQ(s.MissingAddressSize, 7u);
    EXPECT_EQ(s.TooLongSize, 3u);
    EXPECT_EQ(s.BadGroupNameSize, 5u);
}

TEST(FillSummary, TooManyDestinationsIsAnUnsignedComparison) {
    struct Case {
        uint32_t max;
        uint32_t valid;
        bool tooMany;
    };
    // The limit itself is allowed, so 50 of 50 passes and 51 does not. Read as signed, 0xFFFFFFFF
    // would be -1 and 3 would wrongly exceed it.
    for (const Case& c : {Case{50, 50, false}, Case{50, 51, true}, Case{0, 0, false},
                          Case{0, 1, true}, Case{0xFFFFFFFFu, 3, false}}) {
        DestChecker checker;
        const CheckOptions options{16, 0, 0, c.max};
        checker.SetOptions(&options);
        // Raises the valid count directly, so no records are needed.
        checker.CountUnchecked(c.valid);
        CheckSummary s{};
        checker.FillSummary(&s);
        EXPECT_EQ(s.Flags, c.tooMany ? 8u : 0u) << c.max << " " << c.valid;
    }
}

// Fetches list `type` into a buffer of `size` bytes surrounded by guards.
std::string Fetch(const DestChecker& checker, uint32_t type, uint32_t size) {
    // One guard byte on each side, so a size of 0 still gives a valid pointer between two guards.
    std::vector<char> buf(size + 2, '#');
    checker.GetList(type, buf.data() + 1, size);
    EXPECT_EQ(buf.front(), '#');
    EXPECT_EQ(buf.back(), '#');
    // The explicit length keeps zero bytes that a plain C string conversion would stop at.
    return std::string(buf.data() + 1, size);
}

TEST(GetList, BuffersOfEverySize) {
    DestChecker checker;
    AddrData a = MakeAddress("Ann", "x");
    AddrData b = MakeAddress("Bo", "y");
    checker.CheckAddress(&a);
    checker.CheckAddress(&b);
    CheckSummary s{};
    checker.FillSummary(&s);
    ASSERT_EQ(s.BadAddressSize, 8u);

    EXPECT_EQ(Fetch(checker, 0, 8), std::string("Ann\0Bo\0\0", 8));
    // Room beyond the list is filled with zeros, so nothing old remains in the caller's buffer.
    EXPECT_EQ(Fetch(checker, 0, 12), std::string("Ann\0Bo\0\0\0\0\0\0", 12));
    // One byte short loses just the closing zero. Both labels are intact, but a reader must then
    // stop at the buffer size and not wait for an empty string.
    EXPECT_EQ(Fetch(checker, 0, 7), std::string("Ann\0Bo\0", 7));
    // The last byte is kept for a zero, so "Bo" is cut to "B".
    EXPECT_EQ(Fetch(checker, 0, 6), std::string("Ann\0B\0", 6));
    EXPECT_EQ(Fetch(checker, 0, 1), std::string(1, '\0'));
    EXPECT_EQ(Fetch(checker, 0, 0), "");
    EXPECT_EQ(Fetch(checker, 1, 4), std::string(4, '\0'));
    // None of these lists exists. The last two values would be negative as signed numbers and
    // could slip past a check of the upper bound alone.
    for (uint32_t type : {4u, 0xFFFFFFFFu, 0x80000000u}) {
        EXPECT_EQ(Fetch(checker, type, 8), std::string(8, '\0')) << type;
    }
    // The checker itself ignores a null buffer, even with a size of 8.
    checker.GetList(0, nullptr, 8);
}

TEST(GetList, NeverEndsOnALeadByte) {
    ruxel::platform::OverrideCodePage(ruxel::platform::CodePage::ShiftJis);
    DestChecker checker;
    AddrData a = MakeAddress("a\x82\xA0", "x");  // "a" and one double-byte character
    checker.CheckAddress(&a);
    // Two bytes of text fit before the closing zero, but the second is the lead byte 0x82 without
    // its partner, so it is zeroed as well. With four bytes the character fits whole.
    EXPECT_EQ(Fetch(checker, 0, 3), std::string("a\0\0", 3));
    EXPECT_EQ(Fetch(checker, 0, 4), std::string("a\x82\xA0\0", 4));
    ruxel::platform::ClearCodePageOverride();

    DestChecker utf8;
    AddrData b = MakeAddress("\xC3\xA9\xC3\xA9", "x");
    ruxel::platform::OverrideCodePage(ruxel::platform::CodePage::Utf8);
    utf8.CheckAddress(&b);
    // Three bytes of text would fit. The first character takes two, and the third byte would begin
    // a character that cannot be finished, so it becomes zero.
    EXPECT_EQ(Fetch(utf8, 0, 4), std::string("\xC3\xA9\0\0", 4));
    ruxel::platform::ClearCodePageOverride();
}

TEST(Lists, ALabelThatCannotBeKeptIsStillCounted) {
    DestChecker checker;
    AddrData bad = MakeAddress("bad", "x");
    // Makes the first allocation of the check fail, which is the one that stores the label.
    ruxel::platform::FailNthAllocation(1);
    EXPECT_FALSE(checker.CheckAddress(&bad));
    ruxel::platform::FailNthAllocation(0);
    EXPECT_FALSE(checker.ListsComplete());
    // The count goes up even though the text is lost. The flags follow the count and the sizes
    // follow the text, hence Flags 1 beside a size of 1 below.
    EXPECT_EQ(checker.Count(0), 1u);
    EXPECT_EQ(checker.ListText(0), "");
    CheckSummary s{};
    checker.FillSummary(&s);
    EXPECT_EQ(s.Flags, 1u);
    EXPECT_EQ(s.BadAddressSize, 1u);
    checker.Reset();
    // The mark for a lost label lasts until Reset, so one query after many checks is enough.
    EXPECT_TRUE(checker.ListsComplete());
}

TEST(Lists, GrowPastTheFirstBlock) {
    DestChecker checker;
    const std::string name(64, 'n');
    AddrData bad = MakeAddress(name, "x");
    for (int i = 0; i < 200; ++i) checker.CheckAddress(&bad);
    // Each label is 64 bytes and a newline, so 200 of them make 13,000 bytes.
    EXPECT_EQ(checker.ListText(0).size(), 200u * 65u);
    // The last label starts at 65 x 199 = 12,935; comparing it shows that growing the list kept
    // the labels in place.
    EXPECT_EQ(checker.ListText(0).substr(65 * 199), name + "\n");
    EXPECT_TRUE(checker.ListsComplete());
}

}  // namespace
