// The settings file: where it lives, how the select-dial list and the
// destinations are read and written, and what one save leaves in the file.
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "settings/settings_env.h"
#include "support/book_fixture.h"

namespace ruxel {
namespace {

using test::ReadBytes;
using test::TempWindir;
using test::WriteBytes;

// Tests here put bytes into the settings file of a private Windows directory and read them through
// SettingsFile, or record writes on one, call Save and compare the file's bytes. This helper reads
// the list in two calls, the count first and then the entries into an array of that size. The
// array starts out as {99, 99}, so an entry that ReadDialList fails to fill shows up in the
// comparison.
std::vector<SelectDialData> ReadList() {
    SettingsFile settings;
    std::vector<SelectDialData> entries(settings.CountDialList(), SelectDialData{99, 99});
    settings.ReadDialList(entries.data(), static_cast<uint32_t>(entries.size()));
    return entries;
}

TEST(SettingsPath, DefaultAndConfiguredPaths) {
    TempWindir windir;
    EXPECT_EQ(std::string(SettingsFile().Path()), windir.SettingsPath());
    // A bare file name is placed in the Windows directory, a name with a slash in it is taken as
    // it stands, even when relative, and an empty one brings the default back.
    struct Case {
        std::string configured;
        std::string resolved;
    } cases[] = {
        {"other.ini", windir.Path("other.ini")},
        {"/somewhere/else.ini", "/somewhere/else.ini"},
        {"relative/dir.ini", "relative/dir.ini"},
        {"", windir.SettingsPath()},
    };
    for (const Case& c : cases) {
        ruxelSetSettingFile(c.configured.c_str());
        EXPECT_EQ(std::string(SettingsFile().Path()), c.resolved) << c.configured;
    }
}

TEST(SettingsPath, ResolvedAfreshForEachSettingsFile) {
    TempWindir windir;
    ruxelSetSettingFile("first.ini");
    SettingsFile first;
    ruxelSetSettingFile("second.ini");
    // first was built before the second call and keeps its path, so the configured name is read
    // when a SettingsFile is constructed and not when Path is called.
    EXPECT_EQ(std::string(first.Path()), windir.Path("first.ini"));
    EXPECT_EQ(std::string(SettingsFile().Path()), windir.Path("second.ini"));
}

TEST(SettingsPath, APathThatDoesNotFitIsNotUsed) {
    TempWindir windir;
    // 250 bytes of Windows directory leave no room for "/ruxst04a.ini".
    const std::string longDir =
        windir.Dir() + "/" + std::string(250 - windir.Dir().size() - 1, 'd');
    // The directory is never created, as only the length matters: 250 bytes and the 13 of
    // "/ruxst04a.ini" make 263. windir saved the old WINDIR when it was built, so its destructor
    // still restores the right one.
    test::SetWindowsDirectory(longDir.c_str());
    SettingsFile settings;
    EXPECT_STREQ(settings.Path(), "");
    EXPECT_EQ(settings.CountDialList(), 0u);
    // Without a usable path the list reads as empty, and a write is accepted and fails only in
    // Save.
    settings.WriteMemberCount(1);
    EXPECT_EQ(settings.Save(), RUXEL_E_FILE_WRITE);
    EXPECT_EQ(ruxelGetLastError(), ruxel::platform::kNameTooLongError);
}

TEST(SettingsRead, DialListsAsStoredByAnyWriter) {
    TempWindir windir;
    // One number holds address and kind: from 268435456 up the kind is 2 and the rest is the
    // address, so 268435459 is address 3 of kind 2. "x" reads as 0, "7z" as 7, and "-1" wraps to
    // 0xFFFFFFFF, which less 0x10000000 leaves 0xEFFFFFFF. A trailing ";" adds an entry with
    // address 0, but an empty value has no entries at all.
    struct Case {
        const char* file;
        std::vector<SelectDialData> expected;
    } cases[] = {
        {"[DIALLIST]\r\nLIST=5;268435459\r\n", {{5, 1}, {3, 2}}},
        {"[DIALLIST]\r\nLIST=1;2;\r\n", {{1, 1}, {2, 1}, {0, 1}}},
        {"[DIALLIST]\r\nLIST=\r\n", {}},
        {"[DIALLIST]\r\nNum=3\r\n", {}},
        {"[OTHER]\r\nLIST=4\r\n", {}},
        {"[DIALLIST]\r\nLIST=x;-1; 7z\r\n", {{0, 1}, {0xEFFFFFFFu, 2}, {7, 1}}},
        // Another program's hand: other case, blanks, comments, quotes, LF.
        {"; destinations\n[ diallist ]\n  ; chosen last time\n  list = \"7;268435456\"  \n",
         {{7, 1}, {0, 2}}},
        {"[DialList]\rList='12'\r", {{12, 1}}},
    };
    for (const Case& c : cases) {
        WriteBytes(windir.SettingsPath(), c.file);
        EXPECT_EQ(ReadList(), c.expected) << c.file;
    }
}

TEST(SettingsRead, NoFileReadsAsAnEmptyList) {
    TempWindir windir;
    EXPECT_EQ(SettingsFile().CountDialList(), 0u);
    // A directory where the file should be cannot be read either.
    std::filesystem::create_directory(windir.SettingsPath());
    EXPECT_EQ(SettingsFile().CountDialList(), 0u);
    // Neither the missing file nor the directory in its place counts as an error for the caller of
    // a read.
    EXPECT_EQ(ruxelGetLastError(), 0);
}

TEST(SettingsRead, ReadDialListFillsMissingPiecesWithAddressZero) {
    TempWindir windir;
    WriteBytes(windir.SettingsPath(), "[DIALLIST]\r\nLIST=268435461\r\n");
    SelectDialData entries[3];
    // The pattern makes entries that the call leaves alone visible. The list holds one entry and
    // three are asked for, so the last two must be filled as well.
    std::memset(entries, 0x5A, sizeof entries);
    SettingsFile().ReadDialList(entries, 3);
    EXPECT_EQ(entries[0], (SelectDialData{5, 2}));
    EXPECT_EQ(entries[1], (SelectDialData{0, 1}));
    EXPECT_EQ(entries[2], (SelectDialData{0, 1}));
}

TEST(SettingsRead, OnlyTheFirst9999BytesOfTheListCount) {
    TempWindir windir;
    // 2000 entries of "1234" take exactly 9999 bytes: all are read, and an
    // entry after them is not.
    std::string list = "1234";
    for (int i = 1; i < 2000; ++i) list += ";1234";
    ASSERT_EQ(list.size(), 9999u);
    WriteBytes(windir.SettingsPath(), "[DIALLIST]\r\nLIST=" + list + ";5\r\n");
    std::vector<SelectDialData> entries = ReadList();
    ASSERT_EQ(entries.size(), 2000u);
    EXPECT_EQ(entries.back(), (SelectDialData{1234, 1}));

    // When the limit falls inside an entry, that entry is not read: its
    // first digits would name another destination.
    list = "7";
    // Each round adds 10 bytes to the first one, so 999 rounds end at byte 9991. The last entry
    // would be cut after "2684354", which leaves "7" and 999 full entries, 1000 in all.
    for (int i = 0; i < 1000; ++i) list += ";268435459";
    WriteBytes(windir.SettingsPath(), "[DIALLIST]\r\nLIST=" + list + "\r\n");
    entries = ReadList();
    ASSERT_EQ(entries.size(), 1000u);
    EXPECT_EQ(entries.front(), (SelectDialData{7, 1}));
    EXPECT_EQ(entries.back(), (SelectDialData{3, 2}));
}

TEST(SettingsRead, AValueIsCutToTheBufferWithoutSplittingACharacter) {
    TempWindir windir;
    // "a" and two Shift-JIS characters of two bytes each.
    WriteBytes(windir.SettingsPath(), "[S]\r\nK=a\x82\xA0\x82\xA0\r\n");
    platform::OverrideCodePage(platform::CodePage::ShiftJis);
    const SettingsFile settings;
    // The size counts a terminator, so 6 just holds the 5 bytes. Size 5 has room for 4, but the
    // fourth would be half a character, so 3 are returned; size 3 has room for 2 and gives "a" for
    // the same reason.
    EXPECT_EQ(settings.ReadValue("s", "k", 6), "a\x82\xA0\x82\xA0");
    EXPECT_EQ(settings.ReadValue("s", "k", 5), "a\x82\xA0");
    EXPECT_EQ(settings.ReadValue("s", "k", 3), "a");
    EXPECT_EQ(settings.ReadValue("s", "k", 1), "");
    EXPECT_EQ(settings.ReadValue("s", "missing", 100), "");
    // The override reaches beyond this test and has to be taken back. The checks above are EXPECT
    // and not ASSERT, so a failing one does not skip this line.
    platform::ClearCodePageOverride();
}

TEST(SettingsWrite, DialListLayout) {
    TempWindir windir;
    // {3, 2} is written as 268435456 + 3 and {0, 2} as 268435456 itself. Kind 9 gets no offset, so
    // {7, 9} is stored like {7, 1} and would read back as kind 1.
    const SelectDialData entries[] = {{5, 1}, {3, 2}, {0, 2}, {7, 9}};
    struct Case {
        uint32_t count;
        const char* file;
    } cases[] = {
        {2, "[DIALLIST]\r\nLIST=5;268435459\r\n"},
        {4, "[DIALLIST]\r\nLIST=5;268435459;268435456;7\r\n"},
        {1, "[DIALLIST]\r\nLIST=5\r\n"},
    };
    // The cases share one file, so each save must replace the list of the one before; the last
    // shortens four entries to one.
    for (const Case& c : cases) {
        SettingsFile settings;
        settings.WriteDialList(entries, c.count);
        EXPECT_EQ(settings.Save(), RUXEL_OK);
        EXPECT_EQ(ReadBytes(windir.SettingsPath()), c.file) << c.count;
    }
    // An empty list leaves no "DIALLIST" section, "Num" included.
    WriteBytes(windir.SettingsPath(), "[DIALLIST]\r\nLIST=1\r\nNum=4\r\n[1]\r\nNAME=A\r\n");
    SettingsFile settings;
    // A count of 0 removes the section instead of writing an empty LIST.
    settings.WriteDialList(entries, 0);
    EXPECT_EQ(settings.Save(), RUXEL_OK);
    EXPECT_EQ(ReadBytes(windir.SettingsPath()), "[1]\r\nNAME=A\r\n");
}

TEST(SettingsWrite, DestinationSectionsAndCount) {
    TempWindir windir;
    AddrData full = test::MakeAddress("Ada", "0123", "ada@example.org", RUXEL_SEND_EMAIL, "ndv-1");
    std::strcpy(full.Company, "Acme");
    std::strcpy(full.Department, "Sales");
    const AddrData bare = test::MakeAddress("Bob");
    SettingsFile settings;
    // Positions start at 0 and section names at 1, so position 0 becomes "[1]".
    settings.WriteMember(0, full);
    settings.WriteMember(1, bare);
    settings.WriteMemberCount(2);
    EXPECT_EQ(settings.Save(), RUXEL_OK);
    // New sections appear in the order they were first written, which puts DIALLIST last. Bob's
    // empty fields leave no keys, but SEND is written even for him.
    EXPECT_EQ(ReadBytes(windir.SettingsPath()),
              "[1]\r\nNAME=Ada\r\nFAX=0123\r\nCOMP=Acme\r\nDEPT=Sales\r\nNDV=ndv-1\r\n"
              "EMAIL=ada@example.org\r\nSEND=EMAIL\r\n"
              "[2]\r\nNAME=Bob\r\nSEND=FAX\r\n"
              "[DIALLIST]\r\nNum=2\r\n");
}

TEST(SettingsWrite, SendWordForEverySendMode) {
    TempWindir windir;
    // Of these modes only 2 and 3 have words of their own. The others are stored as FAX, so the
    // original number cannot be recovered from the file.
    const struct {
        uint16_t mode;
        const char* word;
    } cases[] = {{0, "FAX"}, {1, "FAX"},   {2, "EMAIL"},   {3, "NDV"},
                 {4, "FAX"}, {257, "FAX"}, {0xFFFF, "FAX"}};
    SettingsFile settings;
    uint32_t position = 0;
    for (const auto& c : cases) {
        settings.WriteMember(position++, test::MakeAddress("", "", "", c.mode));
    }
    EXPECT_EQ(settings.Save(), RUXEL_OK);
    std::string expected;
    // The count starts again at 1 because the expected text needs section names, which are one
    // above the positions used for writing.
    position = 1;
    for (const auto& c : cases) {
        expected += "[" + std::to_string(position++) + "]\r\nSEND=" + c.word + "\r\n";
    }
    EXPECT_EQ(ReadBytes(windir.SettingsPath()), expected);
}

TEST(SettingsWrite, ASecondSaveRewritesOnlyWhatItWrites) {
    TempWindir windir;
    WriteBytes(windir.SettingsPath(),
               "; kept\r\n[Sender]\r\nStation=Main\r\n"
               "[DIALLIST]\r\nLIST=1\r\nNum=5\r\n"
               "[1]\r\nNAME=Old\r\nEMAIL=old@example.org\r\nSEND=EMAIL\r\n"
               "[2]\r\nNAME=Two\r\n[3]\r\nNAME=Three\r\n[4]\r\nNAME=Four\r\n[5]\r\nNAME=Five\r\n");
    SettingsFile settings;
    // This address has no e-mail, and writing the empty field removes the old EMAIL line. NAME and
    // SEND are replaced where they stand.
    settings.WriteMember(0, test::MakeAddress("New", "555"));
    settings.WriteMember(1, test::MakeAddress("Second"));
    // Only Num changes in DIALLIST. LIST=1 stays because this save never writes the list.
    settings.WriteMemberCount(2);
    EXPECT_EQ(settings.Save(), RUXEL_OK);
    // The e-mail key of the first destination is gone, its new fax key
    // follows the keys already there,
    // sections 3 to 5 stay, and the other program's lines are untouched.
    EXPECT_EQ(ReadBytes(windir.SettingsPath()),
              "; kept\r\n[Sender]\r\nStation=Main\r\n"
              "[DIALLIST]\r\nLIST=1\r\nNum=2\r\n"
              "[1]\r\nNAME=New\r\nSEND=FAX\r\nFAX=555\r\n"
              "[2]\r\nNAME=Second\r\nSEND=FAX\r\n[3]\r\nNAME=Three\r\n[4]\r\nNAME=Four\r\n"
              "[5]\r\nNAME=Five\r\n");
}

TEST(SettingsWrite, NothingToWriteLeavesNoFile) {
    TempWindir windir;
    SettingsFile nothing;
    EXPECT_EQ(nothing.Save(), RUXEL_OK);
    // A removal has nothing to act on without a file, so Save succeeds and must not create an
    // empty one. The null pointer is paired with a count of 0.
    SettingsFile removalsOnly;
    removalsOnly.WriteDialList(nullptr, 0);
    EXPECT_EQ(removalsOnly.Save(), RUXEL_OK);
    EXPECT_FALSE(test::FileExists(windir.SettingsPath()));
}

TEST(SettingsWrite, AFileThatCannotBeWrittenIsReported) {
    TempWindir windir;
    // The "missing" directory does not exist and Save does not create it, so the file cannot be
    // opened for writing there.
    ruxelSetSettingFile((windir.Dir() + "/missing/ruxst04a.ini").c_str());
    SettingsFile settings;
    settings.WriteMemberCount(3);
    EXPECT_EQ(settings.Save(), RUXEL_E_FILE_WRITE);
    EXPECT_EQ(ruxelGetLastError(), test::kMissingPathError);
    // Reading the last error also resets it, so a second call gives 0. TempWindir uses this to
    // start each test without an old error.
    EXPECT_EQ(ruxelGetLastError(), 0);
}

TEST(SettingsWrite, LongValuesAreWrittenWhole) {
    TempWindir windir;
    std::vector<SelectDialData> entries(3000, SelectDialData{268435455, 1});
    SettingsFile settings;
    settings.WriteDialList(entries.data(), 3000);
    EXPECT_EQ(settings.Save(), RUXEL_OK);
    const std::string bytes = ReadBytes(windir.SettingsPath());
    // 268435455 is the largest address below the kind offset and has nine digits. With a separator
    // after every entry but the last, 3000 entries take 29999 bytes, so the 9999 bytes that limit
    // a read do not limit a write.
    EXPECT_EQ(bytes.size(), std::string("[DIALLIST]\r\nLIST=\r\n").size() + 3000 * 10 - 1);
}

TEST(SettingsWrite, APreparedSaveReachesTheFileOnlyWhenCommitted) {
    // Destroy calls neither Commit nor Abort and leaves the end of the save to the destructor,
    // which must then act like Abort.
    enum class End { Commit, Abort, Destroy };
    for (const End end : {End::Commit, End::Abort, End::Destroy}) {
        SCOPED_TRACE(static_cast<int>(end));
        // Each pass gets a new directory, since the checks below count its entries.
        TempWindir windir;
        const std::string before = "[DIALLIST]\r\nLIST=1\r\n";
        WriteBytes(windir.SettingsPath(), before);
        {
            // The inner block destroys settings before the final checks, which the Destroy case
            // depends on.
            SettingsFile settings;
            const SelectDialData entry{12, RUXEL_KIND_ADDRESS};
            settings.WriteDialList(&entry, 1);
            ASSERT_EQ(settings.Prepare(), RUXEL_OK);
            // Complete next to the file, but not in its place.
            EXPECT_EQ(std::filesystem::file_size(windir.SettingsPath()), before.size());
            if (test::kMandatorySharing) {
                // The save holds the file until it ends: nobody else may
                // read it meanwhile.
                EXPECT_EQ(ReadBytes(windir.SettingsPath()), "");
            } else {
                EXPECT_EQ(ReadBytes(windir.SettingsPath()), before);
            }
            // The two entries are the settings file and the prepared one waiting beside it.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(windir.Dir()),
                                    std::filesystem::directory_iterator()),
                      2);
            if (end == End::Commit) {
                EXPECT_EQ(settings.Commit(), RUXEL_OK);
            } else if (end == End::Abort) {
                settings.Abort();
            }
        }
        EXPECT_EQ(ReadBytes(windir.SettingsPath()),
                  end == End::Commit ? "[DIALLIST]\r\nLIST=12\r\n" : before);
        // Nothing is left next to the file.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(windir.Dir()),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

TEST(SettingsRead, TheListValueIsReadInOneOpen) {
    TempWindir windir;
    WriteBytes(windir.SettingsPath(), "[DIALLIST]\r\nLIST=4;268435461;6\r\n");
    SettingsFile settings;
    platform::ClearFileOpFailures();
    // The value is fetched once as text, and CountEntries and DecodeEntries then work on that
    // string alone. Count and entries therefore come from the same state of the file, even if it
    // changes in between.
    const std::string list = settings.ReadListValue();
    EXPECT_EQ(platform::FileOpCount(platform::FileOp::Open), 1u);
    // This is an ASSERT because the array below has room for exactly three entries.
    ASSERT_EQ(SettingsFile::CountEntries(list), 3u);
    SelectDialData entries[3];
    SettingsFile::DecodeEntries(list, entries, 3);
    const SelectDialData expected[] = {{4, 1}, {5, 2}, {6, 1}};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(entries[i], expected[i]) << i;
}

}  // namespace
}  // namespace ruxel
