// The plug-in's recipient dialog: the scripted answer for automation, the
// cancelled dialog without a terminal, and the text picker in a terminal
// (driven through a pseudo-terminal).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "book/addr_book.h"
#include "providers/vcard_dir_harness.h"
#include "ruxelab.h"
#include "support/book_fixture.h"

namespace {

using ruxel::test::BookHandle;
using vcardtest::ProviderSetup;

// A label's position gives its well number, counted from 1: Fax is well 1, Home well 2 and Mail
// well 3.
const char* const kLabels[] = {"Fax", "Home", "Mail"};

// What a confirmed pick put into the book: each select-dial entry as
// "name/send mode" for an address, "group name[members]" for a group.
std::vector<std::string> Picked(AddrBook* book) {
    // Keeps the order of the select-dial list. A pick from well 1 or 2 ends in "/1" and one from
    // well 3 in "/2", so the text also shows which kind of sending was chosen.
    std::vector<std::string> out;
    for (const SelectDialData& e : ruxel::test::SelectDial(book)) {
        if (e.Kind == RUXEL_KIND_ADDRESS) {
            const AddrData& a = book->Addresses[e.Index];
            out.push_back(std::string(a.Name) + "/" + std::to_string(a.SendMode));
        } else {
            // Index counts within the array that Kind selects: the same number means one entry in
            // Addresses and another in Groups.
            const GroupData& g = book->Groups[e.Index];
            out.push_back(std::string(g.Name) + "[" + std::to_string(g.MemberCount) + "]");
        }
    }
    return out;
}

// Holds one session for the whole test, so that a later dialog can start from an earlier pick.
// setup_ is declared first: the provider's environment stands before the session is opened, and it
// still stands when the destructor closes the session.
class Picker : public ::testing::Test {
 protected:
    Picker() : setup_({vcardtest::FixturePath("styles")}) {
        // EXPECT and not ASSERT, because a constructor cannot use the fatal form, which returns
        // from the function.
        EXPECT_EQ(ruxelInitWAB(&session_, 3, kLabels), RUXEL_OK);
    }
    ~Picker() override { ruxelExitWAB(session_); }

    // Opens one dialog on the shared session and hands back its status unchecked, since some tests
    // expect a cancelled dialog. With useSendMode 1 there are three wells; with 0 there are two,
    // and well 3 is refused.
    int32_t Open(AddrBook* book, uint32_t useSendMode = 1) {
        EXPECT_EQ(ruxelSetSendMode(book, RUXEL_FILTER_EMAIL), RUXEL_OK);
        CheckOptions options{sizeof(CheckOptions), useSendMode, 0, 0};
        CheckSummary summary{};
        return ruxelOpenWAB(session_, book, nullptr, &options, &summary);
    }
    ProviderSetup setup_;
    AbSession* session_ = nullptr;
};

TEST_F(Picker, AScriptedAnswerNamesEntriesByNameUidOrIdentifier) {
    // Entries are separated by a bar or a line break, blanks around them are ignored, and a line
    // starting with # is a comment. The first colon ends the well number; the later ones belong to
    // the identifier, as in 3:urn:uuid:... A # inside an identifier, as in the last entry, starts
    // no comment.
    setup_.env().Set(
        "RUXELAB_VCARD_PICK",
        "1:Maja Lindqvist | 2:vds-0001\n# a "
        "comment\n3:urn:uuid:7b1c2d3e-4f50-4a61-8b72-93a4b5c6d7e8"
        "|1:vcf:apple/"
        "0D9E8F7A-6B5C-4D3E-8F21-A1B2C3D4E5F6.vcf#0D9E8F7A-6B5C-4D3E-8F21-A1B2C3D4E5F6");
    BookHandle book;
    ASSERT_EQ(Open(book), RUXEL_OK);
    // Persons first, then the list with its members' business views.
    EXPECT_EQ(Picked(book),
              (std::vector<std::string>{"Maja Lindqvist/1", "J\xC3\xBCrgen M\xC3\xBCller/1",
                                        "Tom\xC3\xA1s Ferreira/2", "Cardiology Team[2]"}));
    // The home fax number was picked for the second well.
    EXPECT_STREQ(book.get()->Addresses[1].FaxNumber, "+49 30 7654321");
}

TEST_F(Picker, TheNextDialogOpensWithThePreviousPick) {
    setup_.env().Set("RUXELAB_VCARD_PICK", "2:Li Wei");
    BookHandle book;
    ASSERT_EQ(Open(book), RUXEL_OK);
    // Removed so that the answer can come from the file alone in the second dialog.
    setup_.env().Unset("RUXELAB_VCARD_PICK");
    vcardtest::TempDir dir;
    // The line "previous" stands for what the last dialog confirmed. Li Wei therefore comes back
    // first, followed by the newly named Priya Raman.
    const std::string answer = dir.Write("answer.txt", "previous\n1:Priya Raman\n");
    setup_.env().Set("RUXELAB_VCARD_PICK_FILE", answer);
    ASSERT_EQ(Open(book), RUXEL_OK);
    EXPECT_EQ(Picked(book), (std::vector<std::string>{"Li Wei/1", "Priya Raman/1"}));
}

TEST_F(Picker, AnAnswerThatCannotBeMetCancelsAndLeavesTheBook) {
    // A successful pick first puts one entry into the book; an empty book could not show that a
    // cancelled dialog leaves it alone.
    setup_.env().Set("RUXELAB_VCARD_PICK", "1:Maja Lindqvist");
    BookHandle book;
    ASSERT_EQ(Open(book), RUXEL_OK);
    // In turn: an explicit cancel, a good entry followed by an unknown name, a well above the
    // range, a well below it, a well that is no number, and an entry without a well. The second
    // case shows that one bad entry drops the whole answer.
    const char* answers[] = {"cancel",           "1:Maja Lindqvist|1:Nobody Known",
                             "3:Maja Lindqvist", "0:Maja Lindqvist",
                             "x:Maja Lindqvist", "Maja Lindqvist"};
    for (const char* a : answers) {
        setup_.env().Set("RUXELAB_VCARD_PICK", a);
        // Two wells only: well 3 does not exist.
        EXPECT_EQ(Open(book, 0), RUXEL_PICKER_CANCELLED) << a;
        EXPECT_EQ(Picked(book), (std::vector<std::string>{"Maja Lindqvist/1"})) << a;
    }
    setup_.env().Unset("RUXELAB_VCARD_PICK");
    // An answer file that cannot be opened counts as a cancelled dialog too, not as an error of
    // another kind.
    setup_.env().Set("RUXELAB_VCARD_PICK_FILE", "/nonexistent/answer");
    EXPECT_EQ(Open(book), RUXEL_PICKER_CANCELLED);
}

// Runs body in a child process and returns its exit status.
template <class Body>
int InChild(Body body) {
    // The child leaves through _exit, so it neither runs the remaining tests nor flushes output
    // buffers copied from the parent. A failed EXPECT in the child does not reach the parent; the
    // returned number alone does. 200 stands for a child ended by a signal, apart from the 0 and 1
    // the body returns.
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

TEST_F(Picker, AnAnswerFileThatIsAFifoCancelsAtOnce) {
    vcardtest::TempDir dir;
    // A plain open of a FIFO for reading blocks until somebody opens it for writing, and nobody
    // does here. The time limit turns such a wait into a failed test.
    setup_.env().Set("RUXELAB_VCARD_PICK_FILE", vcardtest::MakeFifo(dir, "answer"));
    const int result = vcardtest::InChildWithin(5, [&] {
        BookHandle book;
        return Open(book) == RUXEL_PICKER_CANCELLED ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << "-1: the dialog still waited after 5 s";
}

TEST_F(Picker, WithoutATerminalOrAnAnswerTheDialogIsCancelled) {
    // Standard input and output are replaced in a child, so the test program keeps its own.
    const int result = InChild([&] {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        BookHandle book;
        return Open(book) == RUXEL_PICKER_CANCELLED ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
}

// The parent's end of a pseudo-terminal whose child runs the dialog.
class Terminal {
 public:
    // Borrows the descriptor: TerminalPicker::Run closes it once the child has ended.
    explicit Terminal(int master) : master_(master) {}
    // Reads until the text appears (true) or 10 seconds pass.
    bool WaitFor(const std::string& text) {
        // The deadline is set once, so output that keeps trickling in cannot extend the wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The search restarts from from_ after each read, so a text split between two reads is
        // still found.
        while (seen_.find(text, from_) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char buffer[4096];
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) return false;
            seen_.append(buffer, static_cast<std::size_t>(n));
        }
        // Moves past the match, so the next call needs newer output. Waiting twice for "> " thus
        // waits for two prompts; a match at offset 120 leaves from_ at 122. Texts must be awaited
        // in the order they are printed.
        from_ = seen_.find(text, from_) + text.size();
        return true;
    }
    void Type(const std::string& line) {
        const std::string bytes = line + "\n";
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // The number the list shows for an entry.
    std::string NumberOf(const std::string& name) const {
        // Searches everything printed so far, whatever WaitFor has passed, and keeps the last
        // match, because the list is printed again with other numbers after a search. A line "  4
        // Li Wei" gives "4"; an entry that was not shown gives an empty string. The name is used
        // as a regular expression.
        std::smatch m;
        const std::regex line("\\n  ([0-9]+)  " + name);
        std::string tail = seen_.substr(0);
        std::string last;
        for (auto it = std::sregex_iterator(tail.begin(), tail.end(), line);
             it != std::sregex_iterator(); ++it) {
            last = (*it)[1];
        }
        return last;
    }
    const std::string& seen() const { return seen_; }

 private:
    int master_;
    // All output since the start; it is not trimmed, so the offset in from_ stays valid.
    std::string seen_;
    std::size_t from_ = 0;
};

// Runs two dialogs on one connection in a child on a pseudo-terminal; the
// child writes each pick to the result file.
class TerminalPicker : public Picker {
 protected:
    // The script plays the user in the parent, while the child runs both dialogs. Results travel
    // through a file because the child's standard output is the terminal.
    void Run(const std::function<void(Terminal&)>& script, std::vector<std::string> expectedFirst,
             std::vector<std::string> expectedSecond, int expectedFirstStatus = 0) {
        vcardtest::TempDir dir;
        const std::string results = dir.path() + "/results";
        int master = -1;
        const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::ofstream out(results);
            BookHandle book;
            for (int round = 0; round < 2; ++round) {
                // Both rounds use the session opened before the fork and the same book, so the
                // second dialog can show what the first confirmed.
                const int32_t status = Open(book);
                out << status;
                for (const std::string& p : Picked(book)) out << "|" << p;
                out << "\n";
                // _exit does not flush the stream, so lines still in its buffer would be lost.
                out.flush();
            }
            _exit(0);
        }
        Terminal terminal(master);
        script(terminal);
        int status = 0;
        // The master end stays open until the child is gone; closing it earlier would hang up the
        // child's terminal in the middle of a dialog. The result file is read after this, when it
        // is complete.
        waitpid(pid, &status, 0);
        close(master);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << terminal.seen();
        std::ifstream in(results);
        std::string first, second;
        std::getline(in, first);
        std::getline(in, second);
        // Builds the same form the child writes: status 0 with Li Wei in well 2 gives "0|Li
        // Wei/1".
        const auto join = [](int s, const std::vector<std::string>& v) {
            std::string out = std::to_string(s);
            for (const std::string& p : v) out += "|" + p;
            return out;
        };
        EXPECT_EQ(first, join(expectedFirstStatus, expectedFirst)) << terminal.seen();
        EXPECT_EQ(second, join(0, expectedSecond)) << terminal.seen();
    }
};

TEST_F(TerminalPicker, SearchChooseAWellConfirmAndReopenWithThePick) {
    Run(
        [](Terminal& t) {
            ASSERT_TRUE(t.WaitFor("wells: 1 Fax, 2 Home, 3 Mail"));
            ASSERT_TRUE(t.WaitFor("> "));
            // Text that is no number searches the list; the match is on part of the name. The
            // script waits for a prompt before typing, so that no line is sent to the wrong
            // question.
            t.Type("ferr");
            ASSERT_TRUE(t.WaitFor("> "));
            const std::string tomas = t.NumberOf("Tom\xC3\xA1s Ferreira");
            ASSERT_FALSE(tomas.empty()) << t.seen();
            EXPECT_EQ(t.NumberOf("Li Wei"), "4");  // the whole list came first
            t.Type(tomas);
            ASSERT_TRUE(t.WaitFor("Well for Tom\xC3\xA1s Ferreira"));
            t.Type("3");
            ASSERT_TRUE(t.WaitFor("> "));
            t.Type("");  // back to the whole list
            ASSERT_TRUE(t.WaitFor("> "));
            t.Type("4");  // Li Wei
            ASSERT_TRUE(t.WaitFor("Well for Li Wei"));
            t.Type("9");  // no such well
            ASSERT_TRUE(t.WaitFor("No well 9."));
            ASSERT_TRUE(t.WaitFor("> "));
            t.Type("4");
            ASSERT_TRUE(t.WaitFor("Well for Li Wei"));
            t.Type("2");
            ASSERT_TRUE(t.WaitFor("> "));
            t.Type("1");  // Cardiology Team, Enter: the first well
            ASSERT_TRUE(t.WaitFor("Well for"));
            t.Type("");
            ASSERT_TRUE(t.WaitFor("> "));
            t.Type("5");  // Maja, then taken out again
            ASSERT_TRUE(t.WaitFor("Well for"));
            t.Type("1");
            // Chosen recipients carry negative numbers in the order they were picked: Tomás -1, Li
            // Wei -2, the team -3, Maja -4. Typing -4 removes Maja and leaves the others.
            ASSERT_TRUE(t.WaitFor("-4  [1 Fax] Maja Lindqvist"));
            ASSERT_TRUE(t.WaitFor("> "));
            t.Type("-4");
            ASSERT_TRUE(t.WaitFor("> "));
            t.Type("ok");
            // The second dialog shows the confirmed pick.
            ASSERT_TRUE(t.WaitFor("-1  [3 Mail] Tom\xC3\xA1s Ferreira"));
            ASSERT_TRUE(t.WaitFor("-2  [2 Home] Li Wei"));
            ASSERT_TRUE(t.WaitFor("-3  [1 Fax] Cardiology Team  (list)"));
            ASSERT_TRUE(t.WaitFor("> "));
            t.Type("ok");
        },
        {"Tom\xC3\xA1s Ferreira/2", "Li Wei/1", "Cardiology Team[2]"},
        {"Tom\xC3\xA1s Ferreira/2", "Li Wei/1", "Cardiology Team[2]"});
}

TEST_F(TerminalPicker, QuitCancelsTheDialog) {
    Run(
        [](Terminal& t) {
            ASSERT_TRUE(t.WaitFor("> "));
            t.Type("2");
            ASSERT_TRUE(t.WaitFor("Well for"));
            t.Type("1");
            ASSERT_TRUE(t.WaitFor("> "));
            // Quitting discards the pick just made: the first result line holds the cancelled
            // status and no entries. The second dialog then picks the same person and confirms.
            t.Type("q");
            ASSERT_TRUE(t.WaitFor("> "));
            t.Type("2");
            ASSERT_TRUE(t.WaitFor("Well for"));
            t.Type("1");
            ASSERT_TRUE(t.WaitFor("> "));
            t.Type("ok");
        },
        {}, {"Dr. Chidi Okafor/1"}, RUXEL_PICKER_CANCELLED);
}

// Names, addresses and well titles reach the terminal with every control
// character shown as an escape: none can move the cursor or retitle the
// window.
TEST_F(TerminalPicker, ControlCharactersAreShownAsEscapes) {
    vcardtest::TempDir cards;
    // The name is split into two literals because a hex escape takes as many hex digits as follow:
    // the 2 would otherwise become part of \x9B.
    cards.Write("book/eve.vcf", vcardtest::CrLf({"BEGIN:VCARD", "VERSION:3.0",
                                                 "FN:Ev\xC2\x9B"
                                                 "2Je\xC2\x85Mallory",
                                                 "EMAIL:e\xC2\x9b@example.com",
                                                 "TEL;TYPE=WORK,FAX:1", "END:VCARD"}));
    setup_.env().Set("RUXELAB_VCARD_DIRS", cards.path());
    // The fixture's session was opened with other labels, so it is closed and replaced. The
    // destructor later closes the new one.
    ruxelExitWAB(session_);
    const char* const labels[] = {"Fax\x1b]0;owned\x07", "Home\x7f", "Mail\x9b"};
    ASSERT_EQ(ruxelInitWAB(&session_, 3, labels), RUXEL_OK);
    Run(
        [](Terminal& t) {
            ASSERT_TRUE(t.WaitFor("wells: 1 Fax\\x1b]0;owned\\x07, 2 Home\\x7f, 3 Mail\\x9b"))
                << t.seen();
            ASSERT_TRUE(t.WaitFor("1  Ev\\u009b2Je\\u0085Mallory  fax 1  <e\\u009b@example.com>"))
                << t.seen();
            ASSERT_TRUE(t.WaitFor("> "));
            t.Type("1");
            ASSERT_TRUE(t.WaitFor("Well for Ev\\u009b2Je\\u0085Mallory"));
            t.Type("");
            ASSERT_TRUE(t.WaitFor("-1  [1 Fax\\x1b]0;owned\\x07] Ev\\u009b"));
            ASSERT_TRUE(t.WaitFor("> "));
            // Escaping concerns the display alone: the expected result shows the name in the book
            // with its original bytes.
            t.Type("ok");
            ASSERT_TRUE(t.WaitFor("-1  [1 Fax\\x1b]0;owned\\x07] Ev\\u009b"));
            ASSERT_TRUE(t.WaitFor("> "));
            t.Type("-1");
            ASSERT_TRUE(t.WaitFor("Recipients: none"));
            ASSERT_TRUE(t.WaitFor("> "));
            t.Type("ok");
            // Checks the output of both dialogs for the raw bytes. The last one also matches
            // inside a longer UTF-8 character, so the cards and labels must use no printable
            // character that contains it.
            for (const char* raw : {"\x1b", "\x07", "\x7f", "\xC2\x9B", "\xC2\x85", "\x9b"}) {
                EXPECT_EQ(t.seen().find(raw), std::string::npos) << t.seen();
            }
        },
        {"Ev\xC2\x9B"
         "2Je\xC2\x85Mallory/1"},
        {}, 0);
}

}  // namespace
