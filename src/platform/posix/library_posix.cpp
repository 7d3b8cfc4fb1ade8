// POSIX half of library loading: dlopen, dlsym, dlclose, uname and the
// provider setting file.
#include <dlfcn.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>

#include "platform/library.h"
#include "platform/platform.h"

namespace ruxel::platform {

LoadedLibrary* LoadSharedLibrary(const std::string& nameOrPath) {
    if (nameOrPath.empty()) return nullptr;
    return static_cast<LoadedLibrary*>(dlopen(nameOrPath.c_str(), RTLD_NOW | RTLD_LOCAL));
}

void* LibrarySymbol(LoadedLibrary* library, const char* name) {
    if (library == nullptr || name == nullptr) return nullptr;
    return dlsym(library, name);
}

void UnloadSharedLibrary(LoadedLibrary* library) {
    if (library != nullptr) dlclose(library);
}

std::string PlatformLibraryName(const std::string& name) {
    constexpr std::size_t kSuffix = 4;  // ".dll"
    if (name.find('/') != std::string::npos || name.size() <= kSuffix) return name;
    const std::string suffix = name.substr(name.size() - kSuffix);
    std::string lower;
    for (char c : suffix) lower.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c);
    if (lower != ".dll") return name;
    std::string mapped = "lib";
    for (std::size_t i = 0; i + kSuffix < name.size(); ++i) {
        const char c = name[i];
        mapped.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c);
    }
    return mapped + ".so";
}

SystemVersion QuerySystemVersion() {
    const Hooks& hooks = TestHooks();
    SystemVersion version;
    if (hooks.hasSystemVersion) {
        version.family = static_cast<SystemFamily>(hooks.systemFamily);
        version.major = hooks.systemMajor;
        return version;
    }
    utsname info{};
    if (uname(&info) == 0) {
        version.major = static_cast<uint32_t>(std::strtoul(info.release, nullptr, 10));
    }
    return version;
}

void OverrideSystemVersion(SystemFamily family, uint32_t major) {
    Hooks& hooks = TestHooks();
    hooks.hasSystemVersion = true;
    hooks.systemFamily = static_cast<uint32_t>(family);
    hooks.systemMajor = major;
}

void ClearSystemVersionOverride() { TestHooks().hasSystemVersion = false; }

std::string ReadProviderLibrarySetting() {
    const std::string path = JoinPath(WindowsDirectory(), kProviderSettingFile);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return {};
    // One byte more than the buffer, to tell a line that does not fit.
    char buffer[kProviderSettingSize + 1];
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
    std::fclose(file);
    std::size_t length = 0;
    while (length < got && buffer[length] != '\r' && buffer[length] != '\n' &&
           buffer[length] != '\0') {
        ++length;
    }
    if (length >= kProviderSettingSize) return {};
    return std::string(buffer, length);
}

}  // namespace ruxel::platform
