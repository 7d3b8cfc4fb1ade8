/*
 * Sets or removes the provider library setting through one interface with two builds: a file in
 * configDir on POSIX systems, a registry key on Windows.
 */
#include "support/provider_setting.h"

#include <filesystem>
#include <fstream>

#include "platform/library.h"
#include "platform/platform.h"

#ifndef _WIN32
#include <sys/stat.h>
#else
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace ruxel::test {

#ifndef _WIN32

void WriteProviderSetting(const std::string& configDir, const std::string& text) {
    const std::string path = platform::JoinPath(configDir, platform::kProviderSettingFile);
    {
        // Replaces any earlier setting. The inner block closes the stream, so the text is written
        // out before the mode is changed.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text << "\r\n";
    }
    // Trusted only when nobody but its owner may write it, whatever the umask.
    ::chmod(path.c_str(), 0644);
}

void RemoveProviderSetting(const std::string& configDir) {
    // With an error code, removing a file that is not there does not throw.
    std::error_code ignored;
    std::filesystem::remove(platform::JoinPath(configDir, platform::kProviderSettingFile), ignored);
}

#else

namespace {
constexpr const char* kKey = "Software\\Microsoft\\WAB\\DLLPath";
}  // namespace

void WriteProviderSetting(const std::string&, const std::string& text) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return;
    }
    // The null name selects the key's default value. The size includes the terminating zero: 5
    // characters are stored as 6 bytes.
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
}

void RemoveProviderSetting(const std::string&) { RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey); }

#endif

}  // namespace ruxel::test
