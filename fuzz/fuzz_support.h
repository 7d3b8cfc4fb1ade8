// What the fuzz targets share: a private scratch directory for the targets
// that go through real files, and a check that aborts (a finding) when a
// promise of the library does not hold.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace ruxel::fuzz {

// The stack trace of the abort names the check.
inline void Require(bool condition, const char* what = "a checked promise") {
    if (!condition) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

// One directory per process, made at first use and removed at exit. It lies
// in $TMPDIR when set, else in /dev/shm (file syncs cost nothing there),
// else in /tmp. WINDIR points into it, so nothing of the user is reached.
class Scratch {
 public:
    static Scratch& Get() {
        static Scratch scratch;
        return scratch;
    }
    const std::string& dir() const { return dir_; }
    std::string Path(std::string_view name) const { return dir_ + "/" + std::string(name); }

    // Replaces a file with exactly these bytes.
    void Put(const std::string& path, std::string_view bytes) const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        Require(static_cast<bool>(out), "scratch file written");
    }
    std::string Take(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

 private:
    Scratch() {
        std::string base = "/tmp";
        const char* tmp = std::getenv("TMPDIR");
        if (tmp != nullptr && *tmp != '\0') {
            base = tmp;
        } else if (::access("/dev/shm", W_OK) == 0) {
            base = "/dev/shm";
        }
        std::string pattern = base + "/ruxelab-fuzz-XXXXXX";
        Require(::mkdtemp(pattern.data()) != nullptr, "scratch directory made");
        dir_ = pattern;
        ::setenv("WINDIR", dir_.c_str(), 1);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::string dir_;
};

}  // namespace ruxel::fuzz
