// The plug-in against a session bus that takes connections and never
// answers: every call ends within the provider's time limit and reports that
// the provider cannot be opened. The calls run in a child process
// (eds_bus_probe), which the test ends if it waits too long.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "eds_harness.h"

extern char** environ;

namespace {

// A listening Unix socket that nobody reads: a client's connect succeeds
// and its first read waits for ever.
class SilentBus {
 public:
    SilentBus() {
        dir_ = std::filesystem::temp_directory_path() /
               ("ruxelab-silent-bus-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "bus").string();
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(fd_, 64) != 0) {
            ADD_FAILURE() << "cannot make the socket " << path_ << ": " << std::strerror(errno);
        }
    }
    ~SilentBus() {
        if (fd_ >= 0) close(fd_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string Address() const { return "unix:path=" + path_; }

 private:
    std::filesystem::path dir_;
    std::string path_;
    int fd_ = -1;
};

struct ProbeRun {
    bool finished = false;
    std::string output;
    double seconds = 0;
};

// Runs the probe and reads what it prints, ending it after `limit` seconds.
ProbeRun RunProbe(int limit) {
    ProbeRun run;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe";
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    char* argv[] = {const_cast<char*>(RUXELAB_EDS_BUS_PROBE), nullptr};
    pid_t pid = -1;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        ADD_FAILURE() << "cannot start " << argv[0];
        return run;
    }
    const auto deadline = start + std::chrono::seconds(limit);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[256];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) {
            run.finished = true;
            break;
        }
        run.output.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    if (!run.finished) kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

TEST(SilentBus, EveryCallEndsWithinTheTimeLimitAndTheProviderCannotBeOpened) {
    SilentBus bus;
    edstest::PluginSetting setting;
    setting.env().Set("DBUS_SESSION_BUS_ADDRESS", bus.Address());
    constexpr int kLimit = 2;
    setting.env().Set("RUXELAB_EDS_TIMEOUT", std::to_string(kLimit));
    // Two calls, each of which may wait kLimit seconds; the slack covers a
    // loaded machine. The probe is ended after 40 s.
    const ProbeRun run = RunProbe(40);
    ASSERT_TRUE(run.finished) << "still waiting after " << run.seconds << " s";
    EXPECT_EQ(run.output,
              std::to_string(RUXEL_E_WAB_OPEN) + " " + std::to_string(RUXEL_E_WAB_OPEN) + "\n");
    EXPECT_LT(run.seconds, 2 * kLimit + 10.0);
}

}  // namespace
