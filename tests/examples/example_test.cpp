// The example program, run as a newcomer runs it: from an empty current
// directory, with its own temporary directory and home. It must tell the send
// in words, write only into the temporary directory it names, and leave
// nothing behind unless asked to.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/book_fixture.h"

namespace {

namespace fs = std::filesystem;

// Both texts stay empty when the process could not be started or waited for. An exit code of 127
// means the child failed before the program took over.
struct ExampleRun {
    int exitCode = -1;  // -1: the program did not exit normally
    std::string out;
    std::string err;
};

// Binary mode keeps the "\r\n" line ends that the settings checks look for. A file that cannot be
// opened gives an empty string.
std::string ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sorted because a directory is listed in no particular order, while the callers compare with a
// fixed list.
std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every case gets an empty current directory, an empty $TMPDIR and an empty
// home (HOME and XDG_DATA_HOME, where the library keeps its per-user files),
// with WINDIR unset; the program's output is collected in a fourth directory.
class ExampleTest : public ::testing::Test {
 protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ruxexample-XXXXXX").string();
        // mkdtemp writes the final name over the X's in place, so root_ is set from the same
        // string, and only once the directory exists.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        for (const fs::path& dir : {Cwd(), Tmp(), Home(), Capture()}) fs::create_directory(dir);
        // An empty optional means the variable is to be unset. The "data" directory is named but
        // not created, so its mere appearance would make the home non-empty and be noticed.
        env_ = {{"TMPDIR", Tmp().string()},
                {"HOME", Home().string()},
                {"XDG_DATA_HOME", (Home() / "data").string()},
                {"WINDIR", std::nullopt}};
    }

    void TearDown() override {
        // TearDown also runs after a failed SetUp, when root_ may still be empty and there is
        // nothing to remove.
        if (!root_.empty()) fs::remove_all(root_);
    }

    fs::path Cwd() const { return root_ / "cwd"; }
    fs::path Tmp() const { return root_ / "tmp"; }
    fs::path Home() const { return root_ / "home"; }
    // Kept apart from the other three so that the captured output does not upset the checks that
    // those are empty.
    fs::path Capture() const { return root_ / "capture"; }

    // Starts the program in a child process, waits for its end and reads back what it wrote. The
    // environment and current directory change in the child alone, so one run cannot affect the
    // test process or a later run.
    ExampleRun RunExample(const std::vector<std::string>& args) {
        const std::string outPath = (Capture() / "out").string();
        const std::string errPath = (Capture() / "err").string();
        const std::string cwd = Cwd().string();
        std::vector<std::string> words{RUXELAB_EXAMPLE_PATH};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // The pointers refer into the strings of words, so they are taken only after the last
        // argument has been inserted; growing the vector later could leave them dangling.
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);

        ExampleRun run;
        const pid_t pid = fork();
        if (pid == 0) {
            for (const auto& [name, value] : env_) {
                if (value) {
                    setenv(name.c_str(), value->c_str(), 1);
                } else {
                    unsetenv(name.c_str());
                }
            }
            const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // _exit ends the child at once, without running the test program's exit handlers or
            // flushing output buffers copied by the fork.
            if (out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(127);
            dup2(out, 1);
            dup2(err, 2);
            execv(argv[0], argv.data());
            // Reached only when execv fails, as a successful call does not return.
            _exit(127);
        }
        if (pid < 0) return run;
        int status = 0;
        // The output files are read after the child has ended, so they are complete.
        if (waitpid(pid, &status, 0) != pid) return run;
        // A program killed by a signal leaves the code at -1, which no expected exit code matches.
        if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
        run.out = ReadWholeFile(outPath);
        run.err = ReadWholeFile(errPath);
        return run;
    }

    // The directory the program says it works in.
    static std::string NamedDirectory(const std::string& out) {
        // Cuts the path out from between this phrase and the next colon that ends a line; a colon
        // inside the path does not stop the search. Without either mark the result is empty, which
        // the callers treat as a failure.
        const std::string intro = "Its files are in the temporary directory ";
        const size_t at = out.find(intro);
        if (at == std::string::npos) return "";
        const size_t start = at + intro.size();
        const size_t end = out.find(":\n", start);
        return end == std::string::npos ? "" : out.substr(start, end - start);
    }

    // Nothing was written outside the temporary directory.
    void ExpectNothingElseWritten() {
        EXPECT_TRUE(fs::is_empty(Cwd())) << "the current directory got files";
        EXPECT_TRUE(fs::is_empty(Home())) << "the per-user data directory got files";
    }

    fs::path root_;
    std::map<std::string, std::optional<std::string>> env_;
};

// The sentences that tell the send, in the order they come.
const std::vector<std::string> kSentences = {
    "Loaded ",
    "the file did not exist, so the library created it empty.",
    "The book holds 5 addresses and 1 group:",
    "  [2] Carol Test   no fax number, e-mail carol@example.org",
    "group [0] Team, members: Bob Sample, Carol Test, Dan Demo, Eve Typo",
    "The library expands the 3 chosen destinations into the member list: the send\n"
    "reaches 4 of the 5 addresses.",
    "  Ada Example is reached because it was chosen on its own.",
    "  Bob Sample is reached as a member of group Team.",
    "  Carol Test, a member of group Team, is left out because the send mode asks for fax "
    "numbers and this address has none.",
    "  Dan Demo is reached as a member of group Team.",
    "  Eve Typo is reached as a member of group Team.",
    "  Dan Demo is chosen again on its own; the send still reaches each address only once.",
    "  address Ada Example: nothing found, it can be used.",
    "  group Team:\n    Carol Test has no fax number.\n"
    "    Eve Typo has a fax number that cannot be dialled",
    "  address Dan Demo: nothing found, it can be used.",
    "holds the 5 addresses and 1 group.",
    "    [DIALLIST] LIST=0;268435456;3 is the select-dial list",
    "address 0 (Ada Example), group 0 (Team), address 3 (Dan Demo).",
    "    [DIALLIST] Num=4 is the number of destinations of the send",
    "      [1] NAME=Ada Example, FAX=+44 20 7946 0001, COMP=Example Ltd, SEND=FAX\n"
    "      [2] NAME=Bob Sample, FAX=+1 555 0100, COMP=Sample Inc, EMAIL=bob@example.org, "
    "SEND=FAX\n"
    "      [3] NAME=Dan Demo, FAX=+49 30 1234567, COMP=Demo GmbH, SEND=FAX\n"
    "      [4] NAME=Eve Typo, FAX=0800-FAXME, SEND=FAX\n",
    "Loading the book again gives back 5 addresses, 1 group and, from the settings\n"
    "file, the 3 chosen destinations.",
};

TEST_F(ExampleTest, TellsTheSendInWordsAndRemovesItsDirectory) {
    const ExampleRun run = RunExample({});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Each search starts behind the previous match, so the sentences must come in this order,
    // though other text may stand between them. After a missing sentence the position stays put
    // and the rest are still checked.
    size_t from = 0;
    for (const std::string& sentence : kSentences) {
        const size_t at = run.out.find(sentence, from);
        EXPECT_NE(at, std::string::npos) << "missing, or out of order: " << sentence << "\n"
                                         << run.out;
        if (at != std::string::npos) from = at + sentence.size();
    }

    const std::string dir = NamedDirectory(run.out);
    ASSERT_NE(dir, "") << run.out;
    // The working directory must lie directly in $TMPDIR, which shows that the program follows the
    // variable.
    EXPECT_EQ(fs::path(dir).parent_path(), Tmp());
    for (const char* file : {"/book.txt", "/ruxst04a.ini"}) {
        EXPECT_NE(run.out.find(dir + file), std::string::npos) << file << " is not named";
    }
    EXPECT_NE(run.out.find("Removed book.txt, ruxst04a.ini and the directory " + dir + "."),
              std::string::npos);
    EXPECT_FALSE(fs::exists(dir));
    // Checked as well as the named directory, to catch anything left beside it.
    EXPECT_TRUE(fs::is_empty(Tmp()));
    ExpectNothingElseWritten();
}

// With --keep the files the output names are there and hold what it told.
TEST_F(ExampleTest, KeepLeavesTheNamedFiles) {
    const ExampleRun run = RunExample({"--keep"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string dir = NamedDirectory(run.out);
    ASSERT_NE(dir, "") << run.out;
    EXPECT_NE(run.out.find("--keep: the files stay in " + dir + "."), std::string::npos);
    ASSERT_TRUE(fs::is_directory(dir));
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"book.txt", "ruxst04a.ini"}));

    const std::string settings = ReadWholeFile(fs::path(dir) / "ruxst04a.ini");
    // The three numbers are the destinations as chosen, before expansion: address 0, group 0 and
    // address 3, as the program's own output explains them.
    EXPECT_NE(settings.find("LIST=0;268435456;3\r\n"), std::string::npos) << settings;
    // Ada and the four members of Team make five addresses. Carol drops out for want of a fax
    // number, and Dan, chosen both ways, counts once, which leaves four.
    EXPECT_NE(settings.find("Num=4\r\n"), std::string::npos) << settings;
    // Matched as one block so that the name and number are known to belong to the fourth section.
    // The number that cannot be dialled is written out unchanged.
    EXPECT_NE(settings.find("[4]\r\nNAME=Eve Typo\r\nFAX=0800-FAXME\r\n"), std::string::npos)
        << settings;

    ruxel::test::BookHandle book;
    // Reads the kept file through the library itself, so the test also shows that the book can be
    // loaded after the program has ended.
    ASSERT_EQ(ruxelLoadAddrBookEx(book, (fs::path(dir) / "book.txt").c_str(), 0), RUXEL_OK);
    EXPECT_EQ(ruxel::test::AddressNames(book),
              (std::vector<std::string>{"Ada Example", "Bob Sample", "Carol Test", "Dan Demo",
                                        "Eve Typo"}));
    // Members are positions in the address list counted from 0, so 1 to 4 are Bob to Eve, and Ada
    // at 0 is outside the group.
    EXPECT_EQ(ruxel::test::GroupMembers(book, 0), (std::vector<uint32_t>{1, 2, 3, 4}));
    ExpectNothingElseWritten();
}

// Options: help on stdout with 0; anything else is a usage error on stderr
// with 2. None of them creates a directory.
TEST_F(ExampleTest, HelpAndUsageErrors) {
    // The texts are fragments to be found in the stream, but an empty one is stricter: that stream
    // must then have no output at all.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out;
        std::string err;
    };
    // Help wins over --keep when both are given. A plain file name is refused in the same way as
    // an unknown option.
    const std::vector<Case> cases = {
        {{"--help"}, 0, "usage: ruxelab_example [--keep] [--help]", ""},
        {{"-h"}, 0, "usage: ruxelab_example", ""},
        {{"--keep", "--help"}, 0, "  --keep   keep the temporary directory", ""},
        {{"--bogus"}, 2, "", "ruxelab_example: unknown option '--bogus'\nusage: ruxelab_example"},
        {{"--keep", "book.txt"}, 2, "", "unknown option 'book.txt'"},
    };
    for (const Case& c : cases) {
        // Labels failures with the last argument, so each case needs at least one.
        SCOPED_TRACE(c.args.back());
        const ExampleRun run = RunExample(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        if (c.out.empty()) {
            EXPECT_EQ(run.out, "");
        } else {
            EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
        }
        if (c.err.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        }
        EXPECT_TRUE(fs::is_empty(Tmp()));
        ExpectNothingElseWritten();
    }
}

// A temporary directory that cannot be made, or whose files' paths would be
// too long for the library: exit 1 with a message, and nothing left behind.
TEST_F(ExampleTest, FailsCleanlyWithoutAUsableTemporaryDirectory) {
    // "<long>/ruxelab-example-XXXXXX" fits the 260-byte path buffer, but the
    // settings file's path in it does not.
    fs::path longTmp = Tmp();
    while (longTmp.string().size() < 230) longTmp /= "d";
    // Each "/d" adds two characters, so a shorter start ends at 230 or 231. The program's
    // directory adds 23, giving at most 254 plus the closing zero, which fits 260; "/ruxst04a.ini"
    // adds 13 more and goes past it.
    fs::create_directories(longTmp);

    struct Case {
        const char* name;
        std::string tmpdir;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"missing", (Tmp() / "missing").string(),
         "ruxelab_example: cannot create a temporary directory\n"},
        {"too long", longTmp.string(),
         "ruxelab_example: the temporary directory's path is too long\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces only this variable; the home and the other settings from SetUp stay in force
        // for each case.
        env_["TMPDIR"] = c.tmpdir;
        const ExampleRun run = RunExample({});
        EXPECT_EQ(run.exitCode, 1);
        // Compared whole rather than searched, so the message must be the only thing on stderr.
        EXPECT_EQ(run.err, c.err);
        // The program must not create a missing $TMPDIR by itself.
        EXPECT_FALSE(fs::exists(Tmp() / "missing"));
        // The text after the check is evaluated only on failure, when the directory has at least
        // one entry, so front() has something to return.
        EXPECT_TRUE(fs::is_empty(longTmp)) << Entries(longTmp).front();
        ExpectNothingElseWritten();
    }
}

}  // namespace
