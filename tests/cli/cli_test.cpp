// The ruxelab program, run as a user runs it: every command against a
// temporary book, with its output, its messages on stderr, its exit code and
// what it left in the files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "cli/json_check.h"
#include "support/book_fixture.h"
#include "support/env_scope.h"

namespace {

using ruxel::test::BookHandle;
using ruxel::test::CliRun;
using ruxel::test::ReadWholeFile;
using ruxel::test::RunCli;

// The files of one case: a book of four addresses and two groups, a vCard
// file, a file without a card, and the library's directory (WINDIR).
struct Scene {
    // The directory mkdtemp made for the case, and the working directory of each program run.
    // Empty means that there is no scene, which RemoveScene relies on before it deletes anything.
    std::string dir;
    std::string windir;
    std::string book;

    // Replaces the placeholders in an argument or an expected text with the paths of the current
    // scene. The tables of cases are built before their scene exists, so they can name its files
    // only this way: "{book}: 4 addresses" becomes the path of book.txt followed by ": 4
    // addresses".
    std::string Expand(const std::string& word) const {
        std::string out = word;
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"{book}", book},
                                         {"{windir}", windir},
                                         {"{dir}", dir}}) {
            // The search starts again from the front after each replacement, so a placeholder may
            // occur several times in one word. A value must never contain its own key, or the loop
            // would not end.
            for (size_t at; (at = out.find(key)) != std::string::npos;) {
                out.replace(at, key.size(), value);
            }
        }
        return out;
    }
};

// A book read back from a file, together with the result of that load. The status has no value
// until Load sets it.
struct Loaded {
    BookHandle book;
    int32_t status;
};

// Loads a book file in this process, through the exports.
std::unique_ptr<Loaded> Load(const std::string& path) {
    auto loaded = std::make_unique<Loaded>();
    // Nothing is asserted here: the status travels with the book, and the caller decides whether a
    // failed load ends its test. Reading into a new book shows what the child process really left
    // in the file, not something this process still had in memory.
    loaded->status = ruxelLoadAddrBookEx(loaded->book, path.c_str(), 0);
    return loaded;
}

std::vector<std::string> Names(AddrBook* book) { return ruxel::test::AddressNames(book); }

// One run of the program and what it must leave behind. The rows are filled by position, so a new
// field belongs at the end and needs a default, as json has. The setup commands, the arguments and
// the expected texts may all hold the placeholders of Scene::Expand.
struct CliCase {
    const char* name;
    std::vector<std::vector<std::string>> setup;  // commands run first, each must succeed
    std::vector<std::string> args;
    // In the tables below 0 is success, 1 a well-formed command that could not be carried out,
    // such as a position the book lacks, and 2 a command line that is wrong in itself, such as an
    // unknown option.
    int exitCode;
    // Stays empty for a row that expects a failure, since CheckHere then wants stdout to be empty
    // as a whole.
    std::vector<std::string> out;       // in stdout, in this order
    std::vector<std::string> err = {};  // in stderr
    // Runs last, in this process, while the files of the scene are still there. A failed
    // expectation on the output does not keep it from running, but a failed setup command does.
    std::function<void(const Scene&)> after = nullptr;
    bool json = false;  // stdout is one JSON document
};

// Gives each case its own directory and points WINDIR at it. The child inherits the environment of
// this process, so a variable set here steers both the program and the library calls made by the
// checks. Check makes a new scene and runs a row in it; tests that need further files call
// MakeScene themselves and then CheckHere or Run.
class CliTest : public ::testing::Test {
 protected:
    void SetUp() override {
        // The values are copied into strings because a later setenv may invalidate the pointer
        // getenv returned. The flag keeps a WINDIR that was not set apart from one that was set to
        // an empty value.
        const char* old = getenv("WINDIR");
        hadWindir_ = old != nullptr;
        if (hadWindir_) oldWindir_ = old;
        // Kept for the one test that changes HOME, which puts it back itself; TearDown does not.
        // An unset HOME leaves the string empty.
        if (const char* home = getenv("HOME")) oldHome_ = home;
    }

    void TearDown() override {
        // The test framework calls TearDown after a failed assertion too, so the directory goes
        // and WINDIR comes back even when a test stopped halfway.
        RemoveScene();
        if (hadWindir_) {
            setenv("WINDIR", oldWindir_.c_str(), 1);
        } else {
            // Setting WINDIR to an empty text would not restore the state of a process that never
            // had the variable.
            unsetenv("WINDIR");
        }
    }

    // Every case starts from fresh files.
    void MakeScene() {
        // A test runs many cases, and each drops the directory of the one before, so that at most
        // one scene exists at a time.
        RemoveScene();
        std::string pattern = (std::filesystem::temp_directory_path() / "ruxcli-XXXXXX").string();
        // mkdtemp writes the final name over the six X characters, so it needs the writable buffer
        // of the string. The assertion leaves MakeScene only, which is why callers ask
        // HasFatalFailure afterwards; scene_.dir is still empty then, so nothing is deleted by
        // mistake.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        scene_.dir = pattern;
        scene_.windir = scene_.dir + "/windir";
        scene_.book = scene_.dir + "/book.txt";
        std::filesystem::create_directory(scene_.windir);
        // The program and the checks in this process use the same files.
        setenv("WINDIR", scene_.windir.c_str(), 1);
        ruxelSetSettingFile("");

        BookHandle book;
        // The four addresses take the positions 0 to 3, which the rows of the tables use as plain
        // numbers. Their differences matter: Carol has no fax number and Dan has one with letters
        // in it, so a send to the group Team meets both kinds of fault. Changing an address here
        // means changing kAda to kDan and kFourNames as well.
        AddrData ada = ruxel::test::MakeAddress("Ada Example", "+44 20 7946 0001", "", 1);
        // Ada alone gets a company, so that the listings have one address with that field filled
        // and three without it.
        std::strcpy(ada.Company, "Example Ltd");
        for (const AddrData& a :
             {ada, ruxel::test::MakeAddress("Bob Sample", "+1 555 0100", "bob@example.org", 2),
              ruxel::test::MakeAddress("Carol Test", "", "carol@example.org", 2),
              ruxel::test::MakeAddress("Dan Demo", "12ab", "", 1)}) {
            ASSERT_EQ(ruxelAddAddrData(book, &a), RUXEL_OK);
        }
        // Members are positions in the book, so the groups follow the addresses. "Ada only" exists
        // to lose its single member when address 0 is deleted, while Team shows the renumbering of
        // the addresses behind it.
        for (const GroupData& g :
             {ruxel::test::MakeGroup("Team", {1, 2, 3}), ruxel::test::MakeGroup("Ada only", {0})}) {
            ASSERT_EQ(ruxelAddGroupData(book, &g), RUXEL_OK);
        }
        // Only the book file is saved. The cases rely on this: several check that no settings file
        // exists after a command that should not write one.
        ASSERT_EQ(ruxelSaveAddrBookEx(book, scene_.book.c_str(), RUXEL_SAVE_BOOK), RUXEL_OK);

        // The card has an N line and no FN line, so its import also shows how a name is put
        // together: "Card;Fay" must arrive as "Fay Card". The second file holds text without any
        // card.
        std::ofstream(scene_.dir + "/card.vcf", std::ios::binary)
            << "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Card;Fay;;;\r\nTEL;FAX:+33 1 23 45 67 89\r\n"
               "END:VCARD\r\n";
        std::ofstream(scene_.dir + "/empty.vcf", std::ios::binary) << "no card here\r\n";
    }

    void RemoveScene() {
        // The guard and the reset below make a second call harmless: MakeScene and TearDown both
        // call this without knowing whether a scene exists.
        if (!scene_.dir.empty()) std::filesystem::remove_all(scene_.dir);
        scene_ = Scene{};
    }

    // Expands the arguments against the scene as it is now and runs the program inside the
    // directory of the scene. A word without a placeholder passes through unchanged, so full paths
    // can be given as well.
    CliRun Run(const std::vector<std::string>& args) {
        std::vector<std::string> words;
        for (const std::string& arg : args) words.push_back(scene_.Expand(arg));
        return RunCli(words, scene_.dir);
    }

    void Check(const CliCase& c) {
        MakeScene();
        // A fatal failure stays recorded for the rest of the test, so once the scene or a setup
        // command of one row has failed, the rows after it stop here too instead of adding
        // failures that follow from the first.
        if (HasFatalFailure()) return;
        CheckHere(c);
    }

    // A case in the scene as it is.
    void CheckHere(const CliCase& c) {
        SCOPED_TRACE(c.name);
        // Setup commands go through the program itself, not through the library, so a row starts
        // from files as a user's earlier commands would leave them. A failure here is fatal,
        // because the result of the command under test would mean nothing.
        for (const auto& setup : c.setup) {
            const CliRun run = Run(setup);
            ASSERT_EQ(run.exitCode, 0) << "setup " << setup[0] << ": " << run.err;
        }
        const CliRun run = Run(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << "stdout:\n" << run.out << "stderr:\n" << run.err;
        // The place in stdout where the search for the next text begins. A text of 12 characters
        // found at 30 moves it to 42, so the expected texts must follow each other without
        // overlap, with anything allowed between them.
        size_t at = 0;
        for (const std::string& want : c.out) {
            const size_t found = run.out.find(scene_.Expand(want), at);
            EXPECT_NE(found, std::string::npos) << "stdout lacks (in order): " << want << "\n"
                                                << run.out;
            // A missing text leaves the position alone, so the texts after it are still looked for
            // and reported on their own.
            if (found != std::string::npos) at = found + want.size();
        }
        // Here each text is searched from the start, so the order of the expected messages does
        // not matter.
        for (const std::string& want : c.err) {
            EXPECT_NE(run.err.find(scene_.Expand(want)), std::string::npos)
                << "stderr lacks: " << want << "\n"
                << run.err;
        }
        // The branch follows the expected exit code, not the real one, so the rules for a success
        // or a failure hold for each row without being written into it.
        if (c.exitCode == 0) {
            EXPECT_EQ(run.err, "") << "a success writes nothing to stderr";
        } else {
            // A failure says so on stderr only, so that a script never
            // reads half a result.
            EXPECT_EQ(run.out, "");
            // With a start position of 0, rfind can match only at the very front, so the message
            // has to begin with the program's name.
            EXPECT_EQ(run.err.rfind("ruxelab: ", 0), 0u) << run.err;
        }
        // The texts in out are only parts to be found, so they cannot show that nothing stands
        // before or after the document; the parser looks at stdout as a whole.
        if (c.json) {
            EXPECT_TRUE(ruxel::test::IsJsonDocument(run.out)) << run.out;
        }
        if (c.after) c.after(scene_);
    }

    // Filled by MakeScene and reset by RemoveScene. Run and the checks read it at the time of the
    // call, so they always see the scene of the current row.
    Scene scene_;
    std::string oldWindir_;
    std::string oldHome_;
    // Decides in TearDown between setting the old value again and removing the variable.
    bool hadWindir_ = false;
};

// Builds the JSON object the program must print for one address, with the keys in their exact
// order and no spaces, because the rows compare text and not parsed values. Fields without a
// parameter are expected empty, and long_call 0. The values are inserted as they are, so they must
// not hold quotes or backslashes.
std::string AddressJson(int index, const std::string& name, const std::string& company,
                        const std::string& fax, const std::string& email, int mode,
                        const std::string& modeName) {
    return "{\"index\":" + std::to_string(index) + ",\"name\":\"" + name +
           "\",\"honorific\":\"\",\"company\":\"" + company +
           "\",\"department\":\"\",\"title\":\"\",\"street\":\"\",\"city\":\"\",\"state\":\"\","
           "\"postal_code\":\"\",\"country\":\"\",\"work_phone\":\"\",\"home_phone\":\"\","
           "\"fax\":\"" +
           fax + "\",\"mobile\":\"\",\"email\":\"" + email +
           "\",\"device\":\"\",\"long_call\":0,\"send_mode\":" + std::to_string(mode) +
           ",\"send_mode_name\":\"" + modeName + "\"}";
}

// The expected objects for the positions 0 to 3 of the book MakeScene saves. The send mode appears
// twice, as the stored number and as its name, so both have to fit: 1 with "fax", 2 with "email".
const std::string kAda =
    AddressJson(0, "Ada Example", "Example Ltd", "+44 20 7946 0001", "", 1, "fax");
const std::string kBob =
    AddressJson(1, "Bob Sample", "", "+1 555 0100", "bob@example.org", 2, "email");
const std::string kCarol = AddressJson(2, "Carol Test", "", "", "carol@example.org", 2, "email");
const std::string kDan = AddressJson(3, "Dan Demo", "", "12ab", "", 1, "fax");
// A fragment without enclosing braces and without a comma at its end, so that it can be placed
// both behind the addresses of "list" and directly behind the book of "group list".
const std::string kGroups =
    "\"groups\":[{\"index\":0,\"name\":\"Team\",\"members\":[1,2,3]},"
    "{\"index\":1,\"name\":\"Ada only\",\"members\":[0]}]";

// Reads the book file again and compares the names, in order, and the number of groups. It mostly
// follows a command that had to fail, to show that the failure did not reach the file.
void ExpectBook(const Scene& s, const std::vector<std::string>& names, int32_t groups) {
    const auto loaded = Load(s.book);
    ASSERT_EQ(loaded->status, RUXEL_OK);
    EXPECT_EQ(Names(loaded->book), names);
    EXPECT_EQ(ruxel::test::GroupCount(loaded->book), groups);
}

// The names MakeScene saves, in position order; they stand for a book that was not changed.
const std::vector<std::string> kFourNames = {"Ada Example", "Bob Sample", "Carol Test", "Dan Demo"};

TEST_F(CliTest, ProgramHelpVersionAndUsageErrors) {
    // Help and version requests succeed and print to stdout. The mistakes further down must end
    // with 2, leave stdout empty and name the word that was wrong; "lsit" is misspelled on
    // purpose. For a two-word command the message has to quote both words, as in "group rename".
    const CliCase cases[] = {
        {"program help",
         {},
         {"--help"},
         0,
         {"usage: ruxelab", "commands:", "list", "send", "speed-dial list", "settings show",
          "exit codes"}},
        {"help of a command", {}, {"send", "--help"}, 0, {"usage: ruxelab send BOOK", "--save"}},
        {"help command", {}, {"help", "group", "add"}, 0, {"usage: ruxelab group add BOOK NAME"}},
        {"family help",
         {},
         {"speed-dial", "--help"},
         0,
         {"speed-dial list", "speed-dial set", "speed-dial clear"}},
        {"version", {}, {"--version"}, 0, {std::string("ruxelab ") + RUXELAB_CLI_VERSION + "\n"}},
        {"no command", {}, {}, 2, {}, {"no command given", "ruxelab --help"}},
        {"unknown command", {}, {"lsit", "{book}"}, 2, {}, {"no command \"lsit\""}},
        {"family without subcommand", {}, {"group"}, 2, {}, {"group needs a subcommand"}},
        {"unknown subcommand",
         {},
         {"group", "rename", "{book}"},
         2,
         {},
         {"no command \"group rename\""}},
        {"unknown option", {}, {"list", "{book}", "--colour"}, 2, {}, {"unknown option --colour"}},
        {"missing argument", {}, {"show", "{book}"}, 2, {}, {"show takes BOOK N"}},
        {"too many arguments", {}, {"list", "{book}", "{book}"}, 2, {}, {"list takes BOOK"}},
        {"option without its value", {}, {"send", "{book}", "--to"}, 2, {}, {"--to needs a value"}},
        {"flag with a value",
         {},
         {"list", "{book}", "--json=yes"},
         2,
         {},
         {"--json takes no value"}},
    };
    // Each row runs in a scene of its own, so the order of the rows has no effect, and a row that
    // changes the book does not disturb the next.
    for (const CliCase& c : cases) Check(c);
}

TEST_F(CliTest, ListAndShow) {
    // A position is judged in two steps. "9" is a valid number that the book lacks, so the command
    // fails with 1 and the library's status; "-1" is outside 0 to 4294967295, the range of 32
    // unsigned bits, so it is a usage error with 2 and the book plays no part. The JSON rows spell
    // out the document from its first brace to the final newline.
    const CliCase cases[] = {
        {"list",
         {},
         {"list", "{book}"},
         0,
         {"{book}: 4 addresses:\n", "  [0] Ada Example: fax +44 20 7946 0001, sends by fax\n",
          "  [1] Bob Sample: fax +1 555 0100, e-mail bob@example.org, sends by email\n",
          "  [2] Carol Test: e-mail carol@example.org, sends by email\n", "  [3] Dan Demo",
          "2 groups:\n", "  group [0] Team: 3 addresses (1, 2, 3)\n",
          "  group [1] Ada only: 1 address (0)\n"}},
        {"list as JSON",
         {},
         {"list", "{book}", "--json"},
         0,
         {"{\"schema\":1,\"book\":\"{book}\",\"addresses\":[" + kAda + "," + kBob + "," + kCarol +
          "," + kDan + "]," + kGroups + "}\n"},
         {},
         nullptr,
         true},
        {"show",
         {},
         {"show", "{book}", "0"},
         0,
         {"address [0]\n", "  name: Ada Example\n", "  company: Example Ltd\n",
          "  fax: +44 20 7946 0001\n", "  sends by: fax (1)\n"}},
        {"show as JSON",
         {},
         {"show", "{book}", "1", "--json"},
         0,
         {"{\"schema\":1,\"book\":\"{book}\",\"address\":" + kBob + "}\n"},
         {},
         nullptr,
         true},
        {"show of a position the book lacks",
         {},
         {"show", "{book}", "9"},
         1,
         {},
         {"{book}: cannot read address 9: ruxelGetAddrData: no address has that position. "
          "(RUXEL_E_ADDR_INDEX_GET -30101)\n"}},
        {"show of a position that is no number",
         {},
         {"show", "{book}", "-1"},
         2,
         {},
         {"must be a number from 0 to 4294967295, not \"-1\""}},
        {"group list",
         {},
         {"group", "list", "{book}"},
         0,
         {"{book}: 2 groups:\n", "  group [0] Team: 3 addresses (1, 2, 3)\n"}},
        {"group list as JSON",
         {},
         {"group", "list", "{book}", "--json"},
         0,
         {"{\"schema\":1,\"book\":\"{book}\"," + kGroups + "}\n"},
         {},
         nullptr,
         true},
        {"a reading command creates no book",
         {},
         {"list", "{dir}/none.txt"},
         1,
         {},
         {"ruxelab: {dir}/none.txt: cannot load: No such file or directory\n"},
         [](const Scene& s) { EXPECT_FALSE(std::filesystem::exists(s.dir + "/none.txt")); }},
        {"a book that cannot be read",
         {},
         {"list", "{windir}"},
         1,
         {},
         {"ruxelab: {windir}: cannot load: Is a directory (RUXEL_E_FILE_OPEN -11101)\n"}},
    };
    for (const CliCase& c : cases) Check(c);
}

TEST_F(CliTest, AddAndDelete) {
    // The length rows stand on both sides of a limit: 41 bytes for a fax number that holds 40 are
    // refused with the book unchanged, while a name of exactly 64 bytes is accepted. In the
    // select-dial row the saved list names address 3 and group 0; deleting address 1 must turn the
    // 3 into 2 and leave the group's entry, 268435456, alone.
    const CliCase cases[] = {
        {"add",
         {},
         {"add", "{book}", "--name", "Eve New", "--fax=0123", "--company", "Firm", "--long-call",
          "7"},
         0,
         {"added address [4] Eve New to {book}\n"},
         {},
         [](const Scene& s) {
             const auto loaded = Load(s.book);
             ASSERT_EQ(loaded->status, RUXEL_OK);
             // The count is asserted before position 4 is read: the book held 0 to 3, so a new
             // address at the end gets 4.
             ASSERT_EQ(ruxel::test::AddrCount(loaded->book), 5);
             AddrData a;
             ASSERT_EQ(ruxelGetAddrData(loaded->book, 4, &a), RUXEL_OK);
             EXPECT_STREQ(a.Name, "Eve New");
             EXPECT_STREQ(a.FaxNumber, "0123");
             EXPECT_STREQ(a.Company, "Firm");
             // The command gave no --mode, so this is the mode the program chose for an address
             // with a fax number.
             EXPECT_EQ(a.SendMode, RUXEL_SEND_FAX);
             EXPECT_EQ(a.LongCall, 7);
             // Adding renumbers nothing: the settings file is not written.
             EXPECT_FALSE(std::filesystem::exists(s.windir + "/ruxst04a.ini"));
         }},
        {"add to a new book",
         {},
         {"add", "{dir}/new.txt", "--name", "X", "--email", "x@y", "--mode", "email"},
         0,
         {"added address [0] X to {dir}/new.txt\n"},
         {},
         [](const Scene& s) {
             // The file did not exist before, so the command had to create the book, and its first
             // address has position 0.
             const auto loaded = Load(s.dir + "/new.txt");
             ASSERT_EQ(loaded->status, RUXEL_OK);
             AddrData a;
             ASSERT_EQ(ruxelGetAddrData(loaded->book, 0, &a), RUXEL_OK);
             EXPECT_STREQ(a.Email, "x@y");
             EXPECT_EQ(a.SendMode, RUXEL_SEND_EMAIL);
         }},
        {"add of a value longer than its field",
         {},
         {"add", "{book}", "--name", "Long", "--fax", std::string(41, '1')},
         2,
         {},
         {"--fax holds at most 40 bytes, not 41"},
         [](const Scene& s) { ExpectBook(s, kFourNames, 2); }},
        {"add of a value that fills its field",
         {},
         {"add", "{book}", "--name", std::string(64, 'n')},
         0,
         {"added address [4] " + std::string(64, 'n')}},
        {"add without a name", {}, {"add", "{book}", "--fax", "1"}, 2, {}, {"add needs --name"}},
        {"add with an unknown send mode",
         {},
         {"add", "{book}", "--name", "X", "--mode", "pigeon"},
         2,
         {},
         {"--mode must be fax, email, device or none"}},
        {"delete renumbers the groups",
         {},
         {"delete", "{book}", "0"},
         0,
         {"deleted address [0] Ada Example from {book}\n"},
         {},
         [](const Scene& s) {
             const auto loaded = Load(s.book);
             ASSERT_EQ(loaded->status, RUXEL_OK);
             // Each address behind the deleted one moves down by one: Bob from 1 to 0, Carol from
             // 2 to 1, Dan from 3 to 2. The members of Team must change from 1, 2, 3 to 0, 1, 2
             // with them, or the group would point at the wrong people.
             EXPECT_EQ(Names(loaded->book),
                       (std::vector<std::string>{"Bob Sample", "Carol Test", "Dan Demo"}));
             // "Ada only" lost its only member; Team follows the renumbering.
             ASSERT_EQ(ruxel::test::GroupCount(loaded->book), 1);
             EXPECT_EQ(ruxel::test::GroupMembers(loaded->book, 0),
                       (std::vector<uint32_t>{0, 1, 2}));
         }},
        {"delete keeps the saved select-dial list on the same destinations",
         {{"send", "{book}", "--to", "3", "--to-group", "0", "--save"}},
         {"delete", "{book}", "1"},
         0,
         {"deleted address [1] Bob Sample"},
         {},
         [](const Scene& s) {
             // Dan moved from 3 to 2; Team is still group 0.
             EXPECT_NE(ReadWholeFile(s.windir + "/ruxst04a.ini").find("LIST=2;268435456\r\n"),
                       std::string::npos)
                 << ReadWholeFile(s.windir + "/ruxst04a.ini");
         }},
        {"delete of a position the book lacks",
         {},
         {"delete", "{book}", "4"},
         1,
         {},
         {"cannot delete address 4: ruxelDeleteAddrData: no address has that position. "
          "(RUXEL_E_ADDR_INDEX_DELETE -30103)"},
         [](const Scene& s) { ExpectBook(s, kFourNames, 2); }},
    };
    for (const CliCase& c : cases) Check(c);
}

TEST_F(CliTest, Groups) {
    // A missing member or group is found only by looking into the book and ends with 1. A name of
    // 68 bytes, one above the limit of 67, and a list of 51 members are wrong without any book and
    // end with 2.
    const CliCase cases[] = {
        {"group add",
         {},
         {"group", "add", "{book}", "Pair", "0", "3"},
         0,
         {"added group [2] Pair with 2 addresses to {book}\n"},
         {},
         [](const Scene& s) {
             const auto loaded = Load(s.book);
             ASSERT_EQ(ruxel::test::GroupCount(loaded->book), 3);
             // The new group is the third, at position 2, and keeps its members in the order of
             // the command line.
             EXPECT_EQ(ruxel::test::GroupMembers(loaded->book, 2), (std::vector<uint32_t>{0, 3}));
         }},
        {"group add of an address the book lacks",
         {},
         {"group", "add", "{book}", "Pair", "0", "9"},
         1,
         {},
         {"{book} has no address 9 (it holds 4)"},
         [](const Scene& s) { ExpectBook(s, kFourNames, 2); }},
        {"group add of a name too long",
         {},
         {"group", "add", "{book}", std::string(68, 'g'), "0"},
         2,
         {},
         {"a group name holds 1 to 67 bytes"}},
        {"group add of 51 members",
         {},
         [] {
             // A table row cannot hold a loop, so the arguments come from a function called on the
             // spot. Position 0 is repeated 51 times, one more than a group may hold; the position
             // exists, so the number of members is what has to be refused.
             std::vector<std::string> args{"group", "add", "{book}", "Big"};
             for (int i = 0; i < 51; ++i) args.push_back("0");
             return args;
         }(),
         2,
         {},
         {"a group holds at most 50 addresses"}},
        {"group delete",
         {},
         {"group", "delete", "{book}", "0"},
         0,
         {"deleted group [0] Team from {book}\n"},
         {},
         [](const Scene& s) {
             const auto loaded = Load(s.book);
             // With Team gone, "Ada only" moves from position 1 to 0. Its member is still address
             // 0, since deleting a group renumbers groups and not addresses.
             ASSERT_EQ(ruxel::test::GroupCount(loaded->book), 1);
             EXPECT_EQ(ruxel::test::GroupMembers(loaded->book, 0), (std::vector<uint32_t>{0}));
         }},
        {"group delete of a position the book lacks",
         {},
         {"group", "delete", "{book}", "2"},
         1,
         {},
         {"(RUXEL_E_GROUP_INDEX_DELETE -30106)"}},
    };
    for (const CliCase& c : cases) Check(c);
}

TEST_F(CliTest, VCardFiles) {
    // Importing is all or nothing across the files of one command: in the second row card.vcf is
    // good and comes first, yet nothing may be added, because the file after it holds no card.
    const CliCase cases[] = {
        {"import-vcard",
         {},
         {"import-vcard", "{book}", "{dir}/card.vcf"},
         0,
         {"imported card 1 of {dir}/card.vcf as address [4] Fay Card\n",
          "imported 1 address into {book}, passed over 0 cards\n"},
         {},
         [](const Scene& s) {
             const auto loaded = Load(s.book);
             AddrData a;
             // Position 4 follows the four addresses of the scene, and the name comes from the N
             // line with the given name put in front.
             ASSERT_EQ(ruxelGetAddrData(loaded->book, 4, &a), RUXEL_OK);
             EXPECT_STREQ(a.Name, "Fay Card");
             EXPECT_STREQ(a.FaxNumber, "+33 1 23 45 67 89");
         }},
        {"import-vcard adds nothing when a file holds no card",
         {},
         {"import-vcard", "{book}", "{dir}/card.vcf", "{dir}/empty.vcf"},
         1,
         {},
         {"ruxelab: {dir}/empty.vcf: holds no vCard\n"},
         [](const Scene& s) { ExpectBook(s, kFourNames, 2); }},
        {"import-vcard of a missing file",
         {},
         {"import-vcard", "{book}", "{dir}/missing.vcf"},
         1,
         {},
         {"ruxelab: {dir}/missing.vcf: cannot read: No such file or directory\n"},
         [](const Scene& s) { ExpectBook(s, kFourNames, 2); }},
        {"export-vcard",
         {},
         {"export-vcard", "{book}", "0", "{dir}/out.vcf"},
         0,
         {"wrote address [0] Ada Example to {dir}/out.vcf (vCard 2.1)\n"},
         {},
         [](const Scene& s) {
             const std::string card = ReadWholeFile(s.dir + "/out.vcf");
             // The line ends are part of the searched text: a vCard separates its lines with CR
             // LF, and the name or number must end exactly there.
             EXPECT_NE(card.find("FN:Ada Example\r\n"), std::string::npos) << card;
             EXPECT_NE(card.find("TEL;FAX:+44 20 7946 0001\r\n"), std::string::npos) << card;
         }},
        {"export-vcard into a missing directory",
         {},
         {"export-vcard", "{book}", "0", "{dir}/no/out.vcf"},
         1,
         {},
         {"{dir}/no/out.vcf: cannot write: No such file or directory (RUXEL_E_FILE_OPEN -11101)"}},
    };
    for (const CliCase& c : cases) Check(c);
}

TEST_F(CliTest, Send) {
    // A send by fax to Ada and Team names two destinations but reaches three addresses: Ada, Bob
    // and Dan. Carol has no fax number and is left out; Dan is reached although the check reports
    // his number. In the prefix row Ada's number has 16 characters, which together with the length
    // of 25 gives 41 and must be reported as too long.
    const CliCase cases[] = {
        {"send by fax",
         {},
         {"send", "{book}", "--to", "0", "--to-group", "0"},
         0,
         {"destinations (2): address [0] Ada Example, group [0] Team\n", "send mode fax\n",
          "the send reaches 3 addresses:\n", "  [0] Ada Example", "  [1] Bob Sample",
          "  [3] Dan Demo", "check of the fax numbers:\n",
          "  address [0] Ada Example: can be used\n", "  group [0] Team:\n",
          "    not a usable fax number: Dan Demo\n", "    no fax number: Carol Test\n"},
         {},
         [](const Scene& s) { EXPECT_FALSE(std::filesystem::exists(s.windir + "/ruxst04a.ini")); }},
        {"send --save writes the settings file and leaves the book",
         {},
         {"send", "{book}", "--to-group", "0", "--to", "0", "--save"},
         0,
         {"saved the select-dial list and 3 destinations to {windir}/ruxst04a.ini\n"},
         {},
         [](const Scene& s) {
             const std::string ini = ReadWholeFile(s.windir + "/ruxst04a.ini");
             // The list keeps the order of the command line, group first. 268435456 is the entry
             // for group 0, and the plain 0 is address 0.
             EXPECT_NE(ini.find("LIST=268435456;0\r\n"), std::string::npos) << ini;
             // The list has two entries, but the destinations are counted after the group was
             // opened up: Bob and Dan from Team, who have fax numbers, and then Ada, who therefore
             // stands in section 3.
             EXPECT_NE(ini.find("Num=3\r\n"), std::string::npos) << ini;
             EXPECT_NE(ini.find("[1]\r\nNAME=Bob Sample\r\n"), std::string::npos) << ini;
             EXPECT_NE(ini.find("[3]\r\nNAME=Ada Example\r\n"), std::string::npos) << ini;
             ExpectBook(s, kFourNames, 2);
         }},
        {"a new send replaces the saved select-dial list",
         {{"send", "{book}", "--to", "1", "--to", "2", "--save"}},
         {"send", "{book}", "--to", "3", "--save"},
         0,
         {"destinations (1): address [3] Dan Demo\n"},
         {},
         [](const Scene& s) {
             const std::string ini = ReadWholeFile(s.windir + "/ruxst04a.ini");
             // With the line end included, the text cannot match a longer list that merely begins
             // with 3. The setup had saved addresses 1 and 2, so a list that was extended and not
             // replaced would fail here.
             EXPECT_NE(ini.find("LIST=3\r\n"), std::string::npos) << ini;
             EXPECT_NE(ini.find("Num=1\r\n"), std::string::npos) << ini;
         }},
        {"send by e-mail",
         {},
         {"send", "{book}", "--to-group", "0", "--mode", "email", "--json"},
         0,
         {"{\"schema\":1,\"book\":\"{book}\",\"mode\":\"email\",\"send_filter\":4098,"
          "\"use_send_mode\":1,\"destinations\":[{\"kind\":\"group\",\"index\":0,\"name\":"
          "\"Team\"}],\"members\":[" +
          kBob + "," + kCarol +
          "],\"checks\":[{\"kind\":\"group\",\"index\":0,\"flags\":1,\"bad_address\":[\"Dan "
          "Demo\"],\"missing_address\":[],\"too_long\":[],\"bad_group_name\":[],\"too_many\":"
          "false}],\"settings_file\":null}\n"},
         {},
         nullptr,
         true},
        {"send names a saved file in JSON",
         {},
         {"send", "{book}", "--to", "0", "--save", "--json"},
         0,
         {"\"settings_file\":\"{windir}/ruxst04a.ini\"}\n"},
         {},
         nullptr,
         true},
        {"send with a prefix too long for a fax number",
         {},
         {"send", "{book}", "--to", "0", "--prefix-length", "25"},
         0,
         {"  address [0] Ada Example:\n",
          "    fax number too long, or cut when imported: Ada "
          "Example\n"}},
        {"send with more destinations than allowed",
         {},
         {"send", "{book}", "--to-group", "0", "--max", "0"},
         0,
         {"    too many destinations: more than 0 pass the check\n"}},
        {"send without destinations",
         {},
         {"send", "{book}"},
         2,
         {},
         {"send needs at least one --to or --to-group"}},
        {"send to an address the book lacks",
         {},
         {"send", "{book}", "--to", "4"},
         1,
         {},
         {"{book} has no address 4 (it holds 4)"}},
        {"send to a group the book lacks",
         {},
         {"send", "{book}", "--to-group", "2"},
         1,
         {},
         {"{book} has no group 2 (it holds 2)"}},
        {"send with an unknown mode",
         {},
         {"send", "{book}", "--to", "0", "--mode", "telex"},
         2,
         {},
         {"--mode must be fax, email, device or each"}},
        {"send --save into a directory that is not there",
         {},
         {"send", "{book}", "--to", "0", "--save", "--settings-file", "{dir}/no/such.ini"},
         1,
         {},
         {"ruxelab: {dir}/no/such.ini: cannot save: No such file or directory (RUXEL_E_FILE_WRITE "
          "-11104)\n"}},
        {"--settings-file before the command",
         {},
         {"--settings-file", "{dir}/other.ini", "send", "{book}", "--to", "0", "--save"},
         0,
         {"saved the select-dial list and 1 destination to {dir}/other.ini\n"},
         {},
         [](const Scene& s) {
             // The option stands before the command in this row and must still count: the data
             // goes to the named file, and the usual settings file is not made beside it.
             EXPECT_NE(ReadWholeFile(s.dir + "/other.ini").find("NAME=Ada Example"),
                       std::string::npos);
             EXPECT_FALSE(std::filesystem::exists(s.windir + "/ruxst04a.ini"));
         }},
    };
    for (const CliCase& c : cases) Check(c);
}

TEST_F(CliTest, SpeedDial) {
    // Reads the speed-dial file into a new book and returns what one slot holds. The library finds
    // the file through WINDIR, which MakeScene also set in this process, so the scene itself is
    // not needed. It uses expectations and not assertions, because a fatal assertion cannot leave
    // a function that returns a value.
    const auto slotOf = [](const Scene&, uint32_t slot) {
        BookHandle book;
        EXPECT_EQ(ruxelLoadSpeedDial(book), RUXEL_OK);
        SpeedDialInfo info;
        EXPECT_EQ(ruxelGetSpeedDialInfo(book, slot, &info), RUXEL_OK);
        // Starts at -1 so that a read that failed is not mistaken for an empty slot.
        int32_t count = -1;
        EXPECT_EQ(ruxelGetSpeedDialDataNum(book, slot, &count), RUXEL_OK);
        return std::make_pair(info, count);
    };
    // The slots run from 0 to 9. Slot 10 is a proper number that the library refuses, hence exit
    // code 1 and its status in the message. Naming both an address and a group for one slot is
    // already wrong on the command line and ends with 2.
    const CliCase cases[] = {
        {"speed-dial list without a file",
         {},
         {"speed-dial", "list"},
         0,
         {"speed-dial file {windir}/ruxsdial.dat (not there yet):\n", "  slot 0: empty\n",
          "  slot 9: empty\n"},
         {},
         [](const Scene& s) { EXPECT_FALSE(std::filesystem::exists(s.windir + "/ruxsdial.dat")); }},
        {"speed-dial set from a group",
         {},
         {"speed-dial", "set", "{book}", "2", "--to-group", "0"},
         0,
         {"speed-dial slot 2 holds group 0 of {book} (3 addresses)\n"},
         {},
         [&](const Scene& s) {
             // The slot must hold the group's name and its three members, not merely a mark that
             // it is used.
             const auto [info, count] = slotOf(s, 2);
             EXPECT_EQ(info.Used, 1u);
             EXPECT_EQ(info.Kind, static_cast<uint32_t>(RUXEL_KIND_GROUP));
             EXPECT_STREQ(info.GroupName, "Team");
             EXPECT_EQ(count, 3);
         }},
        {"speed-dial list of a filled slot",
         {{"speed-dial", "set", "{book}", "2", "--to-group", "0"},
          {"speed-dial", "set", "{book}", "5", "--to", "3"}},
         {"speed-dial", "list"},
         0,
         {"speed-dial file {windir}/ruxsdial.dat:\n", "  slot 1: empty\n",
          "  slot 2: group Team, 3 addresses:\n", "    [0] Bob Sample", "    [2] Dan Demo",
          "  slot 5: address, 1 address:\n", "    [0] Dan Demo: fax 12ab, sends by fax\n"}},
        {"speed-dial list as JSON",
         {{"speed-dial", "set", "{book}", "0", "--to", "0"}},
         {"speed-dial", "list", "--json"},
         0,
         {"{\"schema\":1,\"speed_dial_file\":\"{windir}/ruxsdial.dat\",\"exists\":true,"
          "\"slots\":[{\"slot\":0,\"used\":true,\"kind\":\"address\",\"group_name\":\"\","
          "\"addresses\":[" +
          kAda +
          "]},{\"slot\":1,\"used\":false,\"kind\":null,\"group_name\":\"\","
          "\"addresses\":[]},"},
         {},
         nullptr,
         true},
        {"speed-dial set keeps the other slots",
         {{"speed-dial", "set", "{book}", "1", "--to", "1"}},
         {"speed-dial", "set", "{book}", "4", "--to", "2"},
         0,
         {"speed-dial slot 4 holds address 2"},
         {},
         [&](const Scene& s) {
             // Both slots live in one file, so filling slot 4 has to carry over what the earlier
             // command put into slot 1.
             EXPECT_EQ(slotOf(s, 1).second, 1);
             EXPECT_EQ(slotOf(s, 4).second, 1);
         }},
        {"speed-dial set of slot 10",
         {},
         {"speed-dial", "set", "{book}", "10", "--to", "0"},
         1,
         {},
         {"cannot fill speed-dial slot 10: ruxelSetSpeedDialFromIndexData: the slot number is "
          "above "
          "9. (RUXEL_E_SPEED_DIAL_SLOT_SET -30107)"}},
        {"speed-dial set of an address the book lacks",
         {},
         {"speed-dial", "set", "{book}", "3", "--to", "7"},
         1,
         {},
         {"(RUXEL_E_SPEED_DIAL_ADDR_INDEX -30108)"}},
        {"speed-dial set with both destinations",
         {},
         {"speed-dial", "set", "{book}", "3", "--to", "0", "--to-group", "0"},
         2,
         {},
         {"speed-dial set takes one of --to and --to-group"}},
        {"speed-dial clear",
         {{"speed-dial", "set", "{book}", "2", "--to-group", "0"},
          {"speed-dial", "set", "{book}", "3", "--to", "0"}},
         {"speed-dial", "clear", "2"},
         0,
         {"speed-dial slot 2 is empty\n"},
         {},
         [&](const Scene& s) {
             // Clearing slot 2 has to write the file again with slot 3 still in it; the second
             // check catches a clear that drops more than it was asked to.
             EXPECT_EQ(slotOf(s, 2).first.Used, 0u);
             EXPECT_EQ(slotOf(s, 3).second, 1);
         }},
        {"speed-dial clear of slot 10",
         {},
         {"speed-dial", "clear", "10"},
         1,
         {},
         {"ruxelDeleteSpeedDial: the slot number is above 9. (RUXEL_E_SPEED_DIAL_SLOT_DELETE "
          "-30110)"}},
    };
    for (const CliCase& c : cases) Check(c);
}

TEST_F(CliTest, SettingsShow) {
    // The second row follows a send to Ada and Team. The saved list still shows the two choices,
    // while the destinations are the three single addresses: Ada, Bob and Dan, without Carol, who
    // has no fax number. The expected JSON stops inside the slots, as the row is about what stands
    // before them; IsJsonDocument still reads the output to its end.
    const CliCase cases[] = {
        {"settings show on a fresh directory",
         {},
         {"settings", "show"},
         0,
         {"directory {windir} (chosen by WINDIR)\n",
          "settings file {windir}/ruxst04a.ini (not there yet)\n",
          "speed-dial file {windir}/ruxsdial.dat (not there yet):\n"}},
        {"settings show after a send",
         {{"send", "{book}", "--to", "0", "--to-group", "0", "--save"},
          {"speed-dial", "set", "{book}", "1", "--to", "2"}},
         {"settings", "show"},
         0,
         {"settings file {windir}/ruxst04a.ini:\n",
          "  saved select-dial list: address 0, group 0\n",
          "  destinations for the sending component: 3\n",
          "    1: name Ada Example, fax +44 20 7946 0001, company Example Ltd, send FAX\n",
          "    2: name Bob Sample, fax +1 555 0100, email bob@example.org, send EMAIL\n",
          "    3: name Dan Demo, fax 12ab, send FAX\n", "speed-dial file {windir}/ruxsdial.dat:\n",
          "  slot 1: address, 1 address:\n", "    [0] Carol Test"}},
        {"settings show as JSON",
         {{"send", "{book}", "--to", "3", "--save"}},
         {"settings", "show", "--json"},
         0,
         {"{\"schema\":1,\"directory\":{\"path\":\"{windir}\",\"chosen_by\":\"WINDIR\"},"
          "\"settings_file\":{\"path\":\"{windir}/ruxst04a.ini\",\"exists\":true,\"select_dial\":"
          "[{\"kind\":\"address\",\"index\":3}],\"destination_count\":1,\"destinations\":[{"
          "\"section\":1,\"name\":\"Dan Demo\",\"fax\":\"12ab\",\"company\":\"\",\"department\":"
          "\"\",\"device\":\"\",\"email\":\"\",\"send\":\"FAX\"}]},\"speed_dial_file\":{\"path\":"
          "\"{windir}/ruxsdial.dat\",\"exists\":false,\"slots\":[{\"slot\":0,"},
         {},
         nullptr,
         true},
        {"settings show of a --settings-file",
         {},
         {"settings", "show", "--settings-file", "{dir}/x.ini"},
         0,
         {"settings file {dir}/x.ini (not there yet)\n"}},
    };
    for (const CliCase& c : cases) Check(c);
}

// Where the files live without WINDIR, and which provider the setting names:
// the program reports what the library itself would use.
TEST_F(CliTest, SettingsShowFollowsTheLibrarysDefaults) {
    MakeScene();
    ASSERT_FALSE(HasFatalFailure());
    const std::string data = scene_.dir + "/data";
    const std::string etc = scene_.dir + "/etc";
    std::filesystem::create_directory(etc);
    // The mode is set explicitly so that the umask of the caller has no say in it. The directory
    // stays the same for both cases below, and only the mode of the setting file differs.
    ASSERT_EQ(chmod(etc.c_str(), 0755), 0);
    const std::string setting = etc + "/wabpath.cfg";
    std::ofstream(setting) << "/opt/provider/libexample.so\n";
    // WINDIR would decide the directory before XDG_DATA_HOME is asked, so it has to go. TearDown
    // puts the old value back.
    unsetenv("WINDIR");
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("RUXELAB_CONFIG_DIR", etc.c_str(), 1);

    // One setting file in two modes. With 0644 only its owner can write to it and the provider it
    // names is reported; with 0666 anyone can, so the program must ignore it and show the fallback
    // name.
    struct Case {
        mode_t settingMode;
        const char* line;
    };
    for (const Case& c : {Case{0644, "provider /opt/provider/libexample.so (setting "},
                          Case{0666, "provider WAB32.DLL (the fallback name) (setting "}}) {
        // Done with chmod before each run, because a mode given at creation would be cut by the
        // umask and 0666 might never be reached.
        ASSERT_EQ(chmod(setting.c_str(), c.settingMode), 0);
        const CliRun run = Run({"settings", "show"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("directory " + data + "/ruxelab (chosen by XDG_DATA_HOME)\n"),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find(c.line), std::string::npos) << run.out;
        // Both the provider and the reason are checked, so that a fallback for some other cause
        // would not pass as the refusal of a file open to others.
        EXPECT_NE(run.out.find(c.settingMode == 0644 ? ": configured)" : ": ignored (not trusted)"),
                  std::string::npos)
            << run.out;
    }
    // A save with the defaults goes where "settings show" said.
    const CliRun send = Run({"send", "{book}", "--to", "0", "--save"});
    EXPECT_EQ(send.exitCode, 0) << send.err;
    // The test made no directory for the data, so the file can exist only if the program created
    // the path down to it.
    EXPECT_TRUE(std::filesystem::exists(data + "/ruxelab/ruxst04a.ini"));
    // TearDown restores WINDIR and nothing else, so these two are removed here, after the last run
    // that needs them; otherwise later tests in this process would inherit paths of a deleted
    // scene.
    unsetenv("XDG_DATA_HOME");
    unsetenv("RUXELAB_CONFIG_DIR");
}

// Every command has its help under "help COMMAND", "COMMAND --help" and
// "COMMAND -h", each beginning with its usage line.
TEST_F(CliTest, HelpOfEveryCommand) {
    MakeScene();
    ASSERT_FALSE(HasFatalFailure());
    // The commands are taken from the program's own help, so a command added there is tested
    // without a change here.
    const CliRun program = Run({"--help"});
    ASSERT_EQ(program.exitCode, 0);
    // The short flag has to give the same text as the long one, not just a similar page.
    EXPECT_EQ(Run({"-h"}).out, program.out);
    const size_t listed = program.out.find("commands:\n");
    ASSERT_NE(listed, std::string::npos);
    std::vector<std::vector<std::string>> names;
    // "commands:\n" has 10 characters, so the stream starts at the first line of the list. The
    // loop ends at the first line that is not indented by two spaces, which is where the list
    // ends.
    std::istringstream lines(program.out.substr(listed + 10));
    for (std::string line; std::getline(lines, line) && line.starts_with("  ");) {
        std::istringstream words(line);
        std::vector<std::string> name;
        std::string word;
        words >> word;
        name.push_back(word);
        // These three words are families whose commands have two-word names: a line that starts
        // with "group add" gives both words, one that starts with "list" only the first.
        if (word == "group" || word == "speed-dial" || word == "settings") {
            words >> word;
            name.push_back(word);
        }
        names.push_back(name);
    }
    // Guards the loop below: a change in the layout of the help could leave the list empty or cut
    // short, and the test would then pass without having looked at anything.
    for (const char* expected : {"list", "set", "delete", "export-vcard", "settings"}) {
        EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const auto& n) {
            return n[0] == expected;
        })) << expected;
    }
    for (const auto& name : names) {
        std::string joined;
        // Puts the words together again with single spaces, "group" and "add" to "group add", for
        // the usage line and the trace.
        for (const std::string& word : name) joined += (joined.empty() ? "" : " ") + word;
        SCOPED_TRACE(joined);
        std::vector<std::string> help{"help"};
        help.insert(help.end(), name.begin(), name.end());
        const CliRun run = Run(help);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // The space after the name matters: without it the usage of "settings" would be accepted
        // for "set".
        EXPECT_EQ(run.out.rfind("usage: ruxelab " + joined + " ", 0), 0u) << run.out;
        for (const char* flag : {"--help", "-h"}) {
            std::vector<std::string> args = name;
            args.push_back(flag);
            // The output is compared with that of "help COMMAND", so the usage line checked above
            // holds for the flags too.
            EXPECT_EQ(Run(args).out, run.out) << flag;
        }
    }
    // A family without a subcommand is a usage error, but asking for its help is not: it must show
    // the usage of its commands.
    const CliRun family = Run({"help", "group"});
    EXPECT_EQ(family.exitCode, 0);
    EXPECT_NE(family.out.find("usage: ruxelab group add "), std::string::npos) << family.out;
    EXPECT_NE(family.out.find("usage: ruxelab group list "), std::string::npos) << family.out;
}

// A file that is not a book is neither shown as an empty book nor replaced
// by one: every command fails with the file's name and leaves it byte for
// byte, mode included.
TEST_F(CliTest, FilesThatAreNotBooks) {
    // The length is given because the bytes contain zeros; without it the string would end at the
    // first one, after 8 bytes. The parts are 8, 4, 4 and 4 bytes long, 20 together.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01", 20);
    struct Foreign {
        const char* what;
        std::string bytes;
    };
    // The last two come close to a book: one is a bare card without the lines of a book around it,
    // the other has a line of the book format, but only after other text. Neither may be taken for
    // a book.
    const Foreign files[] = {
        {"a copy of /etc/passwd", ReadWholeFile("/etc/passwd")},
        {"a PNG image", png},
        {"a vCard file", "BEGIN:VCARD\r\nFN:Not a book\r\nEND:VCARD\r\n"},
        {"text with BEGIN:GROUP further down", "notes\nBEGIN:GROUP\nGNUM:0\nEND:GROUP\n"},
    };
    // Reading and writing commands are mixed on purpose. For the reading ones the danger is an
    // empty listing that looks like a success, for the writing ones the loss of the file's
    // contents.
    const std::vector<std::vector<std::string>> commands = {
        {"list", "{dir}/f"},
        {"show", "{dir}/f", "0"},
        {"add", "{dir}/f", "--name", "X"},
        {"set", "{dir}/f", "0", "--fax", "1"},
        {"delete", "{dir}/f", "0"},
        {"group", "add", "{dir}/f", "G", "0"},
        {"import-vcard", "{dir}/f", "{dir}/card.vcf"},
        {"send", "{dir}/f", "--to", "0"},
    };
    for (const Foreign& file : files) {
        SCOPED_TRACE(file.what);
        // The scene is new for each file but shared by the commands, which run one after another
        // on the same file; since none may change it, each still meets the original bytes.
        MakeScene();
        ASSERT_FALSE(HasFatalFailure());
        const std::string path = scene_.dir + "/f";
        std::ofstream(path, std::ios::binary) << file.bytes;
        // A mode unlike the usual defaults, so that a file that was replaced and not left alone
        // would probably show it even if the bytes were the same.
        ASSERT_EQ(chmod(path.c_str(), 0640), 0);
        for (const auto& command : commands) {
            SCOPED_TRACE(command[0]);
            const CliRun run = Run(command);
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.out, "");
            // Only the beginning of the message is fixed: the program's name, the path and the
            // reason. What follows may differ between the files.
            EXPECT_EQ(run.err.rfind("ruxelab: " + path + ": not a book file", 0), 0u) << run.err;
            EXPECT_EQ(ReadWholeFile(path), file.bytes);
            struct stat info {};
            ASSERT_EQ(stat(path.c_str(), &info), 0);
            // The mask keeps the permission bits and drops the file type, which st_mode also
            // carries.
            EXPECT_EQ(info.st_mode & 07777, 0640u);
        }
    }
}

TEST_F(CliTest, BooksThatAreEmptyOrStartAsBooks) {
    // The counterpart of the test above: an empty file counts as a book without entries and may be
    // added to, and a byte-order mark with a blank line behind it does not stop a file from being
    // a book.
    const CliCase cases[] = {
        {"list of an empty file",
         {},
         {"list", "{dir}/empty.txt"},
         0,
         {"{dir}/empty.txt: 0 addresses\n", "0 groups\n"}},
        {"add to an empty file",
         {},
         {"add", "{dir}/empty.txt", "--name", "First"},
         0,
         {"added address [0] First to {dir}/empty.txt\n"}},
        {"list of a book with a byte-order mark and CR LF",
         {},
         {"list", "{dir}/bom.txt"},
         0,
         {"{dir}/bom.txt: 1 address:\n", "  [0] Given Family: fax 0123"}},
    };
    for (const CliCase& c : cases) {
        // These rows need two more files, so the loop does the work of Check itself: it makes the
        // scene, adds the files and calls CheckHere, which leaves the scene as it is. Check would
        // throw the files away.
        MakeScene();
        ASSERT_FALSE(HasFatalFailure());
        // Opening the stream creates the file, and the temporary closes it again at once with
        // nothing written.
        std::ofstream(scene_.dir + "/empty.txt");
        // Has the three bytes of the UTF-8 byte-order mark and an empty line before the first
        // entry. The name stands as family and given name and must be listed as "Given Family".
        std::ofstream(scene_.dir + "/bom.txt", std::ios::binary)
            << "\xEF\xBB\xBF\r\nBEGIN:ADDRESS\r\nANUM:1\r\nBEGIN:VCARD\r\nN:Family;Given;;;\r\n"
               "TEL;FAX:0123\r\nEND:VCARD\r\nEND:ADDRESS\r\n";
        CheckHere(c);
    }
}

TEST_F(CliTest, SetChangesAnAddressInPlace) {
    const CliCase cases[] = {
        {"set of the fax number and the name",
         {{"send", "{book}", "--to", "3", "--to-group", "0", "--save"}},
         {"set", "{book}", "1", "--fax", "+1 555 0199", "--name", "Bob Renamed"},
         0,
         {"changed address [1] Bob Renamed in {book}\n"},
         {},
         [](const Scene& s) {
             const auto loaded = Load(s.book);
             ASSERT_EQ(loaded->status, RUXEL_OK);
             // Compares the whole list, so that a changed address that was removed and added again
             // at the end would be noticed: Bob must still be at position 1.
             EXPECT_EQ(Names(loaded->book), (std::vector<std::string>{"Ada Example", "Bob Renamed",
                                                                      "Carol Test", "Dan Demo"}));
             AddrData a;
             ASSERT_EQ(ruxelGetAddrData(loaded->book, 1, &a), RUXEL_OK);
             EXPECT_STREQ(a.FaxNumber, "+1 555 0199");
             EXPECT_STREQ(a.Email, "bob@example.org");  // not named: kept
             EXPECT_EQ(a.SendMode, RUXEL_SEND_EMAIL);
             // Team held Bob as member 1 before the change and must still do so, as his position
             // stayed the same.
             EXPECT_EQ(ruxel::test::GroupMembers(loaded->book, 0),
                       (std::vector<uint32_t>{1, 2, 3}));
             // Nothing was renumbered: the saved list is as the send left it.
             EXPECT_NE(ReadWholeFile(s.windir + "/ruxst04a.ini").find("LIST=3;268435456\r\n"),
                       std::string::npos);
         }},
        {"set empties a field and changes the send mode",
         {},
         {"set", "{book}", "2", "--email=", "--mode", "fax", "--long-call", "3"},
         0,
         {"changed address [2] Carol Test in {book}\n"},
         {},
         [](const Scene& s) {
             const auto loaded = Load(s.book);
             AddrData a;
             ASSERT_EQ(ruxelGetAddrData(loaded->book, 2, &a), RUXEL_OK);
             // "--email=" carries an empty value, which empties the field; that is different from
             // "--email" without a value, which would be a usage error. The mode is changed to fax
             // although Carol has no fax number, so the command must not insist that the two fit.
             EXPECT_STREQ(a.Email, "");
             EXPECT_EQ(a.SendMode, RUXEL_SEND_FAX);
             EXPECT_EQ(a.LongCall, 3);
         }},
        {"set without a change",
         {},
         {"set", "{book}", "0"},
         2,
         {},
         {"set needs at least one field option"}},
        {"set of an address the book lacks",
         {},
         {"set", "{book}", "4", "--fax", "1"},
         1,
         {},
         {"{book} has no address 4 (it holds 4)"},
         [](const Scene& s) { ExpectBook(s, kFourNames, 2); }},
        {"set of a value longer than its field",
         {},
         {"set", "{book}", "0", "--fax", std::string(41, '1')},
         2,
         {},
         {"--fax holds at most 40 bytes"}},
        {"set of a book that is not there",
         {},
         {"set", "{dir}/none.txt", "0", "--fax", "1"},
         1,
         {},
         {"{dir}/none.txt: cannot load: No such file or directory"},
         [](const Scene& s) { EXPECT_FALSE(std::filesystem::exists(s.dir + "/none.txt")); }},
    };
    for (const CliCase& c : cases) Check(c);
}

// The library's sentence for a status and the system error number come
// with --verbose only, before or after the command.
TEST_F(CliTest, VerboseMessages) {
    // Ends with the closing bracket and no line end, so the rows can say what follows it: a
    // newline directly behind it proves that the short form has no explanation, and the sentence
    // below proves that the long form has one.
    const std::string brief =
        "ruxelab: {dir}/missing.vcf: cannot read: No such file or directory (RUXEL_E_FILE_OPEN "
        "-11101)";
    // Begins with the space that separates it from the status, and holds only the start of the
    // library's sentence.
    const std::string sentence = " The address-book file, a vCard file or the settings file";
    // The rows use --literal because the library itself then reads the file, so there is a status
    // to explain; without it the message for a missing card file has none.
    const CliCase cases[] = {
        {"without --verbose",
         {},
         {"import-vcard", "{book}", "{dir}/missing.vcf", "--literal"},
         1,
         {},
         {brief + "\n"}},
        {"--verbose after the command",
         {},
         {"import-vcard", "{book}", "{dir}/missing.vcf", "--literal", "--verbose"},
         1,
         {},
         {brief + sentence, "System error 2.\n"}},
        {"--verbose before the command",
         {},
         {"--verbose", "import-vcard", "{book}", "{dir}/missing.vcf", "--literal"},
         1,
         {},
         {brief + sentence}},
    };
    for (const CliCase& c : cases) Check(c);
}

// Cards as people's tools write them, several to a file: every card is
// read as the vCard-directory provider reads it and lands where its mapping
// puts it; what cannot be taken is named.
TEST_F(CliTest, ImportVcardReadsEveryCardAsTheProviderDoes) {
    MakeScene();
    ASSERT_FALSE(HasFatalFailure());
    const std::string file = scene_.dir + "/many.vcf";
    // Five cards in one file, each for a reason of its own: two fax numbers, no fax number at all,
    // an older encoding, a group, and an empty card. Together they give four addresses and two
    // cards that are passed over.
    std::ofstream(file, std::ios::binary)
        // 3.0 as khard writes it: lower-case types, a business and a home fax.
        << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Maja Lindqvist\r\nN:Lindqvist;Maja;;;\r\n"
           "TEL;TYPE=fax,work:+46 8 100\r\nTEL;TYPE=fax,home:+46 8 200\r\n"
           "TEL;type=cell:+46 70 300\r\nEMAIL;TYPE=work:maja@example.se\r\n"
           "ORG:Lindqvist AB\r\nEND:VCARD\r\n"
           // 4.0 without a fax, a folded line and an escaped comma.
           "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ola Nordmann\\, jr.\r\nEMAIL;PREF=1:ola@exa\r\n"
           " mple.no\r\nTEL;TYPE=work:+47 22 00\r\nEND:VCARD\r\n"
           // 2.1 with quoted-printable Latin-1 and a group prefix.
           "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:J=F6rg "
           "M=FCller\r\nitem1.TEL;FAX:+49 30 1\r\nEND:VCARD\r\n"
           // A group card and a card without properties.
           "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Team\r\nEND:VCARD\r\n"
           "BEGIN:VCARD\r\nEND:VCARD\r\n";
    const CliRun run = Run({"import-vcard", "{book}", file});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // A card with two fax numbers becomes two addresses, since an address has one. From then on
    // the two counts differ: card 2 is address 6 and card 3 address 7. Each line is searched on
    // its own, so the order of the list does not matter.
    for (const std::string& line :
         {"imported card 1 (business fax) of " + file + " as address [4] Maja Lindqvist\n",
          "imported card 1 (home fax) of " + file + " as address [5] Maja Lindqvist\n",
          "imported card 2 of " + file + " as address [6] Ola Nordmann, jr.\n",
          "imported card 3 of " + file + " as address [7] J\xc3\xb6rg M\xc3\xbcller\n",
          "passed over card 5 of " + file + ": the card holds no property\n",
          "passed over card 4 (Team) of " + file + ": a group card",
          "imported 4 addresses into " + scene_.book + ", passed over 2 cards\n"}) {
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    }

    const auto loaded = Load(scene_.book);
    ASSERT_EQ(loaded->status, RUXEL_OK);
    // Four addresses from the scene and four from the cards. The loop below reads up to position
    // 7, so a wrong count has to end the test here.
    ASSERT_EQ(ruxel::test::AddrCount(loaded->book), 8);
    // The fields that show where each property of a card must land. An empty text is an
    // expectation as well: the field has to stay empty.
    struct Expected {
        uint32_t index;
        const char* name;
        const char* fax;
        const char* email;
        const char* mobile;
        const char* workPhone;
        uint16_t mode;
    };
    // Both entries for Maja share the e-mail address and the mobile number and differ in fax
    // number and mode, business or home fax. The folded e-mail line of card 2 has to be joined
    // without its leading space, and as that card has no fax number, its mode is e-mail.
    for (const Expected& e : {
             Expected{4, "Maja Lindqvist", "+46 8 100", "maja@example.se", "+46 70 300", "",
                      RUXEL_SEND_FAX},
             Expected{5, "Maja Lindqvist", "+46 8 200", "maja@example.se", "+46 70 300", "",
                      RUXEL_SEND_HOME_FAX},
             Expected{6, "Ola Nordmann, jr.", "", "ola@example.no", "", "+47 22 00",
                      RUXEL_SEND_EMAIL},
             Expected{7, "J\xc3\xb6rg M\xc3\xbcller", "+49 30 1", "", "", "", RUXEL_SEND_FAX},
         }) {
        SCOPED_TRACE(e.name);
        AddrData a;
        ASSERT_EQ(ruxelGetAddrData(loaded->book, e.index, &a), RUXEL_OK);
        EXPECT_STREQ(a.Name, e.name);
        EXPECT_STREQ(a.FaxNumber, e.fax);
        EXPECT_STREQ(a.Email, e.email);
        EXPECT_STREQ(a.MobilePhone, e.mobile);
        EXPECT_STREQ(a.WorkPhone, e.workPhone);
        EXPECT_EQ(a.SendMode, e.mode);
    }
    AddrData maja;
    ASSERT_EQ(ruxelGetAddrData(loaded->book, 4, &maja), RUXEL_OK);
    // Checked apart from the table because only the first card names a company.
    EXPECT_STREQ(maja.Company, "Lindqvist AB");

    // --literal keeps the library's own reading: the first card only.
    const CliRun literal = Run({"import-vcard", "{book}", file, "--literal"});
    ASSERT_EQ(literal.exitCode, 0) << literal.err;
    // The same file now gives one address from card 1, so neither its second fax number nor the
    // later cards were used.
    EXPECT_NE(literal.out.find("imported 1 address into"), std::string::npos) << literal.out;
}

// Runs a shell command; its output, or "exit N" when it failed.
std::string Shell(const std::string& command, const std::string& dir) {
    // The output goes through a file in the directory of the scene, which disappears with it.
    // Input comes from /dev/null, so a tool that asks a question gets an end of file and does not
    // hang the test. The command reaches the shell as it is, so a path with a space would need
    // quotes.
    const std::string out = dir + "/shell.out";
    const int status = std::system((command + " >" + out + " 2>&1 </dev/null").c_str());
    const std::string text = ReadWholeFile(out);
    // The number is the raw result of std::system, which on Linux is a wait status: a command that
    // ended with 1 appears as "exit 256". It serves to mark the failure and is not compared with
    // anything.
    return status == 0 ? text : "exit " + std::to_string(status) + ": " + text;
}

// vCard 3.0 and 4.0 as the program writes them, read back by two real
// peers (python3-vobject and khard, in a configuration home of its own)
// and by the program itself: the same name, numbers and e-mail address.
TEST_F(CliTest, ExportVcardVersionsReadBackByPeers) {
    // Two letters outside ASCII, as UTF-8 bytes, test the encoding on the whole way. A hexadecimal
    // escape runs on as far as hexadecimal digits follow; the space and the "r" behind the two
    // escapes end them.
    const std::string name = "Zo\xc3\xab Lind-\xc3\x84rger";
    for (const char* version : {"3.0", "4.0"}) {
        SCOPED_TRACE(version);
        MakeScene();
        ASSERT_FALSE(HasFatalFailure());
        // The address is added through the program and takes position 4, the one exported below.
        // The comma in the company is there because a vCard has to escape it.
        ASSERT_EQ(Run({"add", "{book}", "--name", name, "--company", "Acme, Inc", "--fax",
                       "+44 20 7946 0999", "--email", "zoe@example.org", "--work-phone",
                       "+44 20 7946 0100", "--mobile", "+44 7700 900123"})
                      .exitCode,
                  0);
        // The card lies in a directory of its own because khard is given that whole directory as
        // an address book.
        const std::string card = scene_.dir + "/books/zoe.vcf";
        std::filesystem::create_directories(scene_.dir + "/books");
        const CliRun run = Run({"export-vcard", "{book}", "4", card, "--vcard-version", version});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find(std::string("(vCard ") + version + ")"), std::string::npos);
        const std::string text = ReadWholeFile(card);
        EXPECT_NE(text.find(std::string("VERSION:") + version + "\r\n"), std::string::npos);
        // A plain comma would divide the value for some readers, so the file must hold it with a
        // backslash, while the import at the end must give the company back without one.
        EXPECT_NE(text.find("ORG:Acme\\, Inc\r\n"), std::string::npos) << text;

        // Prints one line for each property. The types of a number are put in lower case and
        // sorted, since their order and spelling may differ between the versions: "work" and "fax"
        // come out as "fax,work".
        std::ofstream(scene_.dir + "/read.py")
            << "import sys, vobject\n"
               "c = vobject.readOne(open(sys.argv[1], encoding='utf-8').read())\n"
               "print('FN', c.fn.value)\n"
               "print('UID', c.uid.value)\n"
               "for t in c.contents['tel']:\n"
               "    print('TEL', ','.join(sorted(x.lower() for x in t.params['TYPE'])), t.value)\n"
               "print('EMAIL', c.email.value)\n";
        const std::string vobject =
            Shell("/usr/bin/python3 " + scene_.dir + "/read.py " + card, scene_.dir);
        const size_t uidAt = text.find("UID:");
        ASSERT_NE(uidAt, std::string::npos);
        // The value lies between "UID:" and the end of its line. With "UID:abc" at 100 it starts
        // at 104, the line ends at 107, and 107 - 100 - 4 gives the length 3.
        const std::string uid = text.substr(uidAt + 4, text.find("\r\n", uidAt) - uidAt - 4);
        // The UID is taken from the file and not from a fixed text, so the check holds whatever
        // value the program chose; it also picks the card for khard below.
        for (const std::string& line :
             {"FN " + name + "\n", "UID " + uid + "\n",
              std::string("TEL fax,work +44 20 7946 0999\n"),
              std::string("TEL voice,work +44 20 7946 0100\n"),
              std::string("TEL cell +44 7700 900123\n"), std::string("EMAIL zoe@example.org\n")}) {
            EXPECT_NE(vobject.find(line), std::string::npos) << line << vobject;
        }

        // A home for khard inside the scene keeps the user's own configuration and cache out of
        // the result, and untouched.
        const std::string home = scene_.dir + "/home";
        std::filesystem::create_directories(home + "/config");
        std::ofstream(scene_.dir + "/khard.conf")
            << "[addressbooks]\n[[mine]]\npath = " << scene_.dir
            << "/books\n[general]\neditor = /bin/false\nmerge_editor = /bin/false\n";
        // The variables stand in front of the command, so the shell sets them for khard alone and
        // this process keeps its environment.
        const std::string khard =
            Shell("HOME=" + home + " XDG_CONFIG_HOME=" + home + "/config XDG_CACHE_HOME=" + home +
                      "/cache khard -c " + scene_.dir + "/khard.conf show --format yaml -u " + uid,
                  scene_.dir);
        // The types appear here as khard prints them, "work, voice" and not the sorted order of
        // the script above.
        for (const std::string& line :
             {"Formatted name: " + name + "\n", std::string("    fax, work: +44 20 7946 0999\n"),
              std::string("    work, voice: +44 20 7946 0100\n"),
              std::string("    cell: +44 7700 900123\n"), std::string("work: zoe@example.org\n")}) {
            EXPECT_NE(khard.find(line), std::string::npos) << line << khard;
        }

        // back.txt does not exist yet, so the import makes a new book and the card becomes address
        // 0.
        const CliRun back = Run({"import-vcard", "{dir}/back.txt", card});
        ASSERT_EQ(back.exitCode, 0) << back.err;
        const auto loaded = Load(scene_.dir + "/back.txt");
        AddrData a;
        ASSERT_EQ(ruxelGetAddrData(loaded->book, 0, &a), RUXEL_OK);
        // name is a std::string, so the characters are compared and not the addresses of two
        // arrays.
        EXPECT_EQ(a.Name, name);
        EXPECT_STREQ(a.FaxNumber, "+44 20 7946 0999");
        EXPECT_STREQ(a.Email, "zoe@example.org");
        EXPECT_STREQ(a.Company, "Acme, Inc");
    }
}

TEST_F(CliTest, ExportVcardVersionErrors) {
    // An unknown version is a usage error and ends with 2. For 3.0 the message about a missing
    // directory ends after the system's reason, whereas the default version adds the library's
    // status, as the export row in VCardFiles shows.
    const CliCase cases[] = {
        {"an unknown version",
         {},
         {"export-vcard", "{book}", "0", "{dir}/x.vcf", "--vcard-version", "5.0"},
         2,
         {},
         {"--vcard-version must be 2.1, 3.0 or 4.0"}},
        {"3.0 into a missing directory",
         {},
         {"export-vcard", "{book}", "0", "{dir}/no/x.vcf", "--vcard-version", "3.0"},
         1,
         {},
         {"ruxelab: {dir}/no/x.vcf: cannot write: No such file or directory\n"}},
        {"2.1 stays the default",
         {},
         {"export-vcard", "{book}", "0", "{dir}/x.vcf"},
         0,
         {"(vCard 2.1)\n"},
         {},
         [](const Scene& s) {
             // Looks into the file as well, so that the version named on stdout is the one that
             // was written.
             EXPECT_NE(ReadWholeFile(s.dir + "/x.vcf").find("VERSION:2.1\r\n"), std::string::npos);
         }},
    };
    for (const CliCase& c : cases) Check(c);
}

#ifdef RUXELAB_VCARD_PLUGIN
// A whole set of vCard directories through the provider plug-in: every
// view lands in the book after its addresses, the groups follow their
// members, and the program leaves no setting behind.
TEST_F(CliTest, ImportFromVcardDirectories) {
    MakeScene();
    ASSERT_FALSE(HasFatalFailure());
    const std::string work = scene_.dir + "/contacts/work";
    const std::string home = scene_.dir + "/contacts/home";
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(home);
    // One card with two fax numbers, which has to become two addresses, as it does in an import
    // from a file.
    std::ofstream(work + "/maja.vcf", std::ios::binary)
        << "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:maja-1\r\nFN:Maja Lindqvist\r\n"
           "TEL;TYPE=fax,work:+46 8 100\r\nTEL;TYPE=fax,home:+46 8 200\r\nEND:VCARD\r\n";
    // The group names its member by UID, not by position, so the import has to find the address
    // with that UID and store the position it received in the book.
    std::ofstream(home + "/two.vcf", std::ios::binary)
        << "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:ola-1\r\nFN:Ola Nordmann\r\nEMAIL:ola@example.no\r\n"
           "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Friends\r\n"
           "MEMBER:urn:uuid:ola-1\r\nEND:VCARD\r\n";
    const std::string tmp = scene_.dir + "/tmp";
    std::filesystem::create_directory(tmp);
    // Temporary files of the child go to a directory that starts out empty, so anything the
    // program forgets there can be seen afterwards.
    setenv("TMPDIR", tmp.c_str(), 1);
    // Points at a place that should not exist, so that a provider configured on this machine has
    // no influence; the plug-in is named on the command line.
    setenv("RUXELAB_CONFIG_DIR", "/nonexistent/config", 1);

    const CliRun run = Run(
        {"import", "{book}", "--from", "vcard-dir", work, home, "--plugin", RUXELAB_VCARD_PLUGIN});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");  // no progress note when stderr is no terminal
    // Three addresses come from two people: two for Maja, who has two fax numbers, and one for
    // Ola.
    EXPECT_NE(run.out.find("imported 3 addresses and 1 group from the vCard directories into " +
                           scene_.book + ", passed over 0\n"),
              std::string::npos)
        << run.out;
    const auto loaded = Load(scene_.book);
    ASSERT_EQ(loaded->status, RUXEL_OK);
    // The four addresses of the scene keep their positions, and the new ones follow in the order
    // of the directories on the command line, work before home.
    EXPECT_EQ(Names(loaded->book),
              (std::vector<std::string>{"Ada Example", "Bob Sample", "Carol Test", "Dan Demo",
                                        "Maja Lindqvist", "Maja Lindqvist", "Ola Nordmann"}));
    AddrData a;
    ASSERT_EQ(ruxelGetAddrData(loaded->book, 4, &a), RUXEL_OK);
    EXPECT_STREQ(a.FaxNumber, "+46 8 100");
    EXPECT_EQ(a.SendMode, RUXEL_SEND_FAX);
    ASSERT_EQ(ruxelGetAddrData(loaded->book, 5, &a), RUXEL_OK);
    EXPECT_STREQ(a.FaxNumber, "+46 8 200");
    EXPECT_EQ(a.SendMode, RUXEL_SEND_HOME_FAX);
    ASSERT_EQ(ruxelGetAddrData(loaded->book, 6, &a), RUXEL_OK);
    EXPECT_STREQ(a.Email, "ola@example.no");
    EXPECT_EQ(a.SendMode, RUXEL_SEND_EMAIL);
    // Asserted before group 2 is read: the scene has two groups, so the imported one is the third.
    ASSERT_EQ(ruxel::test::GroupCount(loaded->book), 3);
    GroupData g;
    ASSERT_EQ(ruxelGetGroupData(loaded->book, 2, &g), RUXEL_OK);
    EXPECT_STREQ(g.Name, "Friends");
    // Ola is the third of the new addresses, and with four in front of them that is position 6.
    EXPECT_EQ(ruxel::test::GroupMembers(loaded->book, 2), (std::vector<uint32_t>{6}));
    // The private configuration directory is gone.
    EXPECT_TRUE(std::filesystem::is_empty(tmp));

    // On a terminal the load shows a progress line on stderr and clears it.
    const CliRun shown =
        ruxel::test::RunCliOnTerminal({"import", scene_.dir + "/again.txt", "--from", "vcard-dir",
                                       work, "--plugin", RUXELAB_VCARD_PLUGIN},
                                      scene_.dir);
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    // The carriage return takes the cursor back to the start of the line, so each report
    // overwrites the one before.
    EXPECT_NE(shown.err.find("\rloading the vCard directories... 0 s"), std::string::npos)
        << shown.err;
    // A carriage return followed by the terminal sequence that erases to the end of the line: the
    // progress note must not stay on the screen.
    EXPECT_NE(shown.err.find("\r\x1b[K"), std::string::npos) << shown.err;
    // stdout still goes to a file, so the result is free of progress text. Only the work directory
    // was given this time, hence two addresses.
    EXPECT_NE(shown.out.find("imported 2 addresses"), std::string::npos) << shown.out;
    // Must come before the rows below. MakeScene takes its place from temp_directory_path, which
    // reads TMPDIR, and RemoveScene has by then deleted that directory with the old scene.
    unsetenv("TMPDIR");

    // The rows that get as far as a directory or a plug-in fail with 1 and must leave the book as
    // it was. A wrong source, or directories given together with the desktop, is a mistake on the
    // command line and ends with 2.
    const CliCase failures[] = {
        {"a directory that is not there",
         {},
         {"import", "{book}", "--from", "vcard-dir", "{dir}/nowhere", "--plugin",
          RUXELAB_VCARD_PLUGIN},
         1,
         {},
         {"ruxelab: {dir}/nowhere: cannot read: No such file or directory\n"},
         [](const Scene& s) { ExpectBook(s, kFourNames, 2); }},
        {"a plug-in that is not there",
         {},
         {"import", "{book}", "--from", "vcard-dir", "--plugin", "{dir}/none.so"},
         1,
         {},
         {"ruxelab: {dir}/none.so: cannot use the provider plug-in: No such file or directory\n"},
         [](const Scene& s) { ExpectBook(s, kFourNames, 2); }},
        {"a configured directory that is not there",
         {},
         {"import", "{book}", "--from", "vcard-dir", "--plugin", RUXELAB_VCARD_PLUGIN},
         1,
         {},
         {"ruxelab: cannot import: the directory /nonexistent/cards"},
         [](const Scene& s) { ExpectBook(s, kFourNames, 2); }},
        {"an unknown source",
         {},
         {"import", "{book}", "--from", "ldap"},
         2,
         {},
         {"--from must be"}},
        {"directories with the desktop",
         {},
         {"import", "{book}", "--from", "desktop", "{dir}"},
         2,
         {},
         {"directories are given only with --from vcard-dir"}},
    };
    // Supplies the directory for the row that names none, so its message must speak of this path.
    // The row with a directory on the command line must report its own instead.
    setenv("RUXELAB_VCARD_DIRS", "/nonexistent/cards", 1);
    for (const CliCase& c : failures) Check(c);
    unsetenv("RUXELAB_VCARD_DIRS");
    unsetenv("RUXELAB_CONFIG_DIR");
}
#endif

#ifdef RUXELAB_EDS_PLUGIN
// A desktop address book that cannot be reached (here: a session bus that
// is not there) fails the import with one line, and the book file is left
// as it was: an existing one keeps its entries, a missing one is not made.
TEST_F(CliTest, ImportFromAnUnreachableDesktopChangesNoFile) {
    ruxel::test::EnvScope env;
    // Set before the rows run, because the program inherits its environment when it is started. No
    // bus listens at this path, so the desktop's address book cannot be reached.
    env.Set("DBUS_SESSION_BUS_ADDRESS", std::string("unix:path=/nonexistent/bus"));
    env.Unset("DISPLAY");
    // One expected message for both rows, since the reason does not depend on whether the book
    // exists.
    const std::string failure =
        "cannot load the desktop address book: The open entry point of the address-book "
        "provider reported failure; ruxelGetLastError gives the system error the provider left, "
        "when it left one. (RUXEL_E_WAB_OPEN -11102)\n";
    // The rows differ only in the book. An existing one must keep its names and groups; for a
    // missing one the program must not create an empty file before it knows that there is
    // something to import.
    const CliCase cases[] = {
        {"an existing book",
         {},
         {"import", "{book}", "--from", "desktop", "--plugin", RUXELAB_EDS_PLUGIN},
         1,
         {},
         {"ruxelab: " + failure},
         [](const Scene& s) { ExpectBook(s, kFourNames, 2); }},
        {"a missing book",
         {},
         {"import", "{dir}/new.txt", "--from", "desktop", "--plugin", RUXELAB_EDS_PLUGIN},
         1,
         {},
         {"ruxelab: " + failure},
         [](const Scene& s) { EXPECT_FALSE(std::filesystem::exists(s.dir + "/new.txt")); }},
    };
    for (const CliCase& c : cases) Check(c);
}
#endif

// settings show lists the card directories the vCard-directory provider
// would read, where each came from, and why a load would fail.
TEST_F(CliTest, SettingsShowListsTheCardDirectories) {
    MakeScene();
    ASSERT_FALSE(HasFatalFailure());
    // The home directory lies in the scene, so the configuration files that are found are the ones
    // written below and not those of the user.
    const std::string home = scene_.dir + "/home";
    std::filesystem::create_directories(home + "/cfg/khard");
    std::filesystem::create_directories(home + "/cfg/vdirsyncer");
    // Of the three directories the configurations name, only this one is created; "gone" and
    // "synced" stay missing.
    std::filesystem::create_directories(home + "/books/work");
    // The paths begin with a tilde, so the program has to resolve them against HOME, which is set
    // below.
    std::ofstream(home + "/cfg/khard/khard.conf")
        << "[addressbooks]\n[[work]]\npath = ~/books/work\n[[gone]]\npath = ~/books/gone\n";
    std::ofstream(home + "/cfg/vdirsyncer/config")
        << "[storage cards]\ntype = \"filesystem\"\npath = \"" << home
        << "/synced\"\nfileext = \".vcf\"\n";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/cfg").c_str(), 1);
    // The variable would win over both configuration files, as the last part of the test shows, so
    // it must be absent for the first part.
    unsetenv("RUXELAB_VCARD_DIRS");

    // A missing card directory is something to report and not a failure of the command: it ends
    // with 0 and says that a load would fail.
    const CliRun plain = Run({"settings", "show"});
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    for (const std::string& line :
         {std::string("vCard directories (read by the vCard-directory provider):\n"),
          "  " + home + "/books/work (khard, " + home + "/cfg/khard/khard.conf [[work]])\n",
          "  " + home + "/books/gone (khard, ", "  " + home + "/synced (vdirsyncer, ",
          "  a load fails: the directory " + home + "/books/gone"}) {
        EXPECT_NE(plain.out.find(line), std::string::npos) << line << "\n" << plain.out;
    }

    const CliRun json = Run({"settings", "show", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_TRUE(ruxel::test::IsJsonDocument(json.out)) << json.out;
    // "path" is the resolved directory and "written" the text as it stands in the configuration,
    // here with its tilde, so that a user can find the line again.
    EXPECT_NE(json.out.find("\"vcard_directories\":{\"directories\":[{\"path\":\"" + home +
                            "/books/work\",\"written\":\"~/books/work\",\"source\":\"khard\""),
              std::string::npos)
        << json.out;
    // Two directories are missing, but the failure names "gone", which comes first in the list.
    // Error 2 is the system's number for a file that does not exist.
    EXPECT_NE(json.out.find("\"failure\":{\"path\":\"" + home + "/books/gone\",\"error\":2,"),
              std::string::npos)
        << json.out;

    // The variable wins over every file; an existing directory is no failure.
    setenv("RUXELAB_VCARD_DIRS", (home + "/books/work").c_str(), 1);
    const CliRun variable = Run({"settings", "show", "--json"});
    // The list now begins with the directory from the variable, and as it was given as a full
    // path, "path" and "written" are the same.
    EXPECT_NE(
        variable.out.find("\"directories\":[{\"path\":\"" + home + "/books/work\",\"written\":\"" +
                          home + "/books/work\",\"source\":\"RUXELAB_VCARD_DIRS\""),
        std::string::npos)
        << variable.out;
    EXPECT_NE(variable.out.find("\"failure\":null}"), std::string::npos) << variable.out;
    unsetenv("RUXELAB_VCARD_DIRS");
    unsetenv("XDG_CONFIG_HOME");
    // TearDown does not look after HOME, so it is put back here. An empty oldHome_ counts as a
    // variable that was not set.
    if (oldHome_.empty()) {
        unsetenv("HOME");
    } else {
        setenv("HOME", oldHome_.c_str(), 1);
    }
}

}  // namespace
