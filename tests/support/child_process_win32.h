// Windows: the second process of the sharing and crash tests, the program
// file_holder started with CreateProcessA (tests/platform/win32/).
#pragma once

#include <windows.h>

#include <string>

#ifndef RUXELAB_FILE_HOLDER
#define RUXELAB_FILE_HOLDER ""
#endif

namespace ruxel::test {

// file_holder running with the given arguments; ended (as by a crash) when
// the object goes while it still runs.
class Child {
 public:
    explicit Child(const std::string& arguments) {
        std::string line = std::string("\"") + RUXELAB_FILE_HOLDER + "\" " + arguments;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        started_ = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &startup, &info_) != 0;
        if (started_) CloseHandle(info_.hThread);
    }
    ~Child() {
        if (!started_) return;
        if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(info_.hProcess, 3);
            WaitForSingleObject(info_.hProcess, INFINITE);
        }
        CloseHandle(info_.hProcess);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return started_; }
    // Ends the child where it stands, as a crash would.
    void Kill() {
        TerminateProcess(info_.hProcess, 3);
        WaitForSingleObject(info_.hProcess, INFINITE);
    }
    // The exit code (99 when it cannot be had; STILL_ACTIVE when the child
    // does not end within ms milliseconds).
    DWORD Wait(DWORD ms = 60000) {
        WaitForSingleObject(info_.hProcess, ms);
        DWORD code = 99;
        GetExitCodeProcess(info_.hProcess, &code);
        return code;
    }

 private:
    bool started_ = false;
    PROCESS_INFORMATION info_{};
};

// Waits up to a minute for path to appear (the child's signal).
inline bool WaitFor(const std::string& path) {
    for (int waited = 0; waited < 60000; waited += 5) {
        if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
        Sleep(5);
    }
    return false;
}

}  // namespace ruxel::test
