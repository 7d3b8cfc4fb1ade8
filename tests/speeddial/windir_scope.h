// A temporary directory that stands in for the Windows directory while a
// test runs: WINDIR points at it, and both are gone afterwards.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace ruxel::test {

class WindirScope {
 public:
    WindirScope() {
        if (const char* old = std::getenv("WINDIR")) old_ = old;
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base ? base : "/tmp") + "/ruxelab-sdial-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
        Point(dir_);
    }
    ~WindirScope() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
        if (old_) {
            ::setenv("WINDIR", old_->c_str(), 1);
        } else {
            ::unsetenv("WINDIR");
        }
    }
    WindirScope(const WindirScope&) = delete;
    WindirScope& operator=(const WindirScope&) = delete;

    // Points WINDIR somewhere else (inside the scope's directory or not).
    static void Point(const std::string& dir) { ::setenv("WINDIR", dir.c_str(), 1); }

    const std::string& dir() const { return dir_; }
    std::string SpeedDialFile() const { return dir_ + "/ruxsdial.dat"; }

 private:
    std::string dir_;
    std::optional<std::string> old_;
};

}  // namespace ruxel::test
