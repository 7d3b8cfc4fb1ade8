// The desktop dialog's zenity screens: the argument vectors and rows each
// screen hands to zenity, the reading of zenity's output and exit code, and
// the dialog's course over a scripted series of replies.
#include "zenity_screens.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "desktop_dialog.h"

namespace {

using ruxelpick::DesktopDialog;
using ruxelpick::DesktopOutcome;
using ruxelpick::EntryKind;
using ruxelpick::Pick;
using ruxelpick::PickEntry;
using ruxelpick::PickRequest;
using ruxelpick::RecipientsAnswer;
using ruxelpick::ZenityCall;
using ruxelpick::ZenityReply;
using ruxelpick::ZenityScreens;

// The destinations follow the order of the wells, so well w reads index w - 1. An empty string
// means that the person has nothing for that well.
PickEntry Person(const std::string& name, const std::string& fax, const std::string& homeFax,
                 const std::string& email, const std::string& company = "") {
    PickEntry e;
    e.id = "id:" + name;
    e.name = name;
    e.destinations = {fax, homeFax, email};
    e.company = company;
    return e;
}

PickEntry List(const std::string& name) {
    PickEntry e;
    e.id = "id:" + name;
    e.name = name;
    e.kind = EntryKind::kList;
    return e;
}

// Names that a shell or an option parser would take apart.
PickRequest Request() {
    // Later tests refer to these entries by index: 0 lacks a home fax, 1 has only a home fax, 2 is
    // a list without destinations of its own, and 3 has all three.
    PickRequest r;
    r.entries = {Person("Zo\xC3\xAB | \"Quote\" O'Neil", "+1 555 0100", "", "zoe@example.org",
                        "A & B <Ltd>"),
                 Person("--help", "", "+49 30 1", ""), List("Line\nbreak $(rm -rf ~); `x`"),
                 Person("\xE6\x9D\x8E\xE4\xBC\x9F", "+86 10 1", "+86 10 2", "li@example.cn")};
    r.wellTitles = {"Business fax", "Home fax", "E-mail <device>"};
    return r;
}

// The value of an option in an argument vector, or "(absent)".
std::string Option(const ZenityCall& call, const std::string& name) {
    std::string found = "(absent)";
    for (const std::string& a : call.args) {
        // Matching the name together with "=" keeps a longer option with the same beginning out. A
        // repeated option yields its last value; Options below collects them all.
        if (a.rfind(name + "=", 0) == 0) found = a.substr(name.size() + 1);
    }
    return found;
}

std::vector<std::string> Options(const ZenityCall& call, const std::string& name) {
    std::vector<std::string> out;
    for (const std::string& a : call.args) {
        if (a.rfind(name + "=", 0) == 0) out.push_back(a.substr(name.size() + 1));
    }
    return out;
}

// The stdin cells cut into rows of n cells.
std::vector<std::vector<std::string>> Rows(const ZenityCall& call, std::size_t n) {
    std::vector<std::vector<std::string>> rows;
    // A remainder means that a cell is lost or extra and the rows are out of step. The loop then
    // leaves out the incomplete tail instead of reading past the end.
    EXPECT_EQ(call.cells.size() % n, 0u);
    for (std::size_t i = 0; i + n <= call.cells.size(); i += n) {
        rows.emplace_back(call.cells.begin() + static_cast<std::ptrdiff_t>(i),
                          call.cells.begin() + static_cast<std::ptrdiff_t>(i + n));
    }
    return rows;
}

// Every argument is the program or one option with its value, so no text
// can be read as another option; no cell holds a line end, which would
// shift every later cell.
void ExpectWellFormed(const ZenityCall& call) {
    // A fatal failure returns from this helper only; the calling test goes on.
    ASSERT_FALSE(call.args.empty());
    EXPECT_EQ(call.args[0], "zenity");
    EXPECT_EQ(call.args[1], "--list");
    for (std::size_t i = 1; i < call.args.size(); ++i) {
        EXPECT_EQ(call.args[i].rfind("--", 0), 0u) << call.args[i];
        EXPECT_EQ(call.args[i].find_first_of("\r\n"), std::string::npos) << call.args[i];
    }
    for (const std::string& cell : call.cells) {
        EXPECT_EQ(cell.find_first_of("\r\n"), std::string::npos) << cell;
    }
    // The key column is the last, hidden, and the only one printed.
    const std::size_t columns = Options(call, "--column").size();
    // Column numbers start at 1, so the count of columns is also the number of the last one: "4"
    // for Well, Name, Reaches, Key.
    EXPECT_EQ(Option(call, "--hide-column"), std::to_string(columns));
    EXPECT_EQ(Option(call, "--print-column"), std::to_string(columns));
    EXPECT_EQ(Option(call, "--separator"), "|");
}

TEST(ZenityText, CellsAndMarkupKeepTextAndDefuseWhatZenityWouldRead) {
    struct Case {
        // Each input has two expected forms. A cell turns a line feed into a blank, while markup
        // keeps it and escapes &, <, >, quotes and backslashes. The NUL case passes its length of
        // 6, since a plain literal would end at the NUL.
        std::string in, cell, markup;
    } cases[] = {
        {"Ada | Lovelace", "Ada | Lovelace", "Ada | Lovelace"},
        {"\"O'Neil\"", "\"O'Neil\"", "&quot;O&apos;Neil&quot;"},
        {"J\xC3\xBCrgen \xE6\x9D\x8E \xF0\x9F\x93\xA0",
         "J\xC3\xBCrgen \xE6\x9D\x8E \xF0\x9F\x93\xA0",
         "J\xC3\xBCrgen \xE6\x9D\x8E \xF0\x9F\x93\xA0"},
        {"two\nlines\r\tend", "two lines  end", "two\nlines  end"},
        {"<b>A & B</b>", "<b>A & B</b>", "&lt;b&gt;A &amp; B&lt;/b&gt;"},
        {"back\\slash \\n", "back\\slash \\n", "back\\\\slash \\\\n"},
        // Not UTF-8: a Latin-1 byte, a cut sequence, an overlong form, a
        // surrogate; each bad byte one U+FFFD.
        {"M\xFCller", "M\xEF\xBF\xBDller", "M\xEF\xBF\xBDller"},
        {"cut \xE6\x9D", "cut \xEF\xBF\xBD\xEF\xBF\xBD", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::string("nul\0x\x7F", 6), "nul x ", "nul x "},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ruxelpick::CellText(c.in), c.cell) << c.in;
        EXPECT_EQ(ruxelpick::MarkupText(c.in), c.markup) << c.in;
    }
}

// Keys are row numbers below the limit, joined by "|" and closed by at most one line end. With a
// limit of 4, "3" is read and "4" refused. One bad part refuses the whole output, so a stray text
// or an overflowing number never yields half a selection.
TEST(ZenityText, KeysAreReadOnlyWhenTheWholeOutputIsKeys) {
    using Keys = std::vector<std::size_t>;
    struct Case {
        std::string output;
        std::size_t limit;
        // An empty list means nothing was selected; no value means the output was not keys.
        // Callers depend on the difference, as the first is an ordinary answer and the second a
        // failure.
        std::optional<Keys> keys;
    } cases[] = {
        {"3|0\n", 4, Keys{3, 0}},
        {"2\n", 4, Keys{2}},
        {"2|2\n", 4, Keys{2}},  // a double click prints the row twice
        {"1\r\n", 4, Keys{1}},
        {"", 4, Keys{}},
        {"\n", 4, Keys{}},
        {"4\n", 4, std::nullopt},
        {"3|\n", 4, std::nullopt},
        {"|3\n", 4, std::nullopt},
        {"3\n\n", 4, std::nullopt},
        {" 3\n", 4, std::nullopt},
        {"-1\n", 4, std::nullopt},
        {"Zo\xC3\xAB | O'Neil\n", 4, std::nullopt},
        {"_Add\xE2\x80\xA6\n", 4, std::nullopt},
        {"99999999999999999999\n", 4, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ruxelpick::ParseKeys(c.output, c.limit), c.keys) << c.output;
    }
}

TEST(ZenityScreensArgs, RecipientsShowsThePicksUnderTheWellTitles) {
    const PickRequest request = Request();
    const ZenityScreens screens(request);
    // A pick is an entry index from 0 and a well number from 1, so {2, 2} is the list in the home
    // fax well.
    const ZenityCall call = screens.Recipients({{0, 1}, {2, 2}, {3, 3}});
    ExpectWellFormed(call);
    EXPECT_EQ(Option(call, "--title"), "Recipients: 1 Business fax, 2 Home fax, 3 E-mail <device>");
    EXPECT_EQ(Options(call, "--column"),
              (std::vector<std::string>{"Well", "Name", "Reaches", "Key"}));
    EXPECT_EQ(Options(call, "--extra-button"),
              (std::vector<std::string>{"_Add\xE2\x80\xA6", "_Done"}));
    EXPECT_EQ(Option(call, "--ok-label"), "Remove");
    EXPECT_NE(std::find(call.args.begin(), call.args.end(), "--multiple"), call.args.end());
    // The key is the position of the pick in the argument, not the entry index: entry 3 is in the
    // third row and has key 2. A list has no destination of its own, so its row describes what its
    // members supply.
    EXPECT_EQ(Rows(call, 4),
              (std::vector<std::vector<std::string>>{
                  {"Business fax", "Zo\xC3\xAB | \"Quote\" O'Neil", "+1 555 0100", "0"},
                  {"Home fax", "Line break $(rm -rf ~); `x`", "each member's Home fax", "1"},
                  {"E-mail <device>", "\xE6\x9D\x8E\xE4\xBC\x9F", "li@example.cn", "2"}}));
    // No name reaches the arguments.
    for (const std::string& a : call.args) {
        // The title is built from well titles alone; names travel as cells on stdin. As an
        // argument, the name "--help" would be taken for an option.
        EXPECT_EQ(a.find("O'Neil"), std::string::npos) << a;
        EXPECT_NE(a, "--help");
    }
}

TEST(ZenityScreensArgs, AddListsEveryEntrySortedWithItsDestinationPerWell) {
    PickRequest request = Request();
    // The entries keep three destinations, so this also checks that the e-mail values stay out
    // when their well is gone.
    request.wellTitles.pop_back();  // two wells
    const ZenityScreens screens(request);
    const ZenityCall call = screens.Add();
    ExpectWellFormed(call);
    EXPECT_EQ(Option(call, "--title"), "Add recipients");
    EXPECT_EQ(
        Options(call, "--column"),
        (std::vector<std::string>{"Name", "Business fax", "Home fax", "Kind", "Company", "Key"}));
    for (const char* flag : {"--multiple", "--mid-search"}) {
        EXPECT_NE(std::find(call.args.begin(), call.args.end(), flag), call.args.end()) << flag;
    }
    // Here the key is the entry index, which survives the sorting: the rows come out as entries 1,
    // 2, 0, 3. A list shows blank destinations and is told apart by its kind.
    EXPECT_EQ(
        Rows(call, 6),
        (std::vector<std::vector<std::string>>{
            {"--help", "", "+49 30 1", "contact", "", "1"},
            {"Line break $(rm -rf ~); `x`", "", "", "list", "", "2"},
            {"Zo\xC3\xAB | \"Quote\" O'Neil", "+1 555 0100", "", "contact", "A & B <Ltd>", "0"},
            {"\xE6\x9D\x8E\xE4\xBC\x9F", "+86 10 1", "+86 10 2", "contact", "", "3"}}));
}

TEST(ZenityScreensArgs, WellOffersEachWellWithWhatItReaches) {
    const PickRequest request = Request();
    const ZenityScreens screens(request);
    const ZenityCall one = screens.Well({0});
    ExpectWellFormed(one);
    // The name stays inside its one argument, line ends made blanks.
    EXPECT_EQ(Option(one, "--title"), "Well for Zo\xC3\xAB | \"Quote\" O'Neil");
    // The keys are well numbers from 1, which leaves 0 free for ParseWell to report that the
    // screen was left.
    EXPECT_EQ(Rows(one, 3),
              (std::vector<std::vector<std::string>>{{"Business fax", "+1 555 0100", "1"},
                                                     {"Home fax", "(none)", "2"},
                                                     {"E-mail <device>", "zoe@example.org", "3"}}));
    EXPECT_EQ(Option(screens.Well({2}), "--title"), "Well for Line break $(rm -rf ~); `x`");
    const ZenityCall several = screens.Well({0, 1, 2});
    EXPECT_EQ(Option(several, "--title"), "Well for 3 recipients");
    // A list counts as having a destination in every well. For the business fax that makes entry 0
    // and the list, for the home fax entry 1 and the list, and for e-mail entry 0 and the list,
    // hence 2 of 3 each time.
    EXPECT_EQ(Rows(several, 3),
              (std::vector<std::vector<std::string>>{{"Business fax", "2 of 3 have one", "1"},
                                                     {"Home fax", "2 of 3 have one", "2"},
                                                     {"E-mail <device>", "2 of 3 have one", "3"}}));
}

// Builds the reply of a zenity that ran to its end. The tests write the other kind out as {false,
// -1, ""}, which every parser has to treat as a failure.
ZenityReply Exit(int code, const std::string& output = "") {
    return ZenityReply{true, code, output};
}

// Exit code 1 covers both an extra button and Cancel, so the output decides: a button prints its
// label, Cancel prints nothing. A label counts only when it is the whole output and comes with
// code 1; "_Done" with code 0 is a failure.
TEST(ZenityReplies, RecipientsTellsButtonsFromRowsAndCancelFromFailure) {
    using A = RecipientsAnswer::Action;
    struct Case {
        ZenityReply reply;
        A action;
        std::vector<std::size_t> remove;
    } cases[] = {
        {Exit(1, "_Add\xE2\x80\xA6\n"), A::kAdd, {}},
        {Exit(1, "_Done\n"), A::kDone, {}},
        {Exit(1, ""), A::kCancel, {}},  // Cancel, Escape, the window closed
        {Exit(0, "1|0\n"), A::kRemove, {1, 0}},
        {Exit(0, "\n"), A::kRemove, {}},   // Remove with nothing selected
        {Exit(0, "2\n"), A::kFailed, {}},  // no such row
        {Exit(1, "_Done something\n"), A::kFailed, {}},
        {Exit(0, "_Done\n"), A::kFailed, {}},
        {Exit(5, ""), A::kFailed, {}},    // timeout
        {Exit(255, ""), A::kFailed, {}},  // no display, bad option
        {ZenityReply{false, -1, ""}, A::kFailed, {}},
    };
    for (const Case& c : cases) {
        // The 2 is the number of rows shown, so only keys 0 and 1 are valid and "2" fails.
        const RecipientsAnswer answer = ZenityScreens::ParseRecipients(c.reply, 2);
        EXPECT_EQ(answer.action, c.action) << c.reply.exitCode << " " << c.reply.output;
        EXPECT_EQ(answer.remove, c.remove) << c.reply.output;
    }
}

TEST(ZenityReplies, AddAndWellReadTheirKeys) {
    const PickRequest request = Request();
    const ZenityScreens screens(request);
    using Entries = std::vector<std::size_t>;
    // The order of the output is kept, so "3|0" gives entry 3 first. Leaving with code 1 and
    // pressing OK on nothing both give an empty list, while key 4 lies beyond the four entries and
    // gives no value.
    EXPECT_EQ(screens.ParseAdd(Exit(0, "3|0\n")), (Entries{3, 0}));
    EXPECT_EQ(screens.ParseAdd(Exit(0, "\n")), Entries{});
    EXPECT_EQ(screens.ParseAdd(Exit(1, "")), Entries{});
    EXPECT_EQ(screens.ParseAdd(Exit(0, "4\n")), std::nullopt);
    EXPECT_EQ(screens.ParseAdd(Exit(255, "")), std::nullopt);
    EXPECT_EQ(screens.ParseAdd(ZenityReply{false, -1, ""}), std::nullopt);

    // The result is a well from 1 to 3, 0 when the screen was left, or no value on failure.
    EXPECT_EQ(screens.ParseWell(Exit(0, "3\n")), 3u);
    EXPECT_EQ(screens.ParseWell(Exit(0, "2|2\n")), 2u);
    EXPECT_EQ(screens.ParseWell(Exit(0, "\n")), 1u);  // OK without a choice: the first
    EXPECT_EQ(screens.ParseWell(Exit(1, "")), 0u);    // left: nothing added
    EXPECT_EQ(screens.ParseWell(Exit(0, "0\n")), std::nullopt);
    EXPECT_EQ(screens.ParseWell(Exit(0, "4\n")), std::nullopt);
    // Two different wells are no answer, whereas "2|2" above is one row printed twice.
    EXPECT_EQ(screens.ParseWell(Exit(0, "1|2\n")), std::nullopt);
    EXPECT_EQ(screens.ParseWell(Exit(255, "")), std::nullopt);
}

// Plays a dialog against a series of replies, recording the screens shown.
class ScriptedZenity {
 public:
    explicit ScriptedZenity(std::deque<ZenityReply> replies) : replies_(std::move(replies)) {}
    // The returned function holds a pointer to this object, which must therefore outlive the
    // dialog using it. Each call records the screen before answering it, so the titles also show a
    // screen that had no scripted reply.
    DesktopDialog::Runner Runner() {
        return [this](const ZenityCall& call) {
            titles.push_back(Option(call, "--title"));
            calls.push_back(call);
            // Once the script is used up, a default reply is given instead of reading from an
            // empty queue.
            if (replies_.empty()) return ZenityReply{};
            ZenityReply r = replies_.front();
            replies_.pop_front();
            return r;
        };
    }
    std::vector<std::string> titles;
    std::vector<ZenityCall> calls;

 private:
    std::deque<ZenityReply> replies_;
};

TEST(DesktopDialogCourse, OpensWithThePreviousPickAddsRemovesAndConfirms) {
    PickRequest request = Request();
    // Of the four, only one {3, 2} stays: its copy is a repeat, entry 9 does not exist, and there
    // is no well 4.
    request.previous = {{3, 2}, {3, 2}, {9, 1}, {0, 4}};  // repeats and stale picks dropped
    // Entries 0 and 2 are added to well 3, then row 0, the previous pick, is removed. The next Add
    // is left at the entry list and the last one at the well screen, after choosing entry 1.
    // Neither may change the picks, so Done confirms {0, 3} and {2, 3}.
    ScriptedZenity zenity({Exit(1, "_Add\xE2\x80\xA6\n"), Exit(0, "0|2\n"), Exit(0, "3\n"),
                           Exit(0, "0\n"), Exit(1, "_Add\xE2\x80\xA6\n"), Exit(1, ""),
                           Exit(1, "_Add\xE2\x80\xA6\n"), Exit(0, "1\n"), Exit(1, ""),
                           Exit(1, "_Done\n")});
    const DesktopOutcome outcome = DesktopDialog(zenity.Runner()).Run(request);
    ASSERT_EQ(outcome.end, DesktopOutcome::End::kConfirmed);
    EXPECT_EQ(outcome.picks, (std::vector<Pick>{{0, 3}, {2, 3}}));
    const std::string recipients = "Recipients: 1 Business fax, 2 Home fax, 3 E-mail <device>";
    // Ten replies make ten screens. Leaving Add or Well leads back to the recipients, and a
    // removal shows them again.
    EXPECT_EQ(zenity.titles,
              (std::vector<std::string>{recipients, "Add recipients", "Well for 2 recipients",
                                        recipients, recipients, "Add recipients", recipients,
                                        "Add recipients", "Well for --help", recipients}));
    // The first screen showed the previous pick; the fourth the additions.
    EXPECT_EQ(Rows(zenity.calls[0], 4),
              (std::vector<std::vector<std::string>>{
                  {"Home fax", "\xE6\x9D\x8E\xE4\xBC\x9F", "+86 10 2", "0"}}));
    // The previous pick and the two additions, before the removal that answers this screen.
    EXPECT_EQ(Rows(zenity.calls[3], 4).size(), 3u);
}

TEST(DesktopDialogCourse, OneWellNeedsNoWellScreen) {
    PickRequest request = Request();
    // With a single well the chosen entry goes straight to well 1, so the script holds no reply
    // for a well screen.
    request.wellTitles = {"Fax"};
    ScriptedZenity zenity({Exit(1, "_Add\xE2\x80\xA6\n"), Exit(0, "3\n"), Exit(1, "_Done\n")});
    const DesktopOutcome outcome = DesktopDialog(zenity.Runner()).Run(request);
    ASSERT_EQ(outcome.end, DesktopOutcome::End::kConfirmed);
    EXPECT_EQ(outcome.picks, (std::vector<Pick>{{3, 1}}));
    // Recipients, Add, and Recipients again.
    EXPECT_EQ(zenity.titles.size(), 3u);
}

TEST(DesktopDialogCourse, CancelEndsTheDialogAndAFailureAnywhereFallsBack) {
    PickRequest request = Request();
    // Starting with a pick makes the checks for empty picks meaningful: a dialog that fails or is
    // cancelled must not hand back what it opened with.
    request.previous = {{0, 1}};
    // The courses fail on each of the three screens, through a bad exit code, a zenity that did
    // not run or a key out of range. "7" exceeds the single recipient row and "9" the three wells.
    const std::deque<ZenityReply> courses[] = {
        {Exit(255, "")},
        {ZenityReply{false, -1, ""}},
        {Exit(1, "_Add\xE2\x80\xA6\n"), Exit(255, "")},
        {Exit(1, "_Add\xE2\x80\xA6\n"), Exit(0, "0\n"), ZenityReply{false, -1, ""}},
        {Exit(0, "7\n")},
        {Exit(1, "_Add\xE2\x80\xA6\n"), Exit(0, "0\n"), Exit(0, "9\n")},
    };
    for (const auto& course : courses) {
        ScriptedZenity zenity(course);
        const DesktopOutcome outcome = DesktopDialog(zenity.Runner()).Run(request);
        EXPECT_EQ(outcome.end, DesktopOutcome::End::kFailed) << zenity.titles.size();
        EXPECT_TRUE(outcome.picks.empty());
    }
    // Entry 1 is put in well 2 before the cancel, so two picks are held and both must be dropped.
    // The end differs from a failure, which lets a caller tell a user's decision from a broken
    // dialog.
    ScriptedZenity cancelled(
        {Exit(1, "_Add\xE2\x80\xA6\n"), Exit(0, "1\n"), Exit(0, "2\n"), Exit(1, "")});
    const DesktopOutcome outcome = DesktopDialog(cancelled.Runner()).Run(request);
    EXPECT_EQ(outcome.end, DesktopOutcome::End::kCancelled);
    EXPECT_TRUE(outcome.picks.empty());
}

TEST(DesktopDialogCourse, AZenityThatAlwaysAnswersTheSameCannotHoldTheCaller) {
    const PickRequest request = Request();
    int screens = 0;
    const DesktopOutcome outcome = DesktopDialog([&](const ZenityCall&) {
                                       ++screens;
                                       // Removing nothing leaves the picks as they were and shows
                                       // the recipients again, so this reply alone would loop for
                                       // ever.
                                       return Exit(0, "\n");  // Remove with nothing selected
                                   }).Run(request);
    EXPECT_EQ(outcome.end, DesktopOutcome::End::kFailed);
    // The dialog stops after exactly 10000 screens and reports failure, not a cancel. A change of
    // that limit has to be made here too.
    EXPECT_EQ(screens, 10000);
}

}  // namespace
