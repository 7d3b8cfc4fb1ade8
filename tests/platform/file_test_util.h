// Helpers of the file tests: a temporary directory, whole-file reads and
// writes outside the library, child processes, and scopes that reset the
// platform hooks.
#pragma once

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/test_platform.h"

namespace ruxel::test {

// A fresh directory under $TMPDIR (or /tmp), removed with its content.
class TempDir {
 public:
    TempDir() : path_(MakeTempDir("ruxelab-files")) {}
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // Names of the entries in the directory, sorted.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path_)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

 private:
    std::string path_;
};

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() !=
               std::filesystem::file_type::not_found &&
           !ec;
}

#ifndef _WIN32

// Permission bits of a file (following links), or -1.
inline int ModeOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

// Runs body in a child process and returns its exit status (body's result,
// 0 to 255), or -1 when the child did not exit normally. The child leaves
// with _exit, so no test state of the parent is touched.
inline int RunInChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) ::_exit(body());
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Drops root rights in the current (child) process so that permission bits
// apply. Returns false when that is not possible.
inline bool DropRoot() {
    if (::geteuid() != 0) return true;
    return ::setgid(65534) == 0 && ::setuid(65534) == 0;
}
#endif

// Clears the file-operation hook when the test ends.
class FileHookScope {
 public:
    FileHookScope() { platform::ClearFileOpFailures(); }
    ~FileHookScope() { platform::ClearFileOpFailures(); }
    FileHookScope(const FileHookScope&) = delete;
    FileHookScope& operator=(const FileHookScope&) = delete;
};

class CodePageScope {
 public:
    explicit CodePageScope(platform::CodePage cp) { platform::OverrideCodePage(cp); }
    ~CodePageScope() { platform::ClearCodePageOverride(); }
    CodePageScope(const CodePageScope&) = delete;
    CodePageScope& operator=(const CodePageScope&) = delete;
};

}  // namespace ruxel::test
