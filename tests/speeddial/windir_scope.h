// A temporary directory that stands in for the Windows directory while a
// test runs: WINDIR points at it, and both are gone afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/test_platform.h"

namespace ruxel::test {

class WindirScope {
 public:
    WindirScope() {
        if (const char* old = CurrentWindowsDirectoryOverride()) old_ = old;
        dir_ = MakeTempDir("ruxelab-sdial");
        Point(dir_);
    }
    ~WindirScope() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
        SetWindowsDirectory(old_ ? old_->c_str() : nullptr);
    }
    WindirScope(const WindirScope&) = delete;
    WindirScope& operator=(const WindirScope&) = delete;

    // Points WINDIR somewhere else (inside the scope's directory or not).
    static void Point(const std::string& dir) { SetWindowsDirectory(dir.c_str()); }

    const std::string& dir() const { return dir_; }
    std::string SpeedDialFile() const { return platform::JoinPath(dir_, "ruxsdial.dat"); }

 private:
    std::string dir_;
    std::optional<std::string> old_;
};

}  // namespace ruxel::test
