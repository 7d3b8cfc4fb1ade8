// The card file channel: line splitting, type words, states and the last
// error of a failed open.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>
#include <string>
#include <vector>

#include "card_test_util.h"
#include "common/library_state.h"
#include "files/card_file.h"

namespace {

using ruxel::CardFile;
using ruxel::OpenMode;
using ruxel::platform::CodePage;
using ruxel::test::AllZero;
using ruxel::test::CodePageScope;
#ifndef _WIN32
using ruxel::test::ModeOf;
#endif
using ruxel::test::TempDir;
using ruxel::test::WriteBytes;
namespace tb = ruxel::type_bits;

// Checks how CardFile splits lines and how its channel behaves when opened, closed, rewound or
// refused a file. The splitting tests feed text through SplitText or SplitAll, which gather the
// ReadLine results into Split values to compare with expected lists. The channel tests work on
// files in a temporary directory and look at status codes, the path buffer, file permissions and
// the last error. That error is kept outside the CardFile object, so the order of opens and error
// queries matters.
struct Split {
    std::string name;
    uint32_t types;
    std::string value;
    bool operator==(const Split&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Split.
// Failures then show the types in hex, as the bit table writes them.
void PrintTo(const Split& s, std::ostream* os) {
    *os << "{" << testing::PrintToString(s.name) << ", 0x" << std::hex << s.types << ", "
        << testing::PrintToString(s.value) << "}";
}

// Reads from the current position until the first nonzero status. End of file and a refused read
// look the same here, so tests of the status call ReadLine themselves.
std::vector<Split> SplitAll(CardFile& file) {
    std::vector<Split> out;
    Split s;
    while (file.ReadLine(s.name, s.types, s.value) == 0) out.push_back(s);
    return out;
}

std::vector<Split> SplitText(const std::string& text) {
    CardFile file;
    file.OpenBytes(text);
    return SplitAll(file);
}

// Covers the separators, missing parts, letter case, and type words found inside other words. The
// last case holds NUL bytes and passes explicit lengths, since a plain literal would end at the
// first NUL.
TEST(ReadLine, SplitsNameTypesAndValue) {
    const struct {
        std::string line;
        Split split;
    } cases[] = {
        {"TEL;WORK;VOICE:0123", {"TEL", tb::kWork | tb::kVoice, "0123"}},
        {"ADR;HOME:;;Street;City", {"ADR", tb::kHome, ";;Street;City"}},
        {"N:Family;Given;;;", {"N", 0, "Family;Given;;;"}},
        {"EMAIL;INTERNET:abc:def", {"EMAIL", tb::kInternet, "abc"}},
        {"END:VCARD", {"END", 0, "VCARD"}},
        // Type words are found anywhere, so the head VCARD holds CAR.
        {"VCARD", {"VCARD", tb::kCar, ""}},
        {"", {"", 0, ""}},
        {"NOCOLON;HOME", {"NOCOLON", tb::kHome, ""}},
        {"X:", {"X", 0, ""}},
        {":value", {"", 0, "value"}},
        {"  N:lead", {"  N", 0, "lead"}},  // blanks stay: not the name N
        {"tel;work;voice:1", {"tel", 0, "1"}},
        {"TEL;TYPE=WORK,VOICE:5", {"TEL", tb::kWork | tb::kVoice, "5"}},
        {"X-SCARF:1", {"X-SCARF", tb::kCar, "1"}},  // words need no boundaries
        {"FAX:x", {"FAX", tb::kFax, "x"}},          // the name counts too
        {"A;B;C:v;w", {"A", 0, "v;w"}},
        {"TEL:=3A:x", {"TEL", 0, "=3A"}},
        {std::string("N\0X:a\0b", 7), {std::string("N\0X", 3), 0, std::string("a\0b", 3)}},
    };
    // The added line end makes the empty case a real, empty line, so each case yields exactly one
    // Split.
    for (const auto& c : cases) {
        EXPECT_EQ(SplitText(c.line + "\r\n"), std::vector<Split>{c.split}) << c.line;
    }
}

// The LF text has no final line end and the CR LF text has one, yet both must give four lines. The
// blank line counts as a line of its own.
TEST(ReadLine, LfAndCrLfFilesReadAlikeFromFileOrMemory) {
    const std::string lf = "BEGIN:VCARD\nN:A;B\n\nEND:VCARD";
    const std::string crlf = "BEGIN:VCARD\r\nN:A;B\r\n\r\nEND:VCARD\r\n";
    const std::vector<Split> expected = {
        {"BEGIN", 0, "VCARD"}, {"N", 0, "A;B"}, {"", 0, ""}, {"END", 0, "VCARD"}};
    TempDir dir;
    for (const std::string& text : {lf, crlf}) {
        EXPECT_EQ(SplitText(text), expected);
        WriteBytes(dir / "f", text);
        // Declared inside the loop, so the file is closed before the next round rewrites it.
        CardFile file;
        ASSERT_EQ(file.Open((dir / "f").c_str(), OpenMode::ReadShared), 0);
        EXPECT_EQ(SplitAll(file), expected);
    }
}

// Neither refusal may touch the output arguments, which is why they start with recognizable
// values.
TEST(ReadLine, EmptyFileEndsAtOnceAndClosedChannelRefuses) {
    CardFile file;
    std::string name = "untouched", value = "untouched";
    uint32_t types = 77;
    EXPECT_EQ(file.ReadLine(name, types, value), RUXEL_E_READ_NOT_OPEN);
    file.OpenBytes("");
    EXPECT_EQ(file.ReadLine(name, types, value), RUXEL_E_END_OF_FILE);
    EXPECT_EQ(name, "untouched");
    EXPECT_EQ(types, 77u);
}

TEST(ReadLine, HugeLinesAreLinearAndWhole) {
    // A 20 MB value without any line end, and a line made of colons and
    // semicolons: both must be split in linear time.
    std::string text = "NOTE;HOME:" + std::string(20 * 1024 * 1024, 'v');
    std::string separators = "TEL:";
    for (int i = 0; i < 2 * 1024 * 1024; ++i) separators += ";:";
    // The separator line comes first because the long value has no line end. Its value is the
    // single ";" between the first two colons, and the millions of characters after that are
    // dropped.
    const auto splits = SplitText(separators + "\n" + text);
    ASSERT_EQ(splits.size(), 2u);
    EXPECT_EQ(splits[0].name, "TEL");
    EXPECT_EQ(splits[0].value, ";");
    EXPECT_EQ(splits[1].types, tb::kHome);
    EXPECT_EQ(splits[1].value.size(), 20u * 1024 * 1024);
}

// Each word is tested alone and then all in one head, where the bits add up to 0x3FFFF. Lower-case
// words set nothing.
TEST(ParseTypes, EveryWordHasItsBit) {
    const std::pair<const char*, uint32_t> words[] = {
        {"HOME", 0x1},         {"CELL", 0x2},      {"WORK", 0x4},      {"FAX", 0x8},
        {"PREF", 0x10},        {"BBS", 0x20},      {"CAR", 0x40},      {"VIDEO", 0x80},
        {"ISDN", 0x100},       {"PCS", 0x200},     {"PAGER", 0x400},   {"MSG", 0x800},
        {"MODEM", 0x1000},     {"POSTAL", 0x2000}, {"PARCEL", 0x4000}, {"DOM", 0x8000},
        {"INTERNET", 0x10000}, {"VOICE", 0x20000},
    };
    uint32_t all = 0;
    std::string head = "X";
    for (const auto& [word, bit] : words) {
        EXPECT_EQ(ruxel::ParseTypes(std::string("TEL;") + word), bit) << word;
        all |= bit;
        head += std::string(";") + word;
    }
    EXPECT_EQ(ruxel::ParseTypes(head), all);
    EXPECT_EQ(ruxel::ParseTypes("tel;home;work"), 0u);
    EXPECT_EQ(ruxel::ParseTypes("TYPE=HOMEWORK"), tb::kHome | tb::kWork);
}

// The same bytes are read under two code pages, so a difference in the result comes from the
// character stepping alone.
TEST(CodePage, TrailBytesAreNeverSeparatorsOrTypeWords) {
    // In Shift_JIS 0x83 is a lead byte: the byte after it belongs to the
    // same character, even when it looks like ':' or ';' or a letter.
    {
        CodePageScope scope(CodePage::ShiftJis);
        // 0x83 and the first colon form one character, so the line splits at the second colon.
        EXPECT_EQ(SplitText("X\x83:Y:Z\n"), (std::vector<Split>{{"X\x83:Y", 0, "Z"}}));
        EXPECT_EQ(SplitText("A\x83;B;C:v\n"), (std::vector<Split>{{"A\x83;B", 0, "v"}}));
        // 0x83 takes the H with it, and the remaining "OME" matches no word.
        EXPECT_EQ(SplitText("TEL;\x83HOME:1\n"), (std::vector<Split>{{"TEL", 0, "1"}}));
        // Fields count from 0. The first semicolon belongs to a character, so field 0 is "a\x83;b"
        // and field 1 is "c".
        EXPECT_EQ(ruxel::GetField("a\x83;b;c", ';', 1), "c");
    }
    {
        CodePageScope scope(CodePage::Utf8);
        // UTF-8 text is searched at each byte, so a stray 0x83 doesn't hide the word after it.
        EXPECT_EQ(SplitText("TEL;\x83HOME:1\n"), (std::vector<Split>{{"TEL", tb::kHome, "1"}}));
        EXPECT_EQ(ruxel::GetField("a\x83;b;c", ';', 1), "b");
    }
}

// Follows one channel from closed to open and back. While closed, the path buffer is all zeros and
// both Close and Rewind report an error.
TEST(Channel, StatesAndStatuses) {
    TempDir dir;
    WriteBytes(dir / "f", "A:1\r\nB:2\r\n");
    CardFile file;
    EXPECT_FALSE(file.HasOpenFile());
    EXPECT_TRUE(AllZero(file.PathBuffer(), RUXEL_PATH_SIZE));
    EXPECT_EQ(file.Close(), RUXEL_E_CLOSE_NOT_OPEN);
    EXPECT_EQ(file.Rewind(), RUXEL_E_REWIND_NOT_OPEN);

    ASSERT_EQ(file.Open((dir / "f").c_str(), OpenMode::ReadShared), 0);
    EXPECT_TRUE(file.HasOpenFile());
    EXPECT_STREQ(file.PathBuffer(), (dir / "f").c_str());
    std::string name, value;
    uint32_t types;
    ASSERT_EQ(file.ReadLine(name, types, value), 0);
    ASSERT_EQ(file.ReadLine(name, types, value), 0);
    EXPECT_EQ(name, "B");
    // Both lines have been read by now, so getting "A" again shows that Rewind returns to the
    // start of the file.
    EXPECT_EQ(file.Rewind(), 0);
    ASSERT_EQ(file.ReadLine(name, types, value), 0);
    EXPECT_EQ(name, "A");
    EXPECT_EQ(file.Close(), 0);
    EXPECT_FALSE(file.HasOpenFile());
    EXPECT_TRUE(AllZero(file.PathBuffer(), RUXEL_PATH_SIZE));
    EXPECT_EQ(file.Close(), RUXEL_E_CLOSE_NOT_OPEN);
}

// A failed open leaves the channel closed with an empty path and records a system error beside the
// returned status.
TEST(Channel, FailedOpenSetsTheLastErrorOnce) {
    TempDir dir;
    ruxel::TakeLastError();
    CardFile file;
    EXPECT_EQ(file.Open((dir / "missing").c_str(), OpenMode::ReadShared), RUXEL_E_FILE_OPEN);
    EXPECT_FALSE(file.HasOpenFile());
    EXPECT_TRUE(AllZero(file.PathBuffer(), RUXEL_PATH_SIZE));
    EXPECT_EQ(ruxelGetLastError(), ruxel::test::kMissingFileError);
    // The query before this one took the error, so a second query gives 0.
    EXPECT_EQ(ruxelGetLastError(), 0);
    // Read-write mode must not create a missing file; it fails just as reading does.
    EXPECT_EQ(file.Open((dir / "missing").c_str(), OpenMode::ReadWriteExclusive),
              RUXEL_E_FILE_OPEN);
    EXPECT_EQ(ruxelGetLastError(), ruxel::test::kMissingFileError);
    EXPECT_EQ(file.Open(nullptr, OpenMode::ReadShared), RUXEL_E_FILE_OPEN);
    EXPECT_EQ(ruxelGetLastError(), ruxel::platform::kInvalidArgumentError);
    // A path that does not fit in 259 bytes is refused before anything is
    // created.
    const std::string tooLong = dir.path() + "/" + std::string(259 - dir.path().size(), 'x');
    ASSERT_EQ(tooLong.size(), 260u);
    EXPECT_EQ(file.Open(tooLong.c_str(), OpenMode::CreateForWrite), RUXEL_E_FILE_OPEN);
    EXPECT_EQ(ruxelGetLastError(), ruxel::platform::kNameTooLongError);
    // Create mode would have left a file behind if the length were checked too late.
    EXPECT_TRUE(dir.Entries().empty());
    // The channel stays usable.
    WriteBytes(dir / "f", "");
    EXPECT_EQ(file.Open((dir / "f").c_str(), OpenMode::ReadShared), 0);
}

TEST(Channel, SecondOpenClosesTheFirstEvenWhenItFails) {
    TempDir dir;
    const std::string first = dir / "first";
    WriteBytes(first, "x");
#ifndef _WIN32
    // Start from a mode other than 0660, so that finding 0660 later proves the close step ran.
    ASSERT_EQ(::chmod(first.c_str(), 0600), 0);
#endif
    CardFile file;
    ASSERT_EQ(file.Open(first.c_str(), OpenMode::ReadShared), 0);
    // The old file is given up before the new open is tried, so a failure leaves nothing open.
    EXPECT_EQ(file.Open((dir / "missing").c_str(), OpenMode::ReadShared), RUXEL_E_FILE_OPEN);
    EXPECT_FALSE(file.HasOpenFile());
    // The first file was closed (permission step) and is free again.
#ifndef _WIN32
    EXPECT_EQ(ModeOf(first), 0660);
#endif
    CardFile other;
    EXPECT_EQ(other.Open(first.c_str(), OpenMode::CreateForWrite), 0);
    // Takes the error left by the failed open, so it doesn't carry over into a later test in the
    // same process.
    ruxelGetLastError();
}

// Leaving the inner scope without calling Close must still release the file and set its mode from
// 0644 to 0660.
TEST(Channel, DestructionClosesAndSetsPermissions) {
    TempDir dir;
    const std::string path = dir / "f";
    WriteBytes(path, "x");
#ifndef _WIN32
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
#endif
    {
        CardFile file;
        ASSERT_EQ(file.Open(path.c_str(), OpenMode::ReadShared), 0);
    }
#ifndef _WIN32
    EXPECT_EQ(ModeOf(path), 0660);
#endif
    CardFile other;
    // An exclusive open succeeds only if the destroyed channel no longer holds the file.
    EXPECT_EQ(other.Open(path.c_str(), OpenMode::ReadWriteExclusive), 0);
}

// A directory counts as existing, and a wildcard counts when some entry matches it. A null path
// gives false.
TEST(Channel, FileExistsMatchesFilesDirectoriesAndWildcards) {
    TempDir dir;
    WriteBytes(dir / "book.dat", "");
    EXPECT_TRUE(ruxel::FileExists((dir / "book.dat").c_str()));
    EXPECT_TRUE(ruxel::FileExists(dir.path().c_str()));
    EXPECT_TRUE(ruxel::FileExists((dir / "*.dat").c_str()));
    EXPECT_FALSE(ruxel::FileExists((dir / "other.dat").c_str()));
    EXPECT_FALSE(ruxel::FileExists(nullptr));
}

}  // namespace
