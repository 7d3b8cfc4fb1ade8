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
#include "support/test_platform.h"

namespace ruxel::test {

class TempWindir {
 public:
    TempWindir() {
        dir_ = MakeTempDir("ruxelab");
        EXPECT_FALSE(dir_.empty());
        if (const char* old = CurrentWindowsDirectoryOverride()) oldWindir_ = old;
        SetWindowsDirectory(dir_.c_str());
        ruxelSetSettingFile("");
        ruxelGetLastError();
    }
    ~TempWindir() {
        ruxelSetSettingFile("");
        SetWindowsDirectory(oldWindir_ ? oldWindir_->c_str() : nullptr);
        std::error_code ignored;
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(dir_, ignored);
    }
    TempWindir(const TempWindir&) = delete;
    TempWindir& operator=(const TempWindir&) = delete;

    const std::string& Dir() const { return dir_; }
    std::string Path(const std::string& name) const { return platform::JoinPath(dir_, name); }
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
