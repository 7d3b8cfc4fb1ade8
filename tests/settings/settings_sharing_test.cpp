// The settings file is shared with the other components of the application:
// a reader that nobody here wrote must read what we write, and savers in
// different processes must not lose each other's changes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "settings/settings_env.h"
#include "settings/settings_file.h"
#include "support/book_fixture.h"

namespace ruxel {
namespace {

using test::TempWindir;

// Runs a command and returns what it printed.
std::string Capture(const std::string& command) {
    // A pipe that cannot be opened gives an empty string, so the caller's comparison fails with a
    // readable difference.
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // pclose returns the command's wait status, which is nonzero when python3 is not found or the
    // script raises. The check does not stop the test, so whatever was printed is still returned
    // and compared.
    EXPECT_EQ(pclose(pipe), 0) << command;
    return out;
}

TEST(SettingsSharing, PythonConfigParserReadsWhatWeWrite) {
    TempWindir windir;
    // A section already in the file, with a comment line and blanks around its equals sign. It has
    // to come through the save and be printed first.
    test::WriteBytes(windir.SettingsPath(),
                     "; the sender's own settings\r\n[Sender]\r\nStation = Main\r\n");
    // The percent sign would start an interpolation in Python's ConfigParser; RawConfigParser
    // returns it as it stands.
    AddrData first = test::MakeAddress("Zo\xc3\xab 100% Example", "+44 20 7946 0001",
                                       "zoe@example.org", RUXEL_SEND_EMAIL);
    std::strcpy(first.Company, "Semi;colon & Co");
    // The empty fax number and e-mail must leave no lines behind: section 2 is expected to hold
    // just NAME, NDV and SEND.
    const AddrData second = test::MakeAddress("Bob", "", "", RUXEL_SEND_DEVICE, "ndv:bob");
    // A list entry of kind 1 is written as its bare index, one of kind 2 with 0x10000000 added. So
    // {3, 2} becomes 268435456 + 3 = 268435459, and the list reads 5;268435459.
    const SelectDialData entries[] = {{5, 1}, {3, 2}};
    {
        SettingsFile settings;
        settings.WriteDialList(entries, 2);
        // Member indexes start at 0 but section names at 1, so this member lands in [1] and the
        // next in [2].
        settings.WriteMember(0, first);
        settings.WriteMember(1, second);
        settings.WriteMemberCount(2);
        ASSERT_EQ(settings.Save(), RUXEL_OK);
    }
    // strict=True also rejects a file with a repeated section or key.
    const std::string script =
        "import configparser, sys\n"
        "p = configparser.RawConfigParser(strict=True)\n"
        "p.optionxform = str\n"
        "with open(sys.argv[1], encoding='utf-8', newline=None) as f:\n"
        "    p.read_file(f)\n"
        "for s in p.sections():\n"
        "    for k, v in p.items(s):\n"
        "        print(s + '|' + k + '|' + v)\n";
    test::WriteBytes(windir.Path("read_ini.py"), script);
    const std::string printed =
        Capture("python3 '" + windir.Path("read_ini.py") + "' '" + windir.SettingsPath() + "'");
    // Comparing the whole output also pins the order of sections and keys and catches extra ones.
    // Setting optionxform to str keeps the case of the keys, which configparser would otherwise
    // lower.
    EXPECT_EQ(printed,
              "Sender|Station|Main\n"
              "DIALLIST|LIST|5;268435459\n"
              "DIALLIST|Num|2\n"
              "1|NAME|Zo\xc3\xab 100% Example\n"
              "1|FAX|+44 20 7946 0001\n"
              "1|COMP|Semi;colon & Co\n"
              "1|EMAIL|zoe@example.org\n"
              "1|SEND|EMAIL\n"
              "2|NAME|Bob\n"
              "2|NDV|ndv:bob\n"
              "2|SEND|NDV\n");
}

TEST(SettingsSharing, SaversInTwoProcessesLoseNothing) {
    TempWindir windir;
    constexpr int kSaves = 40;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            // At most 40 failures can be counted, which fits in the 8 bits an exit status carries
            // to the parent.
            int failures = 0;
            for (int i = 0; i < kSaves; ++i) {
                // A new object for each save, so each one carries a single change and has to merge
                // it with what the other process has written meanwhile.
                SettingsFile settings;
                // The first child writes A0 to A39 and the second B0 to B39. No name is written
                // twice, so a key that is absent at the end was lost by a save.
                const std::string section =
                    std::string(1, static_cast<char>('A' + c)) + std::to_string(i);
                settings.WriteValue(section, "KEY", std::to_string(i).c_str());
                if (settings.Save() != RUXEL_OK) ++failures;
            }
            // Ends the child without destructors or exit handlers. Falling through would let it
            // fork a child of its own and go on with the parent's checks.
            _exit(failures);
        }
    }
    // Both children must have ended before the file is read, or saves still under way would look
    // like lost ones. WIFEXITED rules out a child killed by a signal, whose exit status means
    // nothing.
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    const IniDocument doc =
        IniDocument::Parse(test::ReadBytes(windir.SettingsPath()), platform::CodePage::Utf8);
    for (char writer : {'A', 'B'}) {
        for (int i = 0; i < kSaves; ++i) {
            EXPECT_EQ(doc.Get(std::string(1, writer) + std::to_string(i), "KEY"), std::to_string(i))
                << writer << i;
        }
    }
}

}  // namespace
}  // namespace ruxel

namespace {

// The settings file belongs to the whole application: neither a load, which
// only reads it, nor a save, which replaces it, changes its mode, while the
// book file gets the card files' 0660.
TEST(SettingsSharing, TheSettingsFileKeepsItsMode) {
    ruxel::test::TempWindir windir;
    const std::string settings = windir.SettingsPath();
    const std::string bookPath = windir.Path("book.txt");
    AddrBook* book = nullptr;
    ASSERT_EQ(ruxelInitAddrBook(&book), RUXEL_OK);
    AddrData a{};
    std::strcpy(a.Name, "Mode");
    std::strcpy(a.FaxNumber, "1");
    ASSERT_EQ(ruxelAddAddrData(book, &a), RUXEL_OK);
    SelectDialData pick{0, RUXEL_KIND_ADDRESS};
    ASSERT_EQ(ruxelAddSelectDialData(book, &pick), RUXEL_OK);
    ASSERT_EQ(ruxelSaveAddrBookEx(book, bookPath.c_str(), 7), RUXEL_OK);
    ASSERT_TRUE(ruxel::test::FileExists(settings));

    namespace fs = std::filesystem;
    // Differs from the card files' 0660, so a load that applied that mode to the settings file
    // would show.
    fs::permissions(settings, fs::perms(0644));
    ASSERT_EQ(ruxelLoadAddrBook(book, bookPath.c_str()), RUXEL_OK);
    EXPECT_EQ(fs::status(settings).permissions(), fs::perms(0644)) << "changed by a load";
    // The book already held this entry when it was loaded into, so the count also shows that the
    // entry was neither lost nor doubled.
    EXPECT_EQ(ruxel::test::SelectDialCount(book), 1);

    // A second mode, unlike both 0644 and 0660, so a save that puts either fixed mode on the
    // replacement fails.
    fs::permissions(settings, fs::perms(0640));
    ASSERT_EQ(ruxelSetSendMode(book, RUXEL_FILTER_EMAIL), RUXEL_OK);
    ASSERT_EQ(ruxelSaveAddrBookEx(book, bookPath.c_str(), 6), RUXEL_OK);
    EXPECT_EQ(fs::status(settings).permissions(), fs::perms(0640)) << "changed by a save";
    EXPECT_EQ(fs::status(bookPath).permissions(), fs::perms(0660));
    ruxelExitAddrBook(book);
}

}  // namespace
