/*
 * Starts one zenity dialog, passes it the rows, reads what it prints and waits for it to end. Run
 * gets the argument vector from Arguments, ties a socket to the child's input and a pipe to its
 * output, spawns it, and lets Exchange move the data both ways. reply.exited is set only once the
 * output was read to its end and the process exited by itself; the earlier returns leave it at its
 * default.
 */
#include "zenity_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

// Handed to posix_spawnp so that zenity gets the caller's environment, the display variables
// included.
extern char** environ;

namespace ruxelpick {

namespace {

// Zenity prints a few keys; anything beyond this is not read into memory.
constexpr std::size_t kMaxOutput = 1 << 20;
// Rows up to this size go on the command line, larger lists through
// standard input (which zenity reads, but whose last row its search does
// not always find).
constexpr std::size_t kMaxArgumentRows = 256 * 1024;
// Put before a cell that starts with "-", so that zenity never reads it as
// an option: U+2060 WORD JOINER, which shows nothing.
constexpr std::string_view kOptionGuard = "\xE2\x81\xA0";

// Owns one descriptor and closes it when it goes out of scope, which covers the early returns of
// Run; -1 means none. Copying is disabled because two owners would close the same number twice,
// possibly after it was reused.
class Fd {
 public:
    Fd() = default;
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    // Storing through this reference does not close a descriptor already held, so use it only on
    // an empty Fd.
    int& get() { return fd_; }
    int value() const { return fd_; }
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

 private:
    int fd_ = -1;
};

std::string Joined(const std::vector<std::string>& cells) {
    std::string text;
    for (const std::string& cell : cells) text += cell + "\n";
    return text;
}

// Feeds the input and collects the output until zenity closes its output.
// The input goes through a socket so that a zenity that ends early gives
// EPIPE, not SIGPIPE.
bool Exchange(Fd& input, Fd& output, const std::string& text, std::string& collected) {
    std::size_t written = 0;
    // With no rows to send, closing at once gives zenity the end of its input.
    if (text.empty()) input.Close();
    for (;;) {
        // Both directions are polled together: sending all the rows first could block for good if
        // zenity filled the output pipe meanwhile. The output comes first so that count can leave
        // out a closed input.
        pollfd fds[2] = {{output.value(), POLLIN, 0}, {input.value(), POLLOUT, 0}};
        const nfds_t count = input.value() >= 0 ? 2 : 1;
        if (poll(fds, count, -1) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // POLLERR and POLLHUP also lead to send, whose error then closes the input; otherwise poll
        // would report them again at once, without end.
        if (count == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const ssize_t n = send(input.value(), text.data() + written, text.size() - written,
                                   MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) written += static_cast<std::size_t>(n);
            // An error such as EPIPE ends only the sending, and the output is still read. After
            // the last byte, closing tells zenity that the rows are complete.
            if ((n < 0 && errno != EINTR && errno != EAGAIN) || written == text.size()) {
                input.Close();
            }
        }
        if ((fds[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
            char buffer[4096];
            const ssize_t n = read(output.value(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            if (n == 0) return true;
            // Past the limit the output is still read but dropped, so zenity does not block on a
            // full pipe. As the size is checked before appending, the text can exceed the limit by
            // less than one buffer.
            if (collected.size() < kMaxOutput)
                collected.append(buffer, static_cast<std::size_t>(n));
        }
    }
}

}  // namespace

bool ZenityProcess::Found(const std::string& program) {
    if (program.empty()) return false;
    // As with posix_spawnp, a name with a slash is a path and PATH is not searched.
    if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
    const char* path = getenv("PATH");
    const std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        // An empty part of PATH means the current directory: "/bin::/usr/bin" looks in "/bin", "."
        // and "/usr/bin".
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        start = end + 1;
        if (access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

std::vector<std::string> ZenityProcess::Arguments(const ZenityCall& call, bool& rowsOnInput) {
    std::size_t size = 0;
    // The extra byte per cell stands for the null that ends an argument or the line end that
    // Joined writes.
    for (const std::string& cell : call.cells) size += cell.size() + 1;
    rowsOnInput = size > kMaxArgumentRows;
    std::vector<std::string> args = call.args;
    if (!rowsOnInput) {
        for (const std::string& cell : call.cells) {
            args.push_back(!cell.empty() && cell[0] == '-' ? std::string(kOptionGuard) + cell
                                                           : cell);
        }
    }
    return args;
}

ZenityReply ZenityProcess::Run(const ZenityCall& call) {
    ZenityReply reply;
    if (call.args.empty()) return reply;
    bool rowsOnInput = false;
    const std::vector<std::string> args = Arguments(call, rowsOnInput);
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must stay alive and unchanged until the
    // spawn is done.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    int sockets[2] = {-1, -1};
    // Close-on-exec keeps the parent's ends out of zenity, which would never see its input end if
    // it held the sending side itself. The copies that dup2 makes on descriptors 0 and 1 do not
    // carry the flag and stay open.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return reply;
    Fd input, childInput;
    input.get() = sockets[0];
    childInput.get() = sockets[1];
    shutdown(input.value(), SHUT_RD);
    int pipes[2] = {-1, -1};
    if (pipe2(pipes, O_CLOEXEC) != 0) return reply;
    Fd output, childOutput;
    output.get() = pipes[0];
    childOutput.get() = pipes[1];

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) return reply;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return reply;
    }
    posix_spawn_file_actions_adddup2(&actions, childInput.value(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, childOutput.value(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Zenity starts with no signal blocked and SIGPIPE at its default,
    // whatever the calling program set.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without these flags the signal mask and the default set given above would be ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent's copies of the child's ends must be closed before Exchange. With childOutput
    // still open here the pipe would never report its end, and with childInput open a zenity that
    // ends early would not cause EPIPE.
    childInput.Close();
    childOutput.Close();
    if (spawned != 0) return reply;

    const bool read =
        Exchange(input, output, rowsOnInput ? Joined(call.cells) : std::string(), reply.output);
    // Both ends close before the wait, so that zenity is not left blocked on a socket or pipe that
    // nobody serves while waitpid waits for it.
    input.Close();
    output.Close();
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // Any other error, such as ECHILD when the calling program ignores SIGCHLD, leaves no exit
        // code to report.
        if (errno != EINTR) return reply;
    }
    if (read && WIFEXITED(status)) {
        reply.exited = true;
        reply.exitCode = WEXITSTATUS(status);
    }
    return reply;
}

}  // namespace ruxelpick
