// Loading and saving a book: what survives a round trip, what each save
// flag writes where, the hold of load flag 2, and the state a failure
// leaves.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "book/addr_book.h"
#include "common/text.h"
#include "settings/ini_document.h"
#include "settings/settings_env.h"
#include "support/book_fixture.h"

namespace ruxel::test {
namespace {

// An address with every public field set, distinct per n.
AddrData FullAddress(int n) {
    const std::string s = std::to_string(n);
    AddrData a;
    // Zeroed first so that padding and whatever follows the texts hold known bytes; ExpectSameBook
    // compares addresses with memcmp and would otherwise depend on stack contents.
    std::memset(&a, 0, sizeof a);
    StoreText(a.Name, "Given" + s + " Family" + s);
    StoreText(a.Honorific, "Dr.");
    StoreText(a.Company, "Company " + s);
    StoreText(a.Department, "Dept " + s);
    StoreText(a.Title, "Title " + s);
    StoreText(a.Street, s + " High Street");
    StoreText(a.City, "City " + s);
    StoreText(a.State, "State " + s);
    StoreText(a.PostalCode, "PC" + s);
    StoreText(a.Country, "Country " + s);
    StoreText(a.WorkPhone, "+1 555 010" + s);
    StoreText(a.HomePhone, "+1 555 020" + s);
    StoreText(a.FaxNumber, "+1 555 030" + s);
    StoreText(a.MobilePhone, "+1 555 040" + s);
    StoreText(a.Email, "person" + s + "@example.org");
    StoreText(a.DeviceAddress, "ndv" + s + "@fax.example.org");
    // Both numbers differ from zero for the indexes used here: n = 0, 1, 2 gives LongCall 1, 2, 3
    // and SendMode 1, 2, 3, so a field lost on the way through a file shows up.
    a.LongCall = static_cast<uint16_t>(n + 1);
    a.SendMode = static_cast<uint16_t>(1 + n % 3);
    return a;
}

// Reads the addresses back one by one through the public getter, in book order. Each element is
// zeroed before the call, so bytes the getter leaves alone compare equal. EXPECT is used because
// the ASSERT macros need a function that returns void.
std::vector<AddrData> Addresses(AddrBook* book) {
    std::vector<AddrData> out(static_cast<std::size_t>(AddrCount(book)));
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::memset(&out[i], 0, sizeof out[i]);
        EXPECT_EQ(ruxelGetAddrData(book, static_cast<uint32_t>(i), &out[i]), RUXEL_OK);
    }
    return out;
}

std::vector<GroupData> Groups(AddrBook* book) {
    std::vector<GroupData> out(static_cast<std::size_t>(GroupCount(book)));
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(ruxelGetGroupData(book, static_cast<uint32_t>(i), &out[i]), RUXEL_OK);
    }
    return out;
}

// Compares two books position by position, so a changed order counts as a difference. Of an
// address only the first RUXEL_ADDR_PUBLIC_SIZE bytes are compared; of a group, the whole struct.
// The select-dial and member lists are compared as well.
void ExpectSameBook(AddrBook* expected, AddrBook* actual) {
    const std::vector<AddrData> a = Addresses(expected);
    const std::vector<AddrData> b = Addresses(actual);
    // A fatal check, because the loop below indexes b with positions of a.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(std::memcmp(&a[i], &b[i], RUXEL_ADDR_PUBLIC_SIZE), 0) << "address " << i;
    }
    const std::vector<GroupData> ga = Groups(expected);
    const std::vector<GroupData> gb = Groups(actual);
    ASSERT_EQ(ga.size(), gb.size());
    for (std::size_t i = 0; i < ga.size(); ++i) {
        EXPECT_EQ(std::memcmp(&ga[i], &gb[i], sizeof(GroupData)), 0) << "group " << i;
    }
    EXPECT_EQ(SelectDial(expected), SelectDial(actual));
    EXPECT_EQ(Members(expected), Members(actual));
}

// Appends one entry. The ASSERT leaves only this helper: the calling test records the failure and
// runs on.
void AddSelect(AddrBook* book, uint32_t index, uint32_t kind) {
    const SelectDialData entry{index, kind};
    ASSERT_EQ(ruxelAddSelectDialData(book, &entry), RUXEL_OK);
}

// Three full addresses, two groups and a select-dial list of both kinds.
void FillBook(AddrBook* book) {
    // Addresses go in first, then groups, then the select-dial list, because groups refer to
    // addresses by index and the list refers to both.
    for (int i = 0; i < 3; ++i) {
        const AddrData a = FullAddress(i);
        ASSERT_EQ(ruxelAddAddrData(book, &a), RUXEL_OK);
    }
    // The members are deliberately not in ascending order, so a save or load that sorted them
    // would change the member list.
    const GroupData first = MakeGroup("First group", {2, 0});
    const GroupData second = MakeGroup("Second", {1});
    ASSERT_EQ(ruxelAddGroupData(book, &first), RUXEL_OK);
    ASSERT_EQ(ruxelAddGroupData(book, &second), RUXEL_OK);
    AddSelect(book, 1, RUXEL_KIND_ADDRESS);
    AddSelect(book, 0, RUXEL_KIND_GROUP);
    AddSelect(book, 1, RUXEL_KIND_GROUP);
}

// Parses the file afresh on every call, so a test sees what is on disk at that moment. An absent
// key gives "<missing>", which keeps it apart from a key with an empty value.
std::string SettingsValue(const TempWindir& windir, const char* section, const char* key) {
    return IniDocument::Parse(ReadBytes(windir.SettingsPath()), platform::CodePage::Utf8)
        .Get(section, key)
        .value_or("<missing>");
}

// Changes the first occurrence only. A missing text fails fatally, so an edit that matched nothing
// does not go unnoticed.
void ReplaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// ---- Round trips ---------------------------------------------------------

TEST(LoadSave, RoundTripKeepsEveryPublicFieldAndList) {
    TempWindir windir;
    const std::string path = windir.Path("book.txt");
    BookHandle saved;
    FillBook(saved);
    // Entry by entry: address 1 gives 1, the first group {2, 0} gives 2 and 0, and the second
    // group {1} adds nothing because 1 is already there.
    ASSERT_EQ(Members(saved), (std::vector<uint32_t>{1, 2, 0}));
    ASSERT_EQ(ruxelSaveAddrBookEx(saved, path.c_str(), 7), RUXEL_OK);

    // A new, empty book, so everything the comparison finds in it was read from the two files.
    BookHandle loaded;
    ASSERT_EQ(ruxelLoadAddrBook(loaded, path.c_str()), RUXEL_OK);
    ExpectSameBook(saved, loaded);
    // Saving the loaded book writes the same file again.
    const std::string first = ReadBytes(path);
    // This save has no flag 4, which does not matter here: only the book file is compared, byte
    // for byte.
    ASSERT_EQ(ruxelSaveAddrBook(loaded, path.c_str()), RUXEL_OK);
    EXPECT_EQ(ReadBytes(path), first);
}

TEST(LoadSave, SaveAddrBookSavesWithFlags3) {
    TempWindir windir;
    BookHandle book;
    FillBook(book);
    ASSERT_EQ(ruxelSaveAddrBook(book, windir.Path("a.txt").c_str()), RUXEL_OK);
    const std::string settingsA = ReadBytes(windir.SettingsPath());
    // The second save runs over the settings file the first one left, so the equal content checked
    // below also shows that writing the same list again adds nothing.
    ASSERT_EQ(ruxelSaveAddrBookEx(book, windir.Path("b.txt").c_str(), 3), RUXEL_OK);
    EXPECT_EQ(ReadBytes(windir.Path("a.txt")), ReadBytes(windir.Path("b.txt")));
    EXPECT_EQ(ReadBytes(windir.SettingsPath()), settingsA);
    // An address is written as its index and a group as its index plus 268435456. The entries
    // address 1, group 0 and group 1 therefore become 1, 268435456 and 268435457.
    EXPECT_EQ(settingsA, "[DIALLIST]\r\nLIST=1;268435456;268435457\r\n");
}

// ---- What each save writes to the settings file -----------------------------

// A settings file as another component and an earlier save left it.
const std::string kForeign = "; sender settings\r\n[Sender]\r\nStation=Main\r\n";
// Num=5 agrees with the five numbered sections below. A save with two members lowers it to 2 and
// so leaves sections 3 to 5 beyond the count.
const std::string kOldDialList = "[DIALLIST]\r\nLIST=9\r\nNum=5\r\n";
// Chosen so that one update meets every case: NAME and SEND exist and are replaced in place, EMAIL
// must go because Ada has none, and FAX is new and lands at the end.
const std::string kOldFirst = "[1]\r\nNAME=Old1\r\nEMAIL=old@example.org\r\nSEND=EMAIL\r\n";
// Has only NAME, so the other keys are appended, which makes the order in which the save writes
// them visible: FAX, EMAIL, SEND.
const std::string kOldSecond = "[2]\r\nNAME=Old2\r\n";
const std::string kOldRest = "[3]\r\nNAME=Old3\r\n[4]\r\nNAME=Old4\r\n[5]\r\nNAME=Old5\r\n";

// Ada (fax only) and Bob (fax and e-mail); select-dial list: Ada, then the
// group of both, so the member list is Ada, Bob.
void FillTwoDestinations(AddrBook* book) {
    const AddrData ada = MakeAddress("Ada", "0101", "", RUXEL_SEND_FAX);
    const AddrData bob = MakeAddress("Bob", "0202", "bob@example.org", RUXEL_SEND_EMAIL);
    ASSERT_EQ(ruxelAddAddrData(book, &ada), RUXEL_OK);
    ASSERT_EQ(ruxelAddAddrData(book, &bob), RUXEL_OK);
    const GroupData pair = MakeGroup("Pair", {0, 1});
    ASSERT_EQ(ruxelAddGroupData(book, &pair), RUXEL_OK);
    AddSelect(book, 0, RUXEL_KIND_ADDRESS);
    AddSelect(book, 0, RUXEL_KIND_GROUP);
    // Ada is reached twice, directly and through the group, but is listed once. The tests below
    // rely on this count of two when they expect Num=2.
    ASSERT_EQ(Members(book), (std::vector<uint32_t>{0, 1}));
}

TEST(LoadSaveSettings, ContentAfterEachKindOfSave) {
    // Key by key: an existing key keeps its place, a new one goes after the
    // last key of its section, an empty one is removed; the sections past
    // the new count stay.
    const std::string newFirst = "[1]\r\nNAME=Ada\r\nSEND=FAX\r\nFAX=0101\r\n";
    const std::string newSecond =
        "[2]\r\nNAME=Bob\r\nFAX=0202\r\nEMAIL=bob@example.org\r\nSEND=EMAIL\r\n";
    // Address 0 is written as 0 and group 0 as 268435456.
    const std::string list = "LIST=0;268435456\r\n";
    // In the table below, flag 2 drops the whole [DIALLIST] section and writes a new one at the
    // end of the file, which also loses Num. Flag 4 alone changes Num where it stands and keeps
    // LIST=9. With both, the new section gets LIST first and Num after it. Flag 1 makes no
    // difference to the settings in any pair, and flag 8 writes nothing yet still returns
    // RUXEL_OK.
    const std::string before = kForeign + kOldDialList + kOldFirst + kOldSecond + kOldRest;
    const struct {
        uint32_t flags;
        std::string expected;
    } cases[] = {
        {1, before},
        {8, before},
        {2, kForeign + kOldFirst + kOldSecond + kOldRest + "[DIALLIST]\r\n" + list},
        {3, kForeign + kOldFirst + kOldSecond + kOldRest + "[DIALLIST]\r\n" + list},
        {4, kForeign + "[DIALLIST]\r\nLIST=9\r\nNum=2\r\n" + newFirst + newSecond + kOldRest},
        {5, kForeign + "[DIALLIST]\r\nLIST=9\r\nNum=2\r\n" + newFirst + newSecond + kOldRest},
        {6, kForeign + newFirst + newSecond + kOldRest + "[DIALLIST]\r\n" + list + "Num=2\r\n"},
        {7, kForeign + newFirst + newSecond + kOldRest + "[DIALLIST]\r\n" + list + "Num=2\r\n"},
    };
    // Each case starts from its own directory, settings file and book, so no result depends on the
    // case before it.
    for (const auto& c : cases) {
        TempWindir windir;
        WriteBytes(windir.SettingsPath(), before);
        BookHandle book;
        FillTwoDestinations(book);
        EXPECT_EQ(ruxelSaveAddrBookEx(book, windir.Path("book.txt").c_str(), c.flags), RUXEL_OK);
        EXPECT_EQ(ReadBytes(windir.SettingsPath()), c.expected) << "flags " << c.flags;
        // The book file appears exactly when bit 1 is set; flag 8 does not create it.
        EXPECT_EQ(FileExists(windir.Path("book.txt")), (c.flags & 1) != 0) << c.flags;
    }
}

TEST(LoadSaveSettings, CountGoesWithFlags3AndComesBackWithFlag4) {
    TempWindir windir;
    const std::string path = windir.Path("book.txt");
    BookHandle book;
    FillTwoDestinations(book);
    ASSERT_EQ(ruxelSaveAddrBookEx(book, path.c_str(), 7), RUXEL_OK);
    EXPECT_EQ(SettingsValue(windir, "DIALLIST", "Num"), "2");
    // Saves with flags 3, which rewrites [DIALLIST] with LIST alone. The numbered sections are not
    // touched, so section 2 is still there without a count that covers it.
    ASSERT_EQ(ruxelSaveAddrBook(book, path.c_str()), RUXEL_OK);
    EXPECT_EQ(SettingsValue(windir, "DIALLIST", "Num"), "<missing>");
    EXPECT_EQ(SettingsValue(windir, "2", "NAME"), "Bob");
    // Flag 4 puts the count back beside the list and leaves LIST as the previous save wrote it.
    ASSERT_EQ(ruxelSaveAddrBookEx(book, path.c_str(), 4), RUXEL_OK);
    EXPECT_EQ(SettingsValue(windir, "DIALLIST", "Num"), "2");
    EXPECT_EQ(SettingsValue(windir, "DIALLIST", "LIST"), "0;268435456");
}

TEST(LoadSaveSettings, TheMemberListIsWrittenAsItStands) {
    TempWindir windir;
    const std::string path = windir.Path("book.txt");
    BookHandle book;
    FillTwoDestinations(book);
    // Deleting a select-dial entry does not rebuild the member list.
    ASSERT_EQ(ruxelDeleteSelectDialData(book, 1), RUXEL_OK);
    // Entry 1 was the group, the only way to Bob, yet he is still a member. The flag 4 save below
    // therefore writes two destinations.
    ASSERT_EQ(MemberCount(book), 2);
    ASSERT_EQ(ruxelSaveAddrBookEx(book, path.c_str(), 4), RUXEL_OK);
    EXPECT_EQ(SettingsValue(windir, "DIALLIST", "Num"), "2");
    EXPECT_EQ(SettingsValue(windir, "2", "NAME"), "Bob");
    // Flag 1 reconciles before the settings steps, which then write the
    // rebuilt list.
    ASSERT_EQ(ruxelSaveAddrBookEx(book, path.c_str(), 5), RUXEL_OK);
    // Only the entry for Ada is left, so the rebuilt list has one member.
    EXPECT_EQ(SettingsValue(windir, "DIALLIST", "Num"), "1");
}

TEST(LoadSaveSettings, FlagFourAloneLeavesTheBookFileAlone) {
    TempWindir windir;
    const std::string path = windir.Path("book.txt");
    BookHandle book;
    FillTwoDestinations(book);
    ASSERT_EQ(ruxelSaveAddrBookEx(book, path.c_str(), 4), RUXEL_OK);
    EXPECT_FALSE(FileExists(path));
    // Text that no save would produce: if flags 6 ran the book step, this content would be
    // replaced.
    WriteBytes(path, "not a book\r\n");
    ASSERT_EQ(ruxelSaveAddrBookEx(book, path.c_str(), 6), RUXEL_OK);
    EXPECT_EQ(ReadBytes(path), "not a book\r\n");
    EXPECT_EQ(SettingsValue(windir, "1", "NAME"), "Ada");
}

// ---- A settings file that cannot be written -------------------------------

TEST(LoadSaveSettings, UnwritableSettingsFailTheSaveButTheBookIsSaved) {
    TempWindir windir;
    const std::string path = windir.Path("book.txt");
    BookHandle book;
    FillBook(book);
    // The directory does not exist, so the settings file can be neither opened nor created there.
    ruxelSetSettingFile((windir.Dir() + "/no such dir/ruxst04a.ini").c_str());
    // The settings step reports RUXEL_E_FILE_WRITE even though it is the path that is missing. A
    // book file with a missing path gives RUXEL_E_FILE_OPEN instead, so the status tells a caller
    // which of the two files failed.
    EXPECT_EQ(ruxelSaveAddrBookEx(book, path.c_str(), 7), RUXEL_E_FILE_WRITE);
    EXPECT_EQ(ruxelGetLastError(), ruxel::test::kMissingPathError);
    EXPECT_EQ(ruxelSaveAddrBook(book, path.c_str()), RUXEL_E_FILE_WRITE);
    EXPECT_EQ(ruxelSaveAddrBookEx(book, path.c_str(), 4), RUXEL_E_FILE_WRITE);
    // Without a settings step the save does not touch the settings file.
    EXPECT_EQ(ruxelSaveAddrBookEx(book, path.c_str(), 1), RUXEL_OK);

    ruxelSetSettingFile("");
    BookHandle loaded;
    ASSERT_EQ(ruxelLoadAddrBook(loaded, path.c_str()), RUXEL_OK);
    // The saves above reported failure, but the book step had already run, so the addresses and
    // groups are all in the file.
    EXPECT_EQ(Addresses(loaded).size(), 3u);
    EXPECT_EQ(GroupCount(loaded), 2);
    // The select-dial list was never saved.
    EXPECT_EQ(SelectDialCount(loaded), 0);
}

TEST(LoadSaveSettings, AFullDiskFailsOnlyTheFileItHits) {
    // A save with flags 7 puts the book file in place first, then the
    // settings file; each replacement ends in one rename. A failing book
    // rename leaves both files as they were; only the last rename, of the
    // settings file, can fail after the book file is in place.
    for (uint64_t failing : {1u, 2u}) {
        TempWindir windir;
        const std::string path = windir.Path("book.txt");
        // An empty file loads as an empty book, so the address count tells the versions apart at
        // the end: 0 for the old file, 3 for the new one.
        WriteBytes(path, "");
        BookHandle book;
        FillBook(book);
        // Armed after the set-up, immediately before the save, so that the count starts with the
        // renames of the save itself.
        platform::FailNthFileOp(platform::FileOp::Rename, failing, ENOSPC);
        EXPECT_EQ(ruxelSaveAddrBookEx(book, path.c_str(), 7), RUXEL_E_FILE_WRITE) << failing;
        // Cleared before the load below, so that nothing armed here reaches it.
        platform::ClearFileOpFailures();
        EXPECT_EQ(ruxelGetLastError(), ENOSPC);
        const bool bookSaved = failing != 1;
        // Absent in both rounds, for different reasons. With 1 the save stops before the settings
        // step; had it gone on, the settings rename would have been the second one and succeeded.
        // With 2 that rename itself fails, and there was no earlier file.
        EXPECT_FALSE(FileExists(windir.SettingsPath())) << failing;
        // The book file is either the new one or still the old, empty one.
        BookHandle loaded;
        ASSERT_EQ(ruxelLoadAddrBook(loaded, path.c_str()), RUXEL_OK);
        EXPECT_EQ(AddrCount(loaded), bookSaved ? 3 : 0) << failing;
    }
}

TEST(LoadSave, ABookFileThatCannotBeOpenedStopsTheSaveFirst) {
    TempWindir windir;
    BookHandle book;
    FillTwoDestinations(book);
    EXPECT_EQ(ruxelSaveAddrBookEx(book, windir.Path("missing/book.txt").c_str(), 7),
              RUXEL_E_FILE_OPEN);
    EXPECT_EQ(ruxelGetLastError(), ruxel::test::kMissingPathError);
    // The settings step comes after the book step, so an absent settings file shows that the save
    // ended at the failed open.
    EXPECT_FALSE(FileExists(windir.SettingsPath()));
}

TEST(LoadSave, AReadOnlyBookWritesNothing) {
    TempWindir windir;
    const std::string path = windir.Path("book.txt");
    BookHandle book;
    FillTwoDestinations(book);
    book.get()->SetOrigin(1);
    // The two exports refuse with different codes, and they do so before any file is created, as
    // the two checks below show.
    EXPECT_EQ(ruxelSaveAddrBook(book, path.c_str()), RUXEL_E_READ_ONLY_SAVE_ADDR_BOOK);
    EXPECT_EQ(ruxelSaveAddrBookEx(book, path.c_str(), 7), RUXEL_E_READ_ONLY_SAVE_ADDR_BOOK_EX);
    EXPECT_FALSE(FileExists(path));
    EXPECT_FALSE(FileExists(windir.SettingsPath()));
    // A load makes it an own book again.
    EXPECT_EQ(ruxelLoadAddrBook(book, path.c_str()), RUXEL_OK);
    // The load found no file, created it and left the book empty, so this save writes an empty
    // book.
    EXPECT_EQ(ruxelSaveAddrBook(book, path.c_str()), RUXEL_OK);
}

// ---- Loading ----------------------------------------------------------------

TEST(Load, AMissingFileIsCreatedEmpty) {
    // Both load flags, alone, together and absent. Every round has a new directory, so the file is
    // missing each time.
    for (uint32_t flags : {0u, 1u, 2u, 3u}) {
        TempWindir windir;
        const std::string path = windir.Path("new.txt");
        BookHandle book;
        // Filled first, so the zero counts below show that the load replaced the content and did
        // not merely find an empty book.
        FillBook(book);
        EXPECT_EQ(ruxelLoadAddrBookEx(book, path.c_str(), flags), RUXEL_OK) << flags;
        EXPECT_TRUE(FileExists(path));
        EXPECT_EQ(AddrCount(book), 0);
        EXPECT_EQ(GroupCount(book), 0);
        EXPECT_EQ(SelectDialCount(book), 0);
        EXPECT_EQ(MemberCount(book), 0);
    }
}

TEST(Load, DeclaredCountsBoundWhatIsRead) {
    TempWindir windir;
    const std::string path = windir.Path("book.txt");
    BookHandle saved;
    FillBook(saved);
    // Flag 1 only: no select-dial list is saved, and the cases depend on the book file alone.
    ASSERT_EQ(ruxelSaveAddrBookEx(saved, path.c_str(), 1), RUXEL_OK);
    const std::string file = ReadBytes(path);
    const struct {
        const char* from;
        const char* to;
        int32_t addresses;
        int32_t groups;
    } cases[] = {
        {"ANUM:3", "ANUM:5", 3, 2},  // more declared than held: what is held
        {"ANUM:3", "ANUM:2", 2, 2},  // records after the count are ignored
        {"ANUM:3", "ANUM:0", 0, 0},  // no addresses: the groups lose every member
        {"GNUM:2", "GNUM:1", 3, 1}, {"GNUM:2", "GNUM:7", 3, 2},
    };
    for (const auto& c : cases) {
        std::string edited = file;
        // Only the declared count changes; the records stay. With ANUM:2 address 2 is gone, but
        // the first group {2, 0} still has address 0 and the second {1} has address 1, so both
        // groups remain. With ANUM:0 neither has a member left and both are dropped.
        ReplaceOnce(edited, c.from, c.to);
        WriteBytes(path, edited);
        BookHandle book;
        EXPECT_EQ(ruxelLoadAddrBook(book, path.c_str()), RUXEL_OK) << c.to;
        EXPECT_EQ(AddrCount(book), c.addresses) << c.to;
        EXPECT_EQ(GroupCount(book), c.groups) << c.to;
    }
}

TEST(Load, TheSavedSelectDialListMeetsTheLoadedBook) {
    TempWindir windir;
    const std::string path = windir.Path("book.txt");
    BookHandle saved;
    FillBook(saved);
    // Saved without the list, so the settings file written next is the only source of select-dial
    // entries.
    ASSERT_EQ(ruxelSaveAddrBookEx(saved, path.c_str(), 1), RUXEL_OK);
    // Address 3 and group 2 do not exist; address 2 is whatever stands there.
    WriteBytes(windir.SettingsPath(), "[DIALLIST]\r\nLIST=3;2;268435458;268435456;2\r\nNum=9\r\n");
    BookHandle book;
    ASSERT_EQ(ruxelLoadAddrBook(book, path.c_str()), RUXEL_OK);
    // Of 3;2;268435458;268435456;2 the first and third entries are dropped, as the book has
    // addresses 0 to 2 and groups 0 and 1. The rest keep their order, and the repeated address 2
    // stays twice.
    EXPECT_EQ(SelectDial(book), (std::vector<SelectDialData>{{2, 1}, {0, 2}, {2, 1}}));
    // Rebuilt from the entries that were kept: address 2, then group 0 with {2, 0}, which adds
    // only 0. The Num=9 in the file has no influence.
    EXPECT_EQ(Members(book), (std::vector<uint32_t>{2, 0}));
}

TEST(Load, AFileThatCannotBeOpenedLeavesTheBookEmpty) {
    TempWindir windir;
    std::filesystem::create_directory(windir.Path("dir"));
    // A valid list for a filled book, so the empty select-dial list below comes from the failed
    // load and not from missing settings.
    WriteBytes(windir.SettingsPath(), "[DIALLIST]\r\nLIST=0\r\n");
    const struct {
        std::string path;
        int32_t error;
    } cases[] = {{windir.Path("missing/book.txt"), ruxel::test::kMissingPathError},
                 {windir.Path("dir"), ruxel::test::kDirectoryError}};
    for (const auto& c : cases) {
        BookHandle book;
        FillBook(book);
        EXPECT_EQ(ruxelLoadAddrBook(book, c.path.c_str()), RUXEL_E_FILE_OPEN) << c.path;
        EXPECT_EQ(ruxelGetLastError(), c.error) << c.path;
        EXPECT_EQ(AddrCount(book), 0);
        EXPECT_EQ(GroupCount(book), 0);
        EXPECT_EQ(SelectDialCount(book), 0);
        EXPECT_EQ(MemberCount(book), 0);
    }
}

TEST(Load, NoMemoryAtAnyStepLeavesTheBookEmpty) {
    TempWindir windir;
    const std::string path = windir.Path("book.txt");
    BookHandle saved;
    FillBook(saved);
    // Flags 3 also saves the select-dial list, so the load has to allocate an array for it too.
    ASSERT_EQ(ruxelSaveAddrBookEx(saved, path.c_str(), 3), RUXEL_OK);
    std::set<int32_t> seen;
    // Twelve goes beyond the allocations of one load, so the last rounds succeed. The check on
    // seen after the loop needs such a round, because RUXEL_OK is part of the expected set.
    for (uint64_t n = 1; n <= 12; ++n) {
        BookHandle book;
        FillTwoDestinations(book);
        // Armed only after the book is filled, so the count starts at the load; 0 disarms it again
        // straight after the call.
        platform::FailNthAllocation(n);
        const int32_t status = ruxelLoadAddrBook(book, path.c_str());
        platform::FailNthAllocation(0);
        seen.insert(status);
        if (status == RUXEL_OK) {
            ExpectSameBook(saved, book);
        } else {
            EXPECT_EQ(AddrCount(book), 0) << n;
            EXPECT_EQ(GroupCount(book), 0) << n;
            EXPECT_EQ(SelectDialCount(book), 0) << n;
            EXPECT_EQ(MemberCount(book), 0) << n;
        }
        // Whatever happened, the load closed the file.
        EXPECT_EQ(ruxelSaveAddrBookEx(book, path.c_str(), 1), RUXEL_OK) << n;
        // The save above may have replaced the file with an empty book, so the full one is put
        // back for the next round. Flag 1 leaves the saved select-dial list as it is.
        ASSERT_EQ(ruxelSaveAddrBookEx(saved, path.c_str(), 1), RUXEL_OK);
    }
    // Every array of the load ran out once: the saved select-dial list, the
    // addresses, the groups, and the member list's two arrays.
    EXPECT_EQ(seen, (std::set<int32_t>{RUXEL_OK, RUXEL_E_ALLOC_ADDRESSES, RUXEL_E_ALLOC_GROUPS,
                                       RUXEL_E_ALLOC_MEMBER_MARKS, RUXEL_E_ALLOC_MEMBER_LIST,
                                       RUXEL_E_ALLOC_SELECT_DIAL}));
}

TEST(Load, AFailedReadFailsTheLoad) {
    TempWindir windir;
    const std::string path = windir.Path("book.txt");
    BookHandle saved;
    FillBook(saved);
    ASSERT_EQ(ruxelSaveAddrBookEx(saved, path.c_str(), 1), RUXEL_OK);
    int failures = 0;
    for (uint64_t n = 1; n <= 8; ++n) {
        BookHandle book;
        platform::FailNthFileOp(platform::FileOp::Read, n, EIO);
        const int32_t status = ruxelLoadAddrBook(book, path.c_str());
        platform::ClearFileOpFailures();
        if (status == RUXEL_OK) {
            // Once n is past the last read of the load nothing fails. Asking for all three
            // addresses makes sure that a read error is not taken for the end of the file and
            // passed off as a complete load.
            EXPECT_EQ(AddrCount(book), 3) << n;
            continue;
        }
        // A book read only in part would lose the rest at its next save.
        ++failures;
        EXPECT_EQ(status, RUXEL_E_FILE_OPEN) << n;
        EXPECT_EQ(ruxelGetLastError(), EIO) << n;
        EXPECT_EQ(AddrCount(book), 0) << n;
        EXPECT_EQ(GroupCount(book), 0) << n;
    }
    // Guards the test itself: if the armed failure were not reached, every round would take the
    // success branch and prove nothing.
    EXPECT_GT(failures, 0);
}

TEST(Load, ALoadMakesTheBookAnOwnBook) {
    TempWindir windir;
    BookHandle book;
    book.get()->SetOrigin(1);
    ASSERT_EQ(ruxelLoadAddrBook(book, windir.Path("book.txt").c_str()), RUXEL_OK);
    EXPECT_EQ(book.get()->Origin, 0);
    const AddrData a = MakeAddress("Ada");
    // Goes beyond the field: the book also accepts changes again through the public call.
    EXPECT_EQ(ruxelAddAddrData(book, &a), RUXEL_OK);
}

// ---- The hold of load flag 2 ---------------------------------------------

TEST(Hold, ASecondBookCannotWriteAHeldFile) {
    TempWindir windir;
    const std::string path = windir.Path("book.txt");
    BookHandle holder;
    FillBook(holder);
    ASSERT_EQ(ruxelSaveAddrBook(holder, path.c_str()), RUXEL_OK);
    // With flag 2 the file stays held after the load returns, until this book saves, loads again
    // or ends.
    ASSERT_EQ(ruxelLoadAddrBookEx(holder, path.c_str(), 2), RUXEL_OK);

    // Both books live in the same process, so the hold has to work between two opens of one
    // process and not only between processes.
    BookHandle other;
    EXPECT_EQ(ruxelSaveAddrBook(other, path.c_str()), RUXEL_E_FILE_OPEN);
    // Flag 1 makes the load check that the file can be written, which is why it fails here while
    // the plain load below succeeds.
    EXPECT_EQ(ruxelLoadAddrBookEx(other, path.c_str(), 1), RUXEL_E_FILE_OPEN);
    // Reading is still allowed.
    EXPECT_EQ(ruxelLoadAddrBook(other, path.c_str()), RUXEL_OK);
    EXPECT_EQ(AddrCount(other), 3);

    // The holder's own save releases the hold first.
    EXPECT_EQ(ruxelSaveAddrBook(holder, path.c_str()), RUXEL_OK);
    // The save of the holder did not take the hold again, so the file is free for others.
    EXPECT_EQ(ruxelSaveAddrBook(other, path.c_str()), RUXEL_OK);
}

TEST(Hold, ALoadOrTheBooksEndReleasesTheHold) {
    TempWindir windir;
    const std::string path = windir.Path("book.txt");
    // Declared outside the block so that it outlives the holder and can try the file once more
    // after the holder is gone.
    BookHandle other;
    {
        BookHandle holder;
        ASSERT_EQ(ruxelLoadAddrBookEx(holder, path.c_str(), 2), RUXEL_OK);
        // Loading the same path again closes the held file first.
        ASSERT_EQ(ruxelLoadAddrBookEx(holder, path.c_str(), 3), RUXEL_OK);
        // Flags 3 includes the hold, so the file is still held after the second load.
        EXPECT_EQ(ruxelSaveAddrBook(other, path.c_str()), RUXEL_E_FILE_OPEN);
        // Without flag 2 the load gives up the earlier hold and takes no new one.
        ASSERT_EQ(ruxelLoadAddrBookEx(holder, path.c_str(), 0), RUXEL_OK);
        EXPECT_EQ(ruxelSaveAddrBook(other, path.c_str()), RUXEL_OK);
        // Held once more, so that at the end of the block only the destruction of the book can
        // release it.
        ASSERT_EQ(ruxelLoadAddrBookEx(holder, path.c_str(), 2), RUXEL_OK);
        EXPECT_EQ(ruxelSaveAddrBook(other, path.c_str()), RUXEL_E_FILE_OPEN);
    }
    EXPECT_EQ(ruxelSaveAddrBook(other, path.c_str()), RUXEL_OK);
}

TEST(Hold, AFailedLoadHoldsNothing) {
    TempWindir windir;
    const std::string path = windir.Path("book.txt");
    BookHandle holder;
    FillBook(holder);
    ASSERT_EQ(ruxelSaveAddrBook(holder, path.c_str()), RUXEL_OK);
    // The list saved above makes the select-dial array the first allocation and the addresses the
    // second. The status checked next would show if that order changed.
    platform::FailNthAllocation(2);  // the addresses of the load
    EXPECT_EQ(ruxelLoadAddrBookEx(holder, path.c_str(), 2), RUXEL_E_ALLOC_ADDRESSES);
    platform::FailNthAllocation(0);
    BookHandle other;
    // The failed load had asked for the hold, so a file left open by it would block this save.
    EXPECT_EQ(ruxelSaveAddrBook(other, path.c_str()), RUXEL_OK);
}

#ifndef _WIN32
TEST(Hold, ASecondProcessCannotWriteAHeldFile) {
    TempWindir windir;
    const std::string path = windir.Path("book.txt");
    {
        // This book ends before the fork, so the child does not inherit a copy of it.
        BookHandle book;
        FillBook(book);
        ASSERT_EQ(ruxelSaveAddrBook(book, path.c_str()), RUXEL_OK);
    }
    // Two one-way signals: the child reports through held that it has loaded the file, and the
    // parent tells it through release to let go. No step depends on timing.
    int held[2];
    int release[2];
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child uses the plain exports and ends the book itself, because _exit runs no
        // destructors. It reports through a byte, since a test failure recorded in the child would
        // not reach the parent.
        AddrBook* book = nullptr;
        char byte = ruxelInitAddrBook(&book) == RUXEL_OK &&
                            ruxelLoadAddrBookEx(book, path.c_str(), 2) == RUXEL_OK
                        ? 'y'
                        : 'n';
        (void)!write(held[1], &byte, 1);
        (void)!read(release[0], &byte, 1);
        ruxelExitAddrBook(book);
        // Leaves without the exit handlers and buffered output copied from the parent.
        _exit(0);
    }
    char byte = 0;
    // Blocks until the child has answered, so the hold is in place before the checks below.
    ASSERT_EQ(read(held[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
    {
        BookHandle other;
        EXPECT_EQ(ruxelSaveAddrBook(other, path.c_str()), RUXEL_E_FILE_OPEN);
        EXPECT_EQ(ruxelLoadAddrBookEx(other, path.c_str(), 1), RUXEL_E_FILE_OPEN);
        EXPECT_EQ(ruxelLoadAddrBook(other, path.c_str()), RUXEL_OK);
        EXPECT_EQ(AddrCount(other), 3);
    }
    // Must come before waitpid: the child is waiting in read, and the parent would otherwise wait
    // for it forever.
    ASSERT_EQ(write(release[1], "x", 1), 1);
    int status = 0;
    // Once the child has been waited for, its hold is certainly gone, and the last two calls can
    // expect success.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    BookHandle other;
    EXPECT_EQ(ruxelLoadAddrBookEx(other, path.c_str(), 1), RUXEL_OK);
    EXPECT_EQ(ruxelSaveAddrBook(other, path.c_str()), RUXEL_OK);
    for (int fd : {held[0], held[1], release[0], release[1]}) close(fd);
}
#endif

}  // namespace
}  // namespace ruxel::test
