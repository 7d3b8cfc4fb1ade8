// What the server tests share for their runs with the address-book factory
// stopped: its process id, handed over by eds_server_test.sh, and a stop
// (SIGSTOP) that lasts as long as an object.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>

#include <chrono>

namespace edstest {

// The factory's process id from RUXELAB_TEST_EDS_FACTORY_PID, else 0.
inline pid_t FactoryPid() {
    const char* text = getenv("RUXELAB_TEST_EDS_FACTORY_PID");
    return text != nullptr ? static_cast<pid_t>(atoi(text)) : 0;
}

class StoppedProcess {
 public:
    explicit StoppedProcess(pid_t pid) : pid_(pid), stopped_(kill(pid_, SIGSTOP) == 0) {}
    ~StoppedProcess() {
        if (stopped_) kill(pid_, SIGCONT);
    }
    StoppedProcess(const StoppedProcess&) = delete;
    StoppedProcess& operator=(const StoppedProcess&) = delete;
    bool stopped() const { return stopped_; }

 private:
    pid_t pid_;
    bool stopped_;
};

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace edstest
