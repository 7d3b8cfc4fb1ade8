// A private Windows directory for one test: a fresh temporary directory that
// WINDIR names, with the library's settings path back at its default. Both
// are restored and the directory removed when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "ruxelab.h"

namespace ruxel::test {

class TempWindir {
 public:
    TempWindir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/ruxelab-XXXXXX";
        char* made = mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        dir_ = pattern;
        if (const char* old = std::getenv("WINDIR")) oldWindir_ = old;
        setenv("WINDIR", dir_.c_str(), 1);
        ruxelSetSettingFile("");
        ruxelGetLastError();
    }
    ~TempWindir() {
        ruxelSetSettingFile("");
        if (oldWindir_) {
            setenv("WINDIR", oldWindir_->c_str(), 1);
        } else {
            unsetenv("WINDIR");
        }
        std::error_code ignored;
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(dir_, ignored);
    }
    TempWindir(const TempWindir&) = delete;
    TempWindir& operator=(const TempWindir&) = delete;

    const std::string& Dir() const { return dir_; }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    std::string SettingsPath() const { return Path("ruxst04a.ini"); }

 private:
    std::string dir_;
    std::optional<std::string> oldWindir_;
};

inline bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace ruxel::test
