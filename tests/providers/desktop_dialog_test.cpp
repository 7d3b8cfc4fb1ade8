// The desktop recipient dialog for real: zenity run as a child process (a
// stand-in zenity shows what reaches it), the order in which the dialog's
// kinds are tried, and the real zenity on an Xvfb display driven with
// xdotool, with screenshots kept in the build directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "book/addr_book.h"
#include "providers/vcard_dir_harness.h"
#include "ruxelab.h"
#include "support/book_fixture.h"
#include "zenity_process.h"

// Declared outside the unnamed namespace below, since in there it would name a different variable,
// private to this file, and not the C library's. The tools started further down get this
// environment, DISPLAY included.
extern char** environ;

namespace {

using ruxel::test::BookHandle;
using ruxelpick::ZenityCall;
using ruxelpick::ZenityProcess;
using ruxelpick::ZenityReply;
using vcardtest::ProviderSetup;
using vcardtest::ReadFile;
using vcardtest::TempDir;
using Clock = std::chrono::steady_clock;

// The wells in order. Titles and typed answers count them from 1, while SendMode in the book
// counts from 0: Mail is "3 Mail" in a title and ends up as "/2" in Picked.
const char* const kLabels[] = {"Fax", "Home", "Mail"};

// A stand-in for zenity in a directory of its own: it keeps its arguments
// (each ended by a NUL byte) and its input, prints the reply file and exits
// with the code in the code file.
class FakeZenity {
 public:
    FakeZenity(const std::string& reply, int code, const std::string& extra = "") {
        dir_.Write("reply", reply);
        dir_.Write("code", std::to_string(code));
        // The script reads its input to the end before it replies, so it would hang if the caller
        // left the child's standard input open. NUL ends each argument because that is the one
        // byte an argument cannot hold; a line end would be ambiguous.
        path_ = dir_.Write("zenity",
                           "#!/bin/sh\n"
                           "d=$(dirname \"$0\")\n" +
                               extra +
                               "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$d/args\"\n"
                               "cat > \"$d/stdin\"\n"
                               "cat \"$d/reply\"\n"
                               "exit $(cat \"$d/code\")\n");
        // The script can be started by its path or found through PATH only with the execute bit
        // set.
        chmod(path_.c_str(), 0755);
    }
    const std::string& path() const { return path_; }
    const std::string& dir() const { return dir_.path(); }
    // The args file appears only once the script has run, so its presence tells whether this
    // zenity was started.
    bool Called() const { return std::filesystem::exists(dir_.path() + "/args"); }
    std::string Args() const { return ReadFile(dir_.path() + "/args"); }
    std::string Input() const { return ReadFile(dir_.path() + "/stdin"); }

 private:
    TempDir dir_;
    std::string path_;
};

TEST(ZenityChild, ArgumentsAndRowsReachZenityByteForByte) {
    FakeZenity zenity("3|0\n", 0);
    ZenityCall call;
    // Contains quotes, a command substitution and separators. If a shell ever saw this string,
    // "$(touch x)" would create a file x in the working directory, which the last check looks for.
    call.args = {zenity.path(), "--title=O'Neil \"Q\" $(touch x) `id` ; | & * \\",
                 "--text=two\nlines"};
    // Covers the cells that could go wrong: one that looks like an option, an empty one that must
    // stay an argument of its own, a lone dash, and "a-b", whose dash is not at the front and
    // needs no guard.
    call.cells = {"Zo\xC3\xAB | O'Neil", "--help", "", "-", "\xE6\x9D\x8E $HOME", "a-b"};
    const ZenityReply reply = ZenityProcess::Run(call);
    ASSERT_TRUE(reply.exited);
    EXPECT_EQ(reply.exitCode, 0);
    EXPECT_EQ(reply.output, "3|0\n");
    // The rows follow the options; a cell starting with "-" is guarded by
    // an invisible U+2060, so that zenity shows it and never reads an option.
    const std::string guard = "\xE2\x81\xA0";
    std::string args;
    // The program's own path is left out, since "$@" in the script starts after it.
    for (const std::string& a : {call.args[1], call.args[2], call.cells[0], guard + "--help",
                                 std::string(), guard + "-", call.cells[4], call.cells[5]}) {
        args += a + '\0';
    }
    EXPECT_EQ(zenity.Args(), args);
    // A list that fits on the command line sends nothing to standard input.
    EXPECT_EQ(zenity.Input(), "");
    EXPECT_FALSE(std::filesystem::exists("x"));
}

TEST(ZenityChild, AListTooLargeForTheCommandLineGoesToStandardInput) {
    FakeZenity zenity("1\n", 0);
    ZenityCall call{{zenity.path(), "--list"}, {}};
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        // 3000 cells of 99 or 100 characters make about 300 KB. Every second one starts with a
        // dash, to show that the guard is left out on this way in, where zenity reads no options.
        call.cells.push_back((i % 2 ? "-" : "") + std::string(99, 'a' + i % 26));
        expected += call.cells.back() + "\n";
    }
    const ZenityReply reply = ZenityProcess::Run(call);
    ASSERT_TRUE(reply.exited);
    EXPECT_EQ(reply.output, "1\n");
    // No cell may be left on the command line, or the rows would reach zenity twice.
    EXPECT_EQ(zenity.Args(), std::string("--list") + '\0');
    EXPECT_EQ(zenity.Input(), expected);  // one cell per line, unguarded
}

TEST(ZenityChild, ExitCodesAndOutputComeBack) {
    // Code 1 comes once with text and once without. Zenity ends that way both for an extra button,
    // whose label it prints, and for cancelling, so code and output have to come back unchanged
    // for the caller to tell them apart.
    for (const auto& [reply, code] :
         std::vector<std::pair<std::string, int>>{{"_Done\n", 1}, {"", 1}, {"", 255}, {"", 5}}) {
        FakeZenity zenity(reply, code);
        const ZenityReply r = ZenityProcess::Run(ZenityCall{{zenity.path(), "--list"}, {"a"}});
        ASSERT_TRUE(r.exited) << code;
        EXPECT_EQ(r.exitCode, code);
        EXPECT_EQ(r.output, reply);
    }
}

// "Not exited" covers two things: a program that could not be started, by path or by name, and one
// ended by a signal, which has no exit code to report.
TEST(ZenityChild, AMissingOrKilledZenityHasNotExited) {
    EXPECT_FALSE(ZenityProcess::Run(ZenityCall{{"/nonexistent/zenity", "--list"}, {}}).exited);
    EXPECT_FALSE(
        ZenityProcess::Run(ZenityCall{{"ruxelab-test-no-such-program", "--list"}, {}}).exited);
    EXPECT_FALSE(ZenityProcess::Found("ruxelab-test-no-such-program"));
    EXPECT_FALSE(ZenityProcess::Found("/nonexistent/zenity"));
    // The script sends SIGKILL to its own shell before it records or prints anything.
    FakeZenity zenity("", 0, "kill -9 $$\n");
    EXPECT_TRUE(ZenityProcess::Found(zenity.path()));
    EXPECT_FALSE(ZenityProcess::Run(ZenityCall{{zenity.path(), "--list"}, {"a"}}).exited);
}

TEST(ZenityChild, AZenityThatLeavesBeforeReadingItsRowsEndsTheRunCleanly) {
    TempDir dir;
    const std::string path = dir.Write("zenity", "#!/bin/sh\necho gone\nexit 1\n");
    chmod(path.c_str(), 0755);
    // 20 MB of cells, too much for the command line and far more than a pipe holds. Run is
    // therefore still writing when the script, which never reads, has gone. The broken pipe must
    // not count as a failure, as the exit code and the output still have to come back.
    ZenityCall call{{path, "--list"}, std::vector<std::string>(200000, std::string(100, 'x'))};
    const ZenityReply reply = ZenityProcess::Run(call);  // no SIGPIPE kills the caller
    ASSERT_TRUE(reply.exited);
    EXPECT_EQ(reply.exitCode, 1);
    EXPECT_EQ(reply.output, "gone\n");
}

// What a confirmed pick put into the book (as in the picker tests).
std::string Picked(AddrBook* book) {
    std::string out;
    // Kind decides which table Index points into. An address shows its well as "/2" and a group
    // its number of members as "[2]", so a result such as "|Li Wei/1" gives name and well in one
    // string.
    for (const SelectDialData& e : ruxel::test::SelectDial(book)) {
        if (e.Kind == RUXEL_KIND_ADDRESS) {
            const AddrData& a = book->Addresses[e.Index];
            out += "|" + std::string(a.Name) + "/" + std::to_string(a.SendMode);
        } else {
            const GroupData& g = book->Groups[e.Index];
            out += "|" + std::string(g.Name) + "[" + std::to_string(g.MemberCount) + "]";
        }
    }
    return out;
}

class DialogOrder : public ::testing::Test {
 protected:
    // setup_ is declared before session_ and so is ready when the session is opened here.
    DialogOrder() : setup_({vcardtest::FixturePath("styles")}) {
        EXPECT_EQ(ruxelInitWAB(&session_, 3, kLabels), RUXEL_OK);
    }
    // The body of the destructor runs before the members go, so the session is closed while the
    // provider setup it was opened with still exists.
    ~DialogOrder() override { ruxelExitWAB(session_); }

    // Tests compare the returned status as text: 0 after a confirmed dialog and 1 after a
    // cancelled one.
    int32_t Open(AddrBook* book) {
        EXPECT_EQ(ruxelSetSendMode(book, RUXEL_FILTER_EMAIL), RUXEL_OK);
        CheckOptions options{sizeof(CheckOptions), 1, 0, 0};
        CheckSummary summary{};
        return ruxelOpenWAB(session_, book, nullptr, &options, &summary);
    }
    // A desktop whose zenity is the stand-in.
    void Desktop(const FakeZenity& zenity) {
        setup_.env().Set("DISPLAY", ":99");
        setup_.env().Set("PATH", zenity.dir() + ":/usr/bin:/bin");
    }
    // Runs one dialog in a child on a pseudo-terminal; returns its status
    // and pick, and what the terminal showed.
    std::string OnTerminal(std::string& shown, const std::string& typed) {
        TempDir dir;
        const std::string results = dir.path() + "/results";
        int master = -1;
        // The child gets the pseudo-terminal as its standard input and output, which the terminal
        // picker needs. It also inherits the open session, so it can call Open directly.
        const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0) {
            BookHandle book;
            const int32_t status = Open(book);
            // The stream is a temporary, destroyed at the end of this statement, so its text is on
            // disk before _exit, which would not flush it.
            std::ofstream(results) << status << Picked(book);
            // _exit and not exit or return: the child is a copy of the test process and must not
            // go on with the remaining tests, nor run the destructors that would delete the
            // parent's directories.
            _exit(0);
        }
        // One limit for the whole exchange. The time left is worked out anew on each turn, so a
        // dialog that keeps writing cannot stretch it.
        const auto end = Clock::now() + std::chrono::seconds(20);
        bool typedIt = false;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0) break;
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
            char buffer[4096];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;  // the child has ended
            shown.append(buffer, static_cast<std::size_t>(n));
            // The answer is typed once, when the prompt shows. If the desktop dialog settles the
            // matter no prompt comes and nothing is typed. The search covers all text so far, as
            // the prompt may arrive in pieces.
            if (!typedIt && shown.find("> ") != std::string::npos) {
                typedIt = true;
                const std::string line = typed + "\n";
                EXPECT_EQ(write(master, line.data(), line.size()),
                          static_cast<ssize_t>(line.size()));
            }
        }
        // After a normal end this changes nothing: the child keeps its process id until waitpid
        // collects it, so the signal cannot hit another process. After the time limit it ends a
        // child that hangs.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        close(master);
        // Read after the child has ended, so the file is no longer being written.
        return ReadFile(results);
    }
    ProviderSetup setup_;
    AbSession* session_ = nullptr;
};

// Code 255 means that zenity failed, not that the user cancelled, so the terminal picker takes
// over and the "q" typed there gives the status 1. Called() shows that zenity did get its turn
// first.
TEST_F(DialogOrder, AFailingZenityFallsBackToTheTerminalPicker) {
    FakeZenity zenity("", 255);
    Desktop(zenity);
    std::string shown;
    EXPECT_EQ(OnTerminal(shown, "q"), "1");
    EXPECT_TRUE(zenity.Called());
    EXPECT_NE(shown.find("Choose recipients (wells: 1 Fax, 2 Home, 3 Mail)"), std::string::npos)
        << shown;
}

// The status is 1 here as in the fallback above, so the status alone proves nothing. What tells
// the two apart is that the picker's heading never appeared.
TEST_F(DialogOrder, CancellingTheDesktopDialogCancelsWithoutTheTerminalPicker) {
    FakeZenity zenity("", 1);
    Desktop(zenity);
    std::string shown;
    EXPECT_EQ(OnTerminal(shown, "q"), "1");
    EXPECT_TRUE(zenity.Called());
    EXPECT_EQ(shown.find("Choose recipients"), std::string::npos) << shown;
}

TEST_F(DialogOrder, TheDesktopDialogConfirmsWithDone) {
    // Code 1 again, but with the label of the Done button as output, which makes it a
    // confirmation. Nothing was chosen, so the result is the bare status 0 with no pick after it.
    FakeZenity zenity("_Done\n", 1);
    Desktop(zenity);
    std::string shown;
    EXPECT_EQ(OnTerminal(shown, "q"), "0");
    EXPECT_EQ(shown.find("Choose recipients"), std::string::npos) << shown;
}

TEST_F(DialogOrder, AScriptedAnswerComesBeforeTheDesktop) {
    FakeZenity zenity("", 1);
    Desktop(zenity);
    // "2:" is the second well, Home, which the book holds as SendMode 1. No terminal or child is
    // needed, as the answer is given before a dialog opens.
    setup_.env().Set("RUXELAB_VCARD_PICK", "2:Li Wei");
    BookHandle book;
    EXPECT_EQ(Open(book), RUXEL_OK);
    EXPECT_EQ(Picked(book), "|Li Wei/1");
    EXPECT_FALSE(zenity.Called());
}

// ---- The real zenity on Xvfb ----------------------------------------------

// A program run with a time limit; its standard output, or nullopt when it
// cannot be started, fails or runs out of time (then it is killed).
std::optional<std::string> Tool(const std::vector<std::string>& args, int seconds = 10) {
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which live until the function returns.
    // posix_spawnp takes char* for historical reasons and does not write through them.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int out[2];
    // Close-on-exec keeps the child from holding the pipe's original ends. The copy that becomes
    // its standard output does not carry that flag and stays open.
    if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Without this the parent would itself hold a writing end, and read would never report the end
    // of the output.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return std::nullopt;
    }
    std::string text;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    bool timedOut = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd p{out[0], POLLIN, 0};
        // An error from poll is treated like a timeout: the program is killed and gives no result.
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
            timedOut = true;
            break;
        }
        char buffer[4096];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    // Waits on both paths, so no zombie is left behind, and only then is there a status to judge.
    waitpid(pid, &status, 0);
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

// An X server of its own on a free display (Xvfb picks it: -displayfd).
class Xvfb {
 public:
    Xvfb() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Puts the pipe's writing end at descriptor 3, the number passed after -displayfd. The
        // server writes the display it chose there.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // -noreset keeps the server running as it is when its last client leaves, which happens
        // here between one zenity window and the next. Screenshot checks for the same 1280 by 900,
        // so the two must be changed together.
        const char* argv[] = {"Xvfb",        "-displayfd", "3",   "-screen",  "0",
                              "1280x900x24", "-nolisten",  "tcp", "-noreset", nullptr};
        const int spawned =
            posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            pid_ = -1;
            error_ = "Xvfb cannot be started (is Debian's xvfb installed?)";
            close(fds[0]);
            return;
        }
        std::string number;
        const auto end = Clock::now() + std::chrono::seconds(20);
        // The number may arrive in pieces; only the line end shows that it is complete. Stopping
        // early could take display 1 for display 12.
        while (number.find('\n') == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            pollfd p{fds[0], POLLIN, 0};
            if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
            char c[32];
            const ssize_t n = read(fds[0], c, sizeof c);
            if (n <= 0) break;
            number.append(c, static_cast<std::size_t>(n));
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            // pid_ stays set on this path, so the destructor still ends a server that started but
            // never reported.
            error_ = "Xvfb did not report a display within 20 seconds";
            return;
        }
        // "7\n" becomes ":7", the form DISPLAY takes.
        display_ = ":" + number.substr(0, number.find('\n'));
    }
    ~Xvfb() {
        if (pid_ > 0) {
            // SIGTERM and not SIGKILL, so that the server can remove its lock file and socket.
            // Waiting then makes sure that it is gone before the test ends.
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    // A copy would hold the same process id and signal it a second time, when it may already
    // belong to another process.
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    const std::string& display() const { return display_; }
    const std::string& error() const { return error_; }

 private:
    pid_t pid_ = -1;
    std::string display_;
    std::string error_;
};

// A visible window whose title matches and whose zenity is not the one of
// an earlier window (the X server hands a new client the ids of one that
// has left); none when no such window appears within 20 seconds.
struct Window {
    std::string id;
    // Kept just as xdotool prints it, line end included, because it is only ever compared with
    // another such output.
    std::string pid;
    bool empty() const { return id.empty(); }
};

// The pattern is a regular expression, hence the ^ and $ in the titles passed. With the default
// for notThis any window will do, as no process id is equal to the empty string.
Window WaitForWindow(const std::string& titlePattern, const Window& notThis = {}) {
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < end) {
        // xdotool fails when nothing matches, so Tool gives no value and the loop tries again
        // after a short pause. The output holds one window id per line.
        if (auto ids = Tool({"xdotool", "search", "--onlyvisible", "--name", titlePattern})) {
            std::size_t start = 0;
            while (start < ids->size()) {
                std::size_t stop = ids->find('\n', start);
                if (stop == std::string::npos) stop = ids->size();
                const std::string id = ids->substr(start, stop - start);
                start = stop + 1;
                if (id.empty()) continue;
                const auto pid = Tool({"xdotool", "getwindowpid", id});
                // Also passes over a window that vanished between the two calls. A window of the
                // earlier zenity may still be on screen while its successor starts, and keys sent
                // to it would be lost.
                if (!pid || *pid == notThis.pid) continue;
                // Let the toolkit finish drawing before keys arrive.
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                return Window{id, *pid};
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

// Focuses the window, then types the text (when not empty) and the keys.
bool Send(const Window& window, const std::string& text, const std::vector<std::string>& keys) {
    // --sync waits until the focus has really moved; without it the first keys could go to the
    // window that had it before.
    if (!Tool({"xdotool", "windowfocus", "--sync", window.id})) return false;
    if (!text.empty()) {
        if (!Tool({"xdotool", "type", "--delay", "80", text})) return false;
        // Gives the list time to follow the typed search before Return picks from it.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    std::vector<std::string> args = {"xdotool", "key", "--delay", "150"};
    args.insert(args.end(), keys.begin(), keys.end());
    return !keys.empty() ? Tool(args).has_value() : true;
}

// The width and height of a PNG file, or {0, 0} when it is none.
std::pair<uint32_t, uint32_t> PngSize(const std::string& path) {
    const std::string bytes = ReadFile(path);
    // 33 bytes are the 8 of the signature and the 25 of the IHDR chunk: length, type, 13 bytes of
    // data and checksum. The type stands at 12, the width at 16 and the height at 20, so the reads
    // below stay inside the string.
    if (bytes.size() < 33 || bytes.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0) {
        return {0, 0};
    }
    const auto word = [&](std::size_t at) {
        uint32_t v = 0;
        // The number is big-endian. The cast matters wherever char is signed: 900 is stored as 00
        // 00 03 84, and the byte 84 would otherwise turn negative and set all the upper bits.
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {word(16), word(20)};
}

// The display's pixels, 3 bytes (RGB) each, row by row; empty when the
// display cannot be read.
struct Raster {
    uint32_t width = 0;
    uint32_t height = 0;
    std::string rgb;
    bool empty() const { return rgb.empty(); }
    const unsigned char* At(uint32_t x, uint32_t y) const {
        return reinterpret_cast<const unsigned char*>(rgb.data()) +
               (std::size_t{y} * width + x) * 3;
    }
};

Raster Grab() {
    Raster r;
    const auto ppm = Tool({"import", "-window", "root", "-depth", "8", "ppm:-"}, 30);
    if (!ppm) return r;
    std::istringstream header(*ppm);
    std::string magic;
    int maximum = 0;
    header >> magic >> r.width >> r.height >> maximum;
    const auto start = static_cast<std::size_t>(header.tellg()) + 1;  // one blank after the header
    const std::size_t size = std::size_t{r.width} * r.height * 3;
    if (magic != "P6" || maximum != 255 || !header || ppm->size() < start + size) return Raster{};
    r.rgb = ppm->substr(start, size);
    return r;
}

// The part of `shown` that differs from `blank` (two grabs of the same
// display), or an empty raster when they do not differ.
Raster Difference(const Raster& blank, const Raster& shown) {
    if (blank.width != shown.width || blank.height != shown.height) return {};
    uint32_t left = shown.width, top = shown.height, right = 0, bottom = 0;
    for (uint32_t y = 0; y < shown.height; ++y) {
        for (uint32_t x = 0; x < shown.width; ++x) {
            if (std::memcmp(blank.At(x, y), shown.At(x, y), 3) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x + 1);
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
        }
    }
    Raster part;
    if (right <= left) return part;
    part.width = right - left;
    part.height = bottom - top;
    for (uint32_t y = top; y < bottom; ++y) {
        part.rgb.append(reinterpret_cast<const char*>(shown.At(left, y)), part.width * 3);
    }
    return part;
}

// Whether `part` appears in `image` (each channel within a small tolerance,
// for the rounding of a toolkit that draws the same text twice).
bool Contains(const Raster& image, const Raster& part) {
    if (part.empty() || part.width > image.width || part.height > image.height) return false;
    const auto near = [](const unsigned char* a, const unsigned char* b) {
        for (int c = 0; c < 3; ++c) {
            if (std::abs(int{a[c]} - int{b[c]}) > 16) return false;
        }
        return true;
    };
    for (uint32_t y = 0; y + part.height <= image.height; ++y) {
        for (uint32_t x = 0; x + part.width <= image.width; ++x) {
            bool same = true;
            for (uint32_t py = 0; same && py < part.height; ++py) {
                for (uint32_t px = 0; same && px < part.width; ++px) {
                    same = near(image.At(x + px, y + py), part.At(px, py));
                }
            }
            if (same) return true;
        }
    }
    return false;
}

// A zenity list window of one column and one row, shown while the object
// lives.
class OneRowList {
 public:
    explicit OneRowList(const std::string& cell) {
        const std::string header = "--column=" + std::string(60, ' ');
        const char* argv[] = {"zenity",       "--list",       "--title=ruxelab-reference",
                              "--width=700",  "--height=300", "--text=",
                              header.c_str(), cell.c_str(),   nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, "zenity", &actions, nullptr, const_cast<char* const*>(argv),
                         environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~OneRowList() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    OneRowList(const OneRowList&) = delete;
    OneRowList& operator=(const OneRowList&) = delete;

 private:
    pid_t pid_ = -1;
};

// What zenity draws for a text in a list cell: the part of the display
// that a one-row list shows differently with the text than without it.
Raster Drawn(const std::string& text, Window& previous) {
    Raster grabs[2];
    for (int i = 0; i < 2; ++i) {
        OneRowList list(i == 0 ? std::string() : text);
        previous = WaitForWindow("^ruxelab-reference$", previous);
        if (previous.empty()) return {};
        grabs[i] = Grab();
    }
    return Difference(grabs[0], grabs[1]);
}

void Screenshot(const std::string& name) {
    std::filesystem::create_directories(RUXELAB_TEST_ARTIFACT_DIR);
    const std::string path = std::string(RUXELAB_TEST_ARTIFACT_DIR) + "/" + name;
    // Removes the picture of an earlier run, which would otherwise pass the size check even if
    // import wrote nothing.
    std::filesystem::remove(path);
    EXPECT_TRUE(Tool({"import", "-window", "root", path}, 30)) << "import failed for " << path;
    const auto [width, height] = PngSize(path);
    EXPECT_EQ(width, 1280u) << path << " is no screenshot of the display";
    EXPECT_EQ(height, 900u) << path;
}

TEST_F(DialogOrder, TheRealZenityOnXvfb) {
    std::filesystem::remove(std::string(RUXELAB_TEST_ARTIFACT_DIR) + "/desktop-dialog-failure.png");
    Xvfb x;
    ASSERT_TRUE(x.error().empty()) << x.error();
    setup_.env().Set("DISPLAY", x.display());
    setup_.env().Unset("WAYLAND_DISPLAY");
    setup_.env().Set("NO_AT_BRIDGE", "1");
    ASSERT_TRUE(ZenityProcess::Found("zenity")) << "Debian's zenity is not installed";
    ASSERT_TRUE(Tool({"xdotool", "version"})) << "Debian's xdotool is not installed";
    // A font that has the glyphs of the name below, so that it is drawn as
    // itself and not as boxes.
    const auto cjk = Tool({"fc-list", ":charset=738b 5c0f 660e", "family"});
    ASSERT_TRUE(cjk && !cjk->empty()) << "no font with CJK glyphs (fonts-wqy-microhei)";

    // One more contact beside the fixture's: a name in Chinese and a long
    // company, which must not push the numbers and addresses out of view.
    TempDir cards;
    const std::string kName = "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E";  // U+738B U+5C0F U+660E
    const std::string kFax = "+86 21 5555 0199";
    const std::string kMail = "wang.xiaoming@example.cn";
    cards.Write("wang.vcf",
                vcardtest::CrLf({"BEGIN:VCARD", "VERSION:3.0", "UID:ruxelab-wang", "FN:" + kName,
                                 "ORG:\xE4\xB8\x8A\xE6\xB5\xB7\xE5\x9B\xBD\xE9\x99\x85\xE8\xB4\xB8"
                                 "\xE6\x98\x93\xE4\xB8\x8E\xE7\x89\xA9\xE6\xB5\x81\xE6\x9C\x89\xE9"
                                 "\x99\x90\xE5\x85\xAC\xE5\x8F\xB8 Shanghai International Trade "
                                 "and Logistics Company Limited",
                                 "TEL;TYPE=WORK,FAX:" + kFax, "EMAIL:" + kMail, "END:VCARD"}));
    setup_.env().Set("RUXELAB_VCARD_DIRS", vcardtest::FixturePath("styles") + ":" + cards.path());
    // How zenity draws each of them, to be looked for on the display.
    Window reference;
    const Raster name = Drawn(kName, reference);
    const Raster fax = Drawn(kFax, reference);
    const Raster mail = Drawn(kMail, reference);
    ASSERT_FALSE(name.empty() || fax.empty() || mail.empty()) << "no reference window";

    // The child runs three dialogs on one connection and writes each
    // status and pick; it and its zenity are one process group.
    TempDir dir;
    const std::string results = dir.path() + "/results";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setpgid(0, 0);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        std::ofstream out(results);
        BookHandle book;
        for (int round = 0; round < 3; ++round) {
            const int32_t status = Open(book);
            out << status << Picked(book) << "\n";
            out.flush();
        }
        _exit(0);
    }
    setpgid(pid, pid);
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            // The screen as it was when a step failed.
            if (::testing::Test::HasFailure()) Screenshot("desktop-dialog-failure.png");
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } reaper{pid};

    const std::string recipients = "^Recipients: 1 Fax, 2 Home, 3 Mail$";
    const std::string add = "^Add recipients$";
    // First dialog: add Tomás Ferreira by a search into the Mail well, then
    // the Cardiology Team list into the Fax well, and confirm.
    Window main = WaitForWindow(recipients);
    ASSERT_FALSE(main.empty()) << "no Recipients window";
    ASSERT_TRUE(Send(main, "", {"alt+a"}));
    Window adding = WaitForWindow(add);
    ASSERT_FALSE(adding.empty()) << "no Add window";
    Screenshot("desktop-dialog-add.png");
    {
        // Every entry with what it reaches, in the window as it opens.
        const Raster shown = Grab();
        EXPECT_TRUE(Contains(shown, name)) << "the name is not drawn as itself";
        EXPECT_TRUE(Contains(shown, fax)) << "the fax number is not in view";
        EXPECT_TRUE(Contains(shown, mail)) << "the e-mail address is not in view";
    }
    ASSERT_TRUE(Send(adding, "ferr", {"Return"}));
    Window well = WaitForWindow("^Well for Tom");
    ASSERT_FALSE(well.empty()) << "no Well window";
    ASSERT_TRUE(Send(well, "mail", {"Return"}));
    main = WaitForWindow(recipients, main);
    ASSERT_FALSE(main.empty());
    ASSERT_TRUE(Send(main, "", {"alt+a"}));
    adding = WaitForWindow(add, adding);
    ASSERT_FALSE(adding.empty());
    ASSERT_TRUE(Send(adding, "cardio", {"Return"}));
    well = WaitForWindow("^Well for Cardiology Team$", well);
    ASSERT_FALSE(well.empty());
    ASSERT_TRUE(Send(well, "fax", {"Return"}));
    main = WaitForWindow(recipients, main);
    ASSERT_FALSE(main.empty());
    Screenshot("desktop-dialog-chosen.png");
    ASSERT_TRUE(Send(main, "", {"alt+d"}));

    // Second dialog: opens with that pick; the first row is taken out.
    main = WaitForWindow(recipients, main);
    ASSERT_FALSE(main.empty()) << "the second dialog did not open";
    Screenshot("desktop-dialog-previous.png");
    ASSERT_TRUE(Send(main, "", {"Home", "Return"}));
    main = WaitForWindow(recipients, main);
    ASSERT_FALSE(main.empty());
    ASSERT_TRUE(Send(main, "", {"alt+d"}));

    // Third dialog: Escape cancels and the book keeps the last pick.
    main = WaitForWindow(recipients, main);
    ASSERT_FALSE(main.empty()) << "the third dialog did not open";
    ASSERT_TRUE(Send(main, "", {"Escape"}));

    const auto end = Clock::now() + std::chrono::seconds(20);
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(done, pid) << "the dialogs did not end; results so far:\n" << ReadFile(results);
    reaper.pid = pid;
    EXPECT_EQ(ReadFile(results),
              "0|Tom\xC3\xA1s Ferreira/2|Cardiology Team[2]\n"
              "0|Cardiology Team[2]\n"
              "1|Cardiology Team[2]\n");
}

}  // namespace
