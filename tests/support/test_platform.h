// What the tests need from the system in a form that builds on POSIX
// systems and on Windows: temporary directories, the Windows directory the
// library sees, and the system's codes for the errors tests look for.
#pragma once

#ifndef _WIN32
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#else
#include <process.h>
#endif

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/platform.h"

namespace ruxel::test {

// A new empty directory whose name starts with stem, under $TMPDIR (or /tmp)
// on POSIX systems and the user's temporary directory on Windows; "" when
// none could be made.
inline std::string MakeTempDir(const std::string& stem) {
#ifndef _WIN32
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base ? base : "/tmp") + "/" + stem + "-XXXXXX";
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
#else
    static std::atomic<unsigned> made{0};
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) return {};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name =
            stem + "-" + std::to_string(_getpid()) + "-" + std::to_string(++made);
        const std::filesystem::path dir = base / name;
        if (std::filesystem::create_directory(dir, ec)) return dir.string();
    }
    return {};
#endif
}

// Points the library's Windows directory at dir; nullptr goes back to the
// default. On POSIX systems that is $WINDIR; on Windows, where the library
// asks the system, the platform layer's test hook.
inline void SetWindowsDirectory(const char* dir) {
#ifndef _WIN32
    if (dir != nullptr) {
        ::setenv("WINDIR", dir, 1);
    } else {
        ::unsetenv("WINDIR");
    }
#else
    platform::OverrideWindowsDirectory(dir != nullptr ? dir : "");
#endif
}

// The Windows directory as a test set it, to put back afterwards (nullptr
// when none was set).
inline const char* CurrentWindowsDirectoryOverride() {
#ifndef _WIN32
    return std::getenv("WINDIR");
#else
    const char* dir = platform::TestHooks().windowsDirectory;
    return dir[0] != '\0' ? dir : nullptr;
#endif
}

// The system's codes for the refusals tests look for: a missing file, a
// missing directory on the path, a file held by another open, a directory
// where a file was expected.
#ifndef _WIN32
inline constexpr int32_t kMissingFileError = ENOENT;
inline constexpr int32_t kMissingPathError = ENOENT;
inline constexpr int32_t kHeldFileError = EWOULDBLOCK;
inline constexpr int32_t kDirectoryError = EISDIR;
inline constexpr int32_t kClosedFileError = EBADF;
inline constexpr int32_t kDiskFullError = ENOSPC;
// Sharing rules bind every opener (Windows share modes), not only the
// library's own opens (advisory locks).
inline constexpr bool kMandatorySharing = false;
#else
inline constexpr int32_t kMissingFileError = 2;  // ERROR_FILE_NOT_FOUND
inline constexpr int32_t kMissingPathError = 3;  // ERROR_PATH_NOT_FOUND
inline constexpr int32_t kHeldFileError = 32;    // ERROR_SHARING_VIOLATION
inline constexpr int32_t kDirectoryError = 336;  // ERROR_DIRECTORY_NOT_SUPPORTED
inline constexpr int32_t kClosedFileError = 6;   // ERROR_INVALID_HANDLE
inline constexpr int32_t kDiskFullError = 112;   // ERROR_DISK_FULL
inline constexpr bool kMandatorySharing = true;
#endif

}  // namespace ruxel::test
