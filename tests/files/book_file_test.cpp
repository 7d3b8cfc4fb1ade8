// The address-book file: layout as written, reading rules, the opens of a
// load and a save, and sharing between processes.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "card_test_util.h"
#include "common/library_state.h"
#include "files/card_file.h"
#include "support/book_fixture.h"

namespace {

using ruxel::CardFile;
using ruxel::OpenMode;
using ruxel::test::Describe;
using ruxel::test::Exists;
using ruxel::test::FileHookScope;
using ruxel::test::Fixture;
using ruxel::test::MakeGroup;
#ifndef _WIN32
using ruxel::test::ModeOf;
#endif
using ruxel::test::ReadBytes;
using ruxel::test::Record;
#ifndef _WIN32
using ruxel::test::RunInChild;
#endif
using ruxel::test::TempDir;
using ruxel::test::WriteBytes;

// Exercises reading and writing of the address-book file through CardFile, from single lines up to
// opens that compete between processes. WrittenBook runs the write path (open, WriteBook, Close)
// and hands back the bytes on disk, while ReadBook runs the read path and collects records into a
// Book; the example records and the fixture files tie the two directions together. On the write
// path the new content reaches the target path only when Close succeeds after a whole WriteBook,
// so the tests look at the file after Close. The later tests check which opens are refused, which
// error is left behind, and that the old book survives a failed save.
struct Book {
    std::vector<AddrData> addresses;
    std::vector<GroupData> groups;
};

// Reads a book the way the load sequence does: counts as upper bounds,
// records until the first failure.
Book ReadBook(CardFile& file) {
    // The counts come back signed and are cast to unsigned, so a file saying -1 asks for
    // 4294967295 records. The loops therefore depend on the reader reporting a failure at the end
    // of the file, not on the count being sensible.
    Book book;
    const uint32_t a = static_cast<uint32_t>(file.ReadAddressCount());
    // The count line may stand after the cards, so the search for records has to start from the
    // top again.
    EXPECT_EQ(file.Rewind(), 0);
    for (uint32_t i = 0; i < a; ++i) {
        // Zeroing first gives the record known bytes before the reader fills it, which matters to
        // comparisons that look at whole records.
        AddrData r;
        std::memset(&r, 0, sizeof r);
        if (file.ReadNextAddress(r) != 0) break;
        book.addresses.push_back(r);
    }
    // No rewind is needed before this call: in the example book GNUM stands ahead of the cards
    // just read, and the count is still found. The rewind after it is needed, because the group
    // blocks also lie before the cards.
    const uint32_t g = static_cast<uint32_t>(file.ReadGroupCount());
    EXPECT_EQ(file.Rewind(), 0);
    for (uint32_t j = 0; j < g; ++j) {
        GroupData group;
        std::memset(&group, 0, sizeof group);
        if (file.ReadNextGroup(group) != 0) break;
        book.groups.push_back(group);
    }
    return book;
}

// Reads from memory, so the tests of the reading rules need no file on disk.
Book ReadBookText(const std::string& text) {
    CardFile file;
    file.OpenBytes(text);
    return ReadBook(file);
}

// MemberCount can be larger than the array of 50 slots, as in a group prepared with 60 for
// writing; the minimum keeps the copy inside Members.
std::vector<uint32_t> MembersOf(const GroupData& g) {
    return std::vector<uint32_t>(g.Members, g.Members + std::min<uint32_t>(g.MemberCount, 50));
}

// The example book: one group of two members and three addresses.
const AddrData kAddresses[] = {
    Record({{"Name", "Given Family"}, {"FaxNumber", "0123"}}, 1),
    Record({{"Name", "Anna Second"}, {"Company", "Firm"}, {"Email", "anna@example.com"}}, 2),
    [] {
        AddrData r = Record({{"Name", "Device"}, {"DeviceAddress", "fax@device.example"}}, 3);
        r.LongCall = 1;
        return r;
    }(),
};
// The members are zero-based positions in kAddresses: 0 is "Given Family" and 2 is "Device".
const GroupData kGroups[] = {MakeGroup("Team", {0, 2})};

// Close has to come before ReadBytes, since until then the path does not hold the new book. The
// directory is temporary, so the bytes are returned by value.
std::string WrittenBook(uint32_t addrCount, uint32_t groupCount, const AddrData* addresses,
                        const GroupData* groups) {
    TempDir dir;
    CardFile file;
    EXPECT_EQ(file.OpenBookForWrite((dir / "book").c_str()), 0);
    EXPECT_EQ(file.WriteBook(addrCount, groupCount, addresses, groups), 0);
    EXPECT_EQ(file.Close(), 0);
    return ReadBytes(dir / "book");
}

TEST(WriteBook, ExampleAndEmptyBooksByteForByte) {
    EXPECT_EQ(WrittenBook(3, 1, kAddresses, kGroups), Fixture("example_book.txt"));
    EXPECT_EQ(WrittenBook(0, 0, nullptr, nullptr), Fixture("empty_book.txt"));
    // A null array counts as empty whatever its count.
    EXPECT_EQ(WrittenBook(5, 7, nullptr, nullptr), Fixture("empty_book.txt"));
}

// The stated count and the numbers written can differ. For the big group MEMNUM says 60, while the
// MEMBER line carries 0 to 48 and then -1, which makes 50 numbers. A group without members gets no
// MEMBER line at all.
TEST(WriteBook, GroupBlocks) {
    GroupData big = MakeGroup("", {});
    big.MemberCount = 60;  // more than the slots: only 50 numbers are written
    for (uint32_t k = 0; k < 50; ++k) big.Members[k] = k;
    big.Members[49] = 0xFFFFFFFFu;  // written as a signed number
    const GroupData groups[] = {MakeGroup("Empty", {}), big};
    const std::string text = WrittenBook(0, 2, nullptr, groups);
    // Starts with 0 and appends 1 to 48 with a leading semicolon, so no separator trails; slot 49
    // is added by hand as -1.
    std::string member = "MEMBER:0";
    for (int k = 1; k < 49; ++k) member += ";" + std::to_string(k);
    member += ";-1";
    EXPECT_EQ(text,
              "BEGIN:GROUP\r\nGNUM:2\r\n"
              "BEGIN:GRP\r\nGN:Empty\r\nMEMNUM:0\r\nEND:GRP\r\n"
              "BEGIN:GRP\r\nGN:\r\nMEMNUM:60\r\n" +
                  member +
                  "\r\nEND:GRP\r\n"
                  "END:GROUP\r\nBEGIN:ADDRESS\r\nANUM:0\r\nEND:ADDRESS\r\n");
}

// A CardFile that was never opened and one opened for reading get the same refusal, and the
// refused write leaves the existing bytes alone.
TEST(WriteBook, NeedsAFileOpenForWriting) {
    TempDir dir;
    CardFile file;
    EXPECT_EQ(file.WriteBook(3, 1, kAddresses, kGroups), RUXEL_E_WRITE_NOT_OPEN);
    WriteBytes(dir / "book", "old");
    ASSERT_EQ(file.Open((dir / "book").c_str(), OpenMode::ReadShared), 0);
    EXPECT_EQ(file.WriteBook(3, 1, kAddresses, kGroups), RUXEL_E_WRITE_NOT_OPEN);
    file.Close();
    EXPECT_EQ(ReadBytes(dir / "book"), "old");
}

// Uses the fixture that the write test compares against, so writer and reader are held to the same
// bytes.
TEST(ReadBook, ExampleFile) {
    const Book book = ReadBookText(Fixture("example_book.txt"));
    ASSERT_EQ(book.addresses.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Describe(book.addresses[i]), Describe(kAddresses[i]));
    ASSERT_EQ(book.groups.size(), 1u);
    EXPECT_STREQ(book.groups[0].Name, "Team");
    EXPECT_EQ(MembersOf(book.groups[0]), (std::vector<uint32_t>{0, 2}));
}

// The fax number of a card is its position, counted from 0, so a test can tell which cards were
// read and in what order.
std::string Cards(int n) {
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "BEGIN:VCARD\r\nTEL;FAX:" + std::to_string(i) + "\r\nEND:VCARD\r\n";
    return text;
}

// A count limits how many cards are read but does not promise them: ANUM:5 over three cards gives
// 3, ANUM:2 gives the first 2. A missing or unreadable count is 0, so the cards that follow are
// not read.
TEST(ReadBook, CountsAreUpperBounds) {
    const struct {
        std::string text;
        std::size_t addresses;
    } cases[] = {
        {"ANUM:5\r\n" + Cards(3), 3},
        {"ANUM:2\r\n" + Cards(3), 2},
        {Cards(3), 0},
        {"ANUM:0\r\n" + Cards(3), 0},
        {"ANUM:-1\r\n" + Cards(3), 3},  // -1 is above any count as unsigned
        {"ANUM:2000000000\r\n" + Cards(3), 3},
        {Cards(2) + "ANUM:3\r\nANUM:1\r\n", 2},  // the first ANUM line counts, wherever
        {"ANUM:x\r\n" + Cards(3), 0},
    };
    for (const auto& c : cases) {
        const Book book = ReadBookText(c.text);
        EXPECT_EQ(book.addresses.size(), c.addresses) << c.text.substr(0, 20);
        for (std::size_t i = 0; i < book.addresses.size(); ++i) {
            EXPECT_STREQ(book.addresses[i].FaxNumber, std::to_string(i).c_str());
        }
    }
    // The two counts are independent of the order of their lines: GNUM stands first here and is
    // still found after ANUM was read. They are returned signed and unclamped; turning -1 into a
    // large bound is up to the caller.
    CardFile file;
    file.OpenBytes("GNUM:-1\r\nANUM:2000000000\r\n");
    EXPECT_EQ(file.ReadAddressCount(), 2000000000);
    EXPECT_EQ(file.ReadGroupCount(), -1);
}

// MEMNUM decides how many members a group has, and MEMBER only fills the slots. With MEMNUM:3 and
// "4;7" the third member is 0; with MEMNUM:2 and "-3;x7;  9" the first wraps to 0xFFFFFFFD, the
// unreadable second is 0 and the third is dropped.
TEST(ReadBook, GroupBlocks) {
    const struct {
        std::string block;
        const char* name;
        uint32_t count;
        std::vector<uint32_t> members;
    } cases[] = {
        {"GN:Team\r\nMEMNUM:3\r\nMEMBER:4;7", "Team", 3, {4, 7, 0}},
        {"MEMNUM:3", "", 3, {0, 0, 0}},
        {"MEMNUM:2\r\nMEMBER:1;2\r\nMEMBER:8;9", "", 2, {8, 9}},  // the last MEMBER wins
        {"MEMBER:1;2\r\nMEMNUM:1", "", 1, {1}},                   // order does not matter
        {"MEMNUM:-1\r\nMEMBER:5", "", 50,
         [] {
             // MEMNUM:-1 is above 50 when taken as unsigned, so the count is capped at 50; the
             // single number 5 fills slot 0 and the other 49 stay 0.
             std::vector<uint32_t> v(50, 0);
             v[0] = 5;
             return v;
         }()},
        {"MEMNUM:2\r\nMEMBER:-3;x7;  9", "", 2, {0xFFFFFFFDu, 0}},
        {"MEMNUM:0\r\nMEMBER:1;2", "", 0, {}},
        {"GN:Na:me\r\nMEMNUM:1", "Na", 1, {0}},  // a colon cuts the name
        {"GN:" + std::string(70, 'g'),
         "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg",
         0,
         {}},
        {"GN:First\r\nGN:Second\r\nEND:GROUP\r\nIGNORED:1", "Second", 0, {}},
    };
    for (const auto& c : cases) {
        // GNUM:1 is what makes ReadBook ask for a group; without it the block would be skipped
        // over. There is no ANUM, so no address is read.
        const Book book = ReadBookText("GNUM:1\r\nBEGIN:GRP\r\n" + c.block + "\r\nEND:GRP\r\n");
        ASSERT_EQ(book.groups.size(), 1u) << c.block;
        const GroupData& g = book.groups[0];
        EXPECT_STREQ(g.Name, c.name) << c.block;
        EXPECT_EQ(g.MemberCount, c.count) << c.block;
        EXPECT_EQ(MembersOf(g), c.members) << c.block;
        // Slots beyond the count must be zero even if the file listed numbers for them: MEMNUM:0
        // with MEMBER:1;2 must not leave 1 and 2 behind in the array.
        EXPECT_TRUE(ruxel::test::AllZero(g.Members + g.MemberCount,
                                         (50 - g.MemberCount) * sizeof(uint32_t)));
    }
}

// Both limits are far exceeded: two billion groups are announced and one exists, and 100000
// members are listed where 50 fit. The reader keeps the first 50 numbers, so slot 49 holds 49, and
// stores 50 as the count.
TEST(ReadBook, HugeMemberLineAndCounts) {
    std::string member = "MEMBER:";
    for (int i = 0; i < 100000; ++i) member += std::to_string(i) + ";";
    const Book book = ReadBookText("GNUM:2000000000\r\nBEGIN:GRP\r\nMEMNUM:100000\r\n" + member +
                                   "\r\nEND:GRP\r\n");
    ASSERT_EQ(book.groups.size(), 1u);
    EXPECT_EQ(book.groups[0].MemberCount, 50u);
    EXPECT_EQ(book.groups[0].Members[49], 49u);
}

// The address container stands before the group container here, the reverse of what the writer
// produces, with unknown lines in between. Only the count lines and the card and group blocks
// matter to the reader.
TEST(ReadBook, ContainersAreNeverLookedFor) {
    const std::string swapped =
        "X-EXTRA:1\r\nBEGIN:ADDRESS\r\nANUM:2\r\n" + Cards(2) +
        "END:ADDRESS\r\nnoise\r\nBEGIN:GROUP\r\nGNUM:1\r\nBEGIN:GRP\r\nGN:G\r\nMEMNUM:1\r\n"
        "MEMBER:1\r\nEND:GRP\r\nEND:GROUP\r\n";
    const Book book = ReadBookText(swapped);
    EXPECT_EQ(book.addresses.size(), 2u);
    ASSERT_EQ(book.groups.size(), 1u);
    EXPECT_EQ(MembersOf(book.groups[0]), std::vector<uint32_t>{1});
    // Blocks outside any container are found as well.
    EXPECT_EQ(ReadBookText("ANUM:9\r\n" + Cards(4)).addresses.size(), 4u);
}

// A card runs on to the next END:VCARD, so the second BEGIN does not start a new record. The later
// N line replaces the name, while the fax number of the first card stays because nothing overrides
// it. Three announced cards therefore give two records.
TEST(ReadBook, CardWithoutEndTakesInTheNextCards) {
    const std::string text =
        "ANUM:3\r\nBEGIN:VCARD\r\nN:First;A\r\nTEL;FAX:1\r\n"
        "BEGIN:VCARD\r\nN:Second;B\r\nEND:VCARD\r\n" +
        Cards(1);
    const Book book = ReadBookText(text);
    ASSERT_EQ(book.addresses.size(), 2u);
    EXPECT_STREQ(book.addresses[0].Name, "B Second");
    EXPECT_STREQ(book.addresses[0].FaxNumber, "1");
    EXPECT_STREQ(book.addresses[1].FaxNumber, "0");
}

// Reading from a file that was never opened gives the same results as reading at the end: the "no
// card" and "no group" codes and counts of 0. Callers can loop until a failure without checking
// for an open file first.
TEST(ReadBook, EndsAndClosedChannel) {
    CardFile file;
    AddrData r{};
    GroupData g{};
    EXPECT_EQ(file.ReadNextAddress(r), RUXEL_E_NO_CARD);
    EXPECT_EQ(file.ReadNextGroup(g), RUXEL_E_NO_GROUP);
    EXPECT_EQ(file.ReadAddressCount(), 0);
    EXPECT_EQ(file.ReadGroupCount(), 0);
    const std::string text = Cards(1) + "BEGIN:GRP\r\nEND:GRP\r\n";
    file.OpenBytes(text);
    EXPECT_EQ(file.ReadNextAddress(r), 0);
    EXPECT_EQ(file.ReadNextAddress(r), RUXEL_E_NO_CARD);
    // The search for a second card went past the group block, so the group is reached only after
    // going back to the top.
    EXPECT_EQ(file.Rewind(), 0);
    EXPECT_EQ(file.ReadNextGroup(g), 0);
    EXPECT_EQ(file.ReadNextGroup(g), RUXEL_E_NO_GROUP);
}

// Announced counts of two billion or -1 would keep ReadBook looping for billions of passes if the
// reader did not report an end. The built texts open at most one card and one group, hence the
// bounds of 1.
TEST(ReadBook, HostileFilesEndTheirLoops) {
    const std::string garbage = ruxel::test::Garbage(512 * 1024, 99);
    const std::string cases[] = {
        garbage,
        "ANUM:2000000000\r\nGNUM:-1\r\n" + garbage,
        "ANUM:-1\r\nGNUM:-1\r\nBEGIN:VCARD\r\nBEGIN:GRP\r\n" + std::string(3 * 1024 * 1024, 'x'),
        "GNUM:5\r\n" + std::string(100000, '\n') + "BEGIN:GRP",
    };
    for (const std::string& text : cases) {
        const Book book = ReadBookText(text);
        EXPECT_LE(book.addresses.size(), 1u);
        EXPECT_LE(book.groups.size(), 1u);
        for (const GroupData& g : book.groups) EXPECT_LE(g.MemberCount, 50u);
    }
}

// ---- Round trip -----------------------------------------------------------

TEST(RoundTrip, BookKeepsEveryPublicField) {
    // The long values sit at lengths the file keeps whole, such as an e-mail address of 60 bytes,
    // so the record must come back identical.
    AddrData full = Record({{"Name", "Given Middle Family Jr."},
                            {"Honorific", "Dr."},
                            {"Company", "Company"},
                            {"Department", "Department"},
                            {"Title", "Title"},
                            {"Street", std::string(128, 's')},
                            {"City", "City"},
                            {"State", "State"},
                            {"PostalCode", std::string(16, '9')},
                            {"Country", "Country"},
                            {"WorkPhone", "1"},
                            {"HomePhone", "2"},
                            {"FaxNumber", std::string(40, '3')},
                            {"MobilePhone", "4"},
                            {"Email", std::string(60, 'e')},
                            {"DeviceAddress", "device@example.com"}},
                           3, 65535);
    // The second record carries the two values that do not survive, an e-mail address of 63 bytes
    // and send mode 0. The third has send mode 257, which would come back as 1 if it were squeezed
    // into one byte.
    const AddrData addresses[] = {full, Record({{"Email", std::string(63, 'm')}}, 0),
                                  Record({{"Name", "x"}}, 257)};
    // Member 2 appears twice on purpose: order and duplicates must be kept, not sorted or merged.
    GroupData wide = MakeGroup(std::string(64, 'w'), {2, 1, 0, 2});
    const GroupData groups[] = {wide, MakeGroup("g", {1})};

    TempDir dir;
    const std::string path = dir / "book";
    {
        CardFile file;
        ASSERT_EQ(file.OpenBookForWrite(path.c_str()), 0);
        ASSERT_EQ(file.WriteBook(3, 2, addresses, groups), 0);
        ASSERT_EQ(file.Close(), 0);
    }
#ifndef _WIN32
    EXPECT_EQ(ModeOf(path), 0660);
#endif
    CardFile file;
    ASSERT_EQ(file.OpenBookForRead(path.c_str(), 0), 0);
    const Book book = ReadBook(file);
    // ReadBook takes any non-zero status as the end of the records, so a read error has to be
    // asked for separately.
    EXPECT_EQ(file.ReadError(), 0);
    ASSERT_EQ(book.addresses.size(), 3u);
    EXPECT_EQ(Describe(book.addresses[0]), Describe(full));
    // The documented losses: an e-mail address of 63 bytes comes back cut
    // to 60 and marked, SendMode 0 comes back as 1.
    AddrData cut = Record({{"Email", std::string(60, 'm')}}, 1);
    // The record shortened on reading must say so; a comparison without this flag would fail.
    cut.TruncFlags = RUXEL_TRUNC_EMAIL;
    EXPECT_EQ(Describe(book.addresses[1]), Describe(cut));
    EXPECT_EQ(Describe(book.addresses[2]), Describe(addresses[2]));
    ASSERT_EQ(book.groups.size(), 2u);
    EXPECT_EQ(std::string(book.groups[0].Name), std::string(64, 'w'));
    EXPECT_EQ(MembersOf(book.groups[0]), (std::vector<uint32_t>{2, 1, 0, 2}));
    EXPECT_EQ(MembersOf(book.groups[1]), std::vector<uint32_t>{1});
}

// ---- Opens of the load and the save ---------------------------------------

TEST(OpenBookForRead, MissingFileIsCreatedEmpty) {
    // The file is created whatever the flags, even for a plain read. It has zero bytes, unlike a
    // saved empty book, which still has its containers and counts, and both counts read as 0.
    for (const uint32_t flags : {0u, 1u, 3u}) {
        TempDir dir;
        const std::string path = dir / "new.book";
        CardFile file;
        ASSERT_EQ(file.OpenBookForRead(path.c_str(), flags), 0);
        EXPECT_TRUE(file.HasOpenFile());
        EXPECT_EQ(file.ReadAddressCount(), 0);
        EXPECT_EQ(file.ReadGroupCount(), 0);
        EXPECT_EQ(file.Close(), 0);
        EXPECT_EQ(ReadBytes(path), "");
#ifndef _WIN32
        EXPECT_EQ(ModeOf(path), 0660);
#endif
    }
}

TEST(OpenBookForRead, FailuresReturnFileOpen) {
    TempDir dir;
    CardFile file;
    // Only the book itself is created when missing; a missing parent directory is an error.
    EXPECT_EQ(file.OpenBookForRead((dir / "no/dir/book").c_str(), 0), RUXEL_E_FILE_OPEN);
    EXPECT_EQ(ruxelGetLastError(), ruxel::test::kMissingPathError);
    // A path matching by wildcard exists, so nothing is created, and the
    // literal path then fails to open.
    WriteBytes(dir / "a.book", "");
    EXPECT_EQ(file.OpenBookForRead((dir / "*.book").c_str(), 0), RUXEL_E_FILE_OPEN);
    EXPECT_FALSE(Exists(dir / "*.book"));
    ruxelGetLastError();
}

#ifndef _WIN32
TEST(OpenBookForRead, WriteTestRefusesAReadOnlyFile) {
    TempDir dir;
#ifndef _WIN32
    // The directory is opened to everyone, so that the mode of the file is the only thing that can
    // refuse the child.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
#endif
    const std::string path = dir / "ro.book";
    WriteBytes(path, "ANUM:0\r\n");
#ifndef _WIN32
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
#endif
    // Root ignores permission bits, so the check needs an ordinary user, and dropping root in a
    // child leaves the test process its own rights. Failures inside the child are reported as
    // distinct exit codes, since the parent sees only that number: 99 means the rights could not
    // be dropped.
    const int result = RunInChild([&] {
        if (!ruxel::test::DropRoot()) return 99;
        CardFile file;
        if (file.OpenBookForRead(path.c_str(), 0) != 0) return 1;  // reading is fine
        if (file.OpenBookForRead(path.c_str(), 1) != RUXEL_E_FILE_OPEN) return 2;
        return ruxelGetLastError() == EACCES ? 0 : 3;
    });
    EXPECT_EQ(result, 0);
}
#endif

#ifndef _WIN32
// A save replaces the file through its directory, so the write test of load
// flag 1 refuses a writable file in a directory that takes no new file.
TEST(OpenBookForRead, WriteTestRefusesADirectoryThatTakesNoReplacement) {
    TempDir dir;
#ifndef _WIN32
    // Other users may enter the directory but not add files. With the file itself at 0666 below,
    // the directory is the only possible reason for the refusal.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
#endif
    const std::string sub = dir / "locked";
    ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
    const std::string path = sub + "/rw.book";
    WriteBytes(path, "ANUM:0\r\n");
#ifndef _WIN32
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
#endif
    const int result = RunInChild([&] {
        if (!ruxel::test::DropRoot()) return 99;
        CardFile file;
        if (file.OpenBookForRead(path.c_str(), 0) != 0) return 1;
        if (file.OpenBookForRead(path.c_str(), 1) != RUXEL_E_FILE_OPEN) return 2;
        if (ruxelGetLastError() != EACCES) return 3;
        // The save it protects would have failed the same way.
        AddrBook* book = nullptr;
        if (ruxelInitAddrBook(&book) != RUXEL_OK) return 4;
        // The status is kept in a variable so that the book is released before the result is
        // judged, on success and failure alike.
        const int32_t saved = ruxelSaveAddrBookEx(book, path.c_str(), 1);
        ruxelExitAddrBook(book);
        return saved == RUXEL_E_FILE_OPEN ? 0 : 5;
    });
    EXPECT_EQ(result, 0);
}
#endif

// Lines written by hand do not count as a whole book. Close then reports success, but drops what
// was written, keeps the old file and leaves no second file in the directory.
TEST(OpenBookForWrite, CloseWithoutAWholeBookKeepsTheFile) {
    TempDir dir;
    const std::string path = dir / "book";
    WriteBytes(path, "old book");
    CardFile file;
    ASSERT_EQ(file.OpenBookForWrite(path.c_str()), 0);
    file.WriteLine("BEGIN:GROUP\n");
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(ReadBytes(path), "old book");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"book"});
}

TEST(OpenBookForWrite, FailedWritesReturnFileWriteAndKeepTheOldBook) {
    using ruxel::platform::FileOp;
    FileHookScope hooks;
    TempDir dir;
    const std::string path = dir / "book";
    WriteBytes(path, "old book");
    // Enough addresses (about 1.4 MB) that the write buffer goes out while
    // the book is composed.
    std::vector<AddrData> many(8000, Record({{"Street", std::string(128, 's')}}, 1));
    {
        CardFile file;
        ASSERT_EQ(file.OpenBookForWrite(path.c_str()), 0);
        // Armed after the open, so the failure hits the first write of the book's content.
        // WriteBook reports it, and Close must report it again instead of putting a partial book
        // in place.
        ruxel::platform::FailNthFileOp(FileOp::Write, 1, ENOSPC);
        EXPECT_EQ(file.WriteBook(8000, 0, many.data(), nullptr), RUXEL_E_FILE_WRITE);
        EXPECT_EQ(ruxelGetLastError(), ENOSPC);
        EXPECT_EQ(file.Close(), RUXEL_E_FILE_WRITE);
        EXPECT_EQ(ruxelGetLastError(), ENOSPC);
    }
    EXPECT_EQ(ReadBytes(path), "old book");
    {
        // A failure at the commit shows in Close.
        CardFile file;
        ASSERT_EQ(file.OpenBookForWrite(path.c_str()), 0);
        ASSERT_EQ(file.WriteBook(3, 1, kAddresses, kGroups), 0);
        // This small book is composed without an error, and the sync fails only during Close. A
        // caller that ignored the result of Close would take the save for done.
        ruxel::platform::FailNthFileOp(FileOp::Sync, 1, EIO);
        EXPECT_EQ(file.Close(), RUXEL_E_FILE_WRITE);
        EXPECT_EQ(ruxelGetLastError(), EIO);
    }
    EXPECT_EQ(ReadBytes(path), "old book");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"book"});
}

TEST(Sharing, HeldForReadingRefusesWritersInTheSameProcess) {
    TempDir dir;
    const std::string path = dir / "book";
    WriteBytes(path, Fixture("example_book.txt"));
    CardFile held;
    ASSERT_EQ(held.OpenBookForRead(path.c_str(), 0), 0);  // as a load with flag 2
    CardFile other;
    EXPECT_EQ(other.OpenBookForRead(path.c_str(), 0), 0);  // readers share
    EXPECT_EQ(other.OpenBookForRead(path.c_str(), 1), RUXEL_E_FILE_OPEN);
    // The refused opens also end the read hold that "other" got from its first open; otherwise the
    // save by "held" further down would be refused in turn.
    EXPECT_EQ(other.OpenBookForWrite(path.c_str()), RUXEL_E_FILE_OPEN);
    EXPECT_EQ(ruxelGetLastError(), ruxel::test::kHeldFileError);
    EXPECT_EQ(ReadBytes(path), Fixture("example_book.txt"));
    // The holder's own save releases the hold first.
    EXPECT_EQ(held.Close(), 0);
    EXPECT_EQ(held.OpenBookForWrite(path.c_str()), 0);
    EXPECT_EQ(held.WriteBook(0, 0, nullptr, nullptr), 0);
    EXPECT_EQ(held.Close(), 0);
    EXPECT_EQ(ReadBytes(path), Fixture("empty_book.txt"));
}

#ifndef _WIN32
// A child process that opens a file in a mode and holds it until released.
class Holder {
 public:
    // Two pipes keep the processes in step without sleeping. The child sends its status through
    // ready_ once the file is open and, if asked for, the book is written; the parent waits for it
    // here, so the hold is in place when the constructor returns. The child then blocks on
    // release_ until Release sends a byte.
    Holder(const std::string& path, OpenMode mode, bool writeBook) {
        // If a pipe cannot be made, nothing is forked and openStatus_ stays -1, which the tests
        // catch by checking OpenStatus first.
        if (::pipe(ready_) != 0 || ::pipe(release_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            CardFile file;
            int32_t status = file.Open(path.c_str(), mode);
            if (writeBook && status == 0) status = file.WriteBook(3, 1, kAddresses, kGroups);
            (void)!::write(ready_[1], &status, sizeof status);
            char c;
            (void)!::read(release_[0], &c, 1);
            // For a writer this Close is the commit, so its result becomes the exit status. The
            // child leaves through _exit to skip the exit handlers and buffered output it
            // inherited from the test program.
            status = file.Close();
            ::_exit(status == 0 ? 0 : 1);
        }
        // A short read means the child ended before it could report, and counts as a failed open.
        if (pid_ > 0 && ::read(ready_[0], &openStatus_, sizeof openStatus_) != sizeof openStatus_) {
            openStatus_ = -1;
        }
    }
    // Frees the child also when a failed ASSERT leaves the test early. After an explicit Release
    // this does nothing, because pid_ is already -1.
    ~Holder() { Release(); }
    int32_t OpenStatus() const { return openStatus_; }
    // Lets the child close its file; returns its exit status.
    int Release() {
        if (pid_ <= 0) return -1;
        (void)!::write(release_[1], "x", 1);
        // Waiting for the exit, not just sending the byte, guarantees that the child has closed
        // the file before the test goes on.
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        for (int fd : {ready_[0], ready_[1], release_[0], release_[1]}) ::close(fd);
        // A child ended by a signal has no exit status and gives -1, the same as having no child.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

 private:
    int ready_[2] = {-1, -1};
    int release_[2] = {-1, -1};
    pid_t pid_ = -1;
    int32_t openStatus_ = -1;
};
#endif

#ifndef _WIN32
// A reader in another process blocks the save and the load with the write test, but not a plain
// load. Once the holder is gone the save can open the file.
TEST(Sharing, ProcessHoldingTheBookForReadingRefusesOurSave) {
    TempDir dir;
    const std::string path = dir / "book";
    WriteBytes(path, Fixture("example_book.txt"));
    Holder holder(path, OpenMode::ReadShared, false);
    ASSERT_EQ(holder.OpenStatus(), 0);
    CardFile file;
    EXPECT_EQ(file.OpenBookForWrite(path.c_str()), RUXEL_E_FILE_OPEN);
    EXPECT_EQ(ruxelGetLastError(), ruxel::test::kHeldFileError);
    EXPECT_EQ(file.OpenBookForRead(path.c_str(), 1), RUXEL_E_FILE_OPEN);
    EXPECT_EQ(file.OpenBookForRead(path.c_str(), 0), 0);
    EXPECT_EQ(ReadBook(file).addresses.size(), 3u);
    // Our own read hold has to go as well before the file can be opened for writing below.
    file.Close();
    EXPECT_EQ(ReadBytes(path), Fixture("example_book.txt"));
    EXPECT_EQ(holder.Release(), 0);
    EXPECT_EQ(file.OpenBookForWrite(path.c_str()), 0);
    ruxelGetLastError();
}
#endif

#ifndef _WIN32
// The child has written a whole book but not closed it, so the path must still show the old, empty
// book while loads are refused. Release lets the child commit, and the three addresses appear at
// once.
TEST(Sharing, ProcessSavingTheBookRefusesOurLoadUntilItIsDone) {
    TempDir dir;
    const std::string path = dir / "book";
    WriteBytes(path, Fixture("empty_book.txt"));
    Holder holder(path, OpenMode::CreateForWrite, true);
    ASSERT_EQ(holder.OpenStatus(), 0);
    CardFile file;
    EXPECT_EQ(file.OpenBookForRead(path.c_str(), 0), RUXEL_E_FILE_OPEN);
    EXPECT_EQ(ruxelGetLastError(), ruxel::test::kHeldFileError);
    EXPECT_EQ(ReadBytes(path), Fixture("empty_book.txt")) << "a half-written book is visible";
    EXPECT_EQ(holder.Release(), 0);
    EXPECT_EQ(ReadBytes(path), Fixture("example_book.txt"));
    // Load flag 1 adds the write test, so success here also shows that the finished save left no
    // hold on the file.
    ASSERT_EQ(file.OpenBookForRead(path.c_str(), 1), 0);
    EXPECT_EQ(ReadBook(file).addresses.size(), 3u);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"book"});
}
#endif

}  // namespace
