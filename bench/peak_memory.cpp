#include "peak_memory.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "ruxelab.h"

namespace ruxel::bench {

namespace {

constexpr const char* kChildFlag = "--peak-child";
constexpr const char* kRelayFlag = "--peak-relay";

// Runs this program again with argv (argv[0] included); returns its wait
// status.
int SpawnSelf(char** argv) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::execv("/proc/self/exe", argv);
        ::_exit(127);
    }
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    return wstatus;
}

// The measuring process is a grandchild: Linux carries the peak resident
// set of the image a process replaces by exec into ru_maxrss, so a child
// exec'd straight from this (large) process would report this process's
// size. The relay in between is a fresh, small image, and its own child
// starts from that.
PeakResult RunChild(const std::vector<std::string>& args) {
    PeakResult result;
    int fds[2];
    if (::pipe(fds) != 0) {
        result.error = "pipe failed";
        return result;
    }
    std::vector<char*> argv;
    std::string self = "ruxelab_bench";
    argv.push_back(self.data());
    std::vector<std::string> copies = args;
    copies.insert(copies.begin(), kRelayFlag);
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        result.error = "fork failed";
        return result;
    }
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execv("/proc/self/exe", argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string out;
    char chunk[256];
    for (;;) {
        const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
        if (n <= 0) break;
        out.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    long long rssKb = 0;
    if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0 ||
        std::sscanf(out.c_str(), "%d %d %lld", &result.status, &result.addresses, &rssKb) != 3) {
        result.error = "measurement child failed: " + out;
        return result;
    }
    result.maxRssBytes = rssKb * 1024;
    result.ok = true;
    return result;
}

}  // namespace

PeakResult MeasureLoadPeak(const std::string& bookPath, const std::string& settingsPath) {
    return RunChild({kChildFlag, "load", bookPath, settingsPath});
}

PeakResult MeasureBaselinePeak() { return RunChild({kChildFlag, "baseline"}); }

int RunPeakChildIfAsked(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], kRelayFlag) == 0) {
        // argv[2] is kChildFlag: the measuring child gets everything but
        // the relay flag.
        std::vector<char*> childArgv = {argv[0]};
        for (int i = 2; i <= argc; ++i) childArgv.push_back(argv[i]);
        const int wstatus = SpawnSelf(childArgv.data());
        return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 1;
    }
    if (argc < 3 || std::strcmp(argv[1], kChildFlag) != 0) return -1;
    const bool load = std::strcmp(argv[2], "load") == 0;
    if (load && argc != 5) return 2;
    AddrBook* book = nullptr;
    if (ruxelInitAddrBook(&book) != RUXEL_OK) return 3;
    int32_t status = 0;
    int32_t count = 0;
    if (load) {
        ruxelSetSettingFile(argv[4]);
        status = ruxelLoadAddrBook(book, argv[3]);
        ruxelGetAddrDataNum(book, &count);
    }
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%d %d %ld\n", status, count, usage.ru_maxrss);
    ruxelExitAddrBook(book);
    return 0;
}

}  // namespace ruxel::bench
