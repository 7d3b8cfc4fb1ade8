// Windows half of library loading: LoadLibraryA, GetProcAddress,
// FreeLibrary, GetVersionExA and the registry value that names the provider.
#include <windows.h>

#include <cstring>

#include "platform/library.h"
#include "platform/platform.h"

namespace ruxel::platform {

namespace {

// The machine-wide key whose default value names the provider library.
constexpr const char* kProviderKey = "Software\\Microsoft\\WAB\\DLLPath";

}  // namespace

LoadedLibrary* LoadSharedLibrary(const std::string& nameOrPath) {
    if (nameOrPath.empty()) return nullptr;
    return reinterpret_cast<LoadedLibrary*>(LoadLibraryA(nameOrPath.c_str()));
}

void* LibrarySymbol(LoadedLibrary* library, const char* name) {
    if (library == nullptr || name == nullptr) return nullptr;
    const FARPROC symbol = GetProcAddress(reinterpret_cast<HMODULE>(library), name);
    void* address = nullptr;
    static_assert(sizeof address == sizeof symbol);
    std::memcpy(&address, &symbol, sizeof address);
    return address;
}

void UnloadSharedLibrary(LoadedLibrary* library) {
    if (library != nullptr) FreeLibrary(reinterpret_cast<HMODULE>(library));
}

// The system's loader takes Windows names as they are.
std::string PlatformLibraryName(const std::string& name) { return name; }

SystemVersion QuerySystemVersion() {
    const Hooks& hooks = TestHooks();
    SystemVersion version;
    if (hooks.hasSystemVersion) {
        version.family = static_cast<SystemFamily>(hooks.systemFamily);
        version.major = hooks.systemMajor;
        return version;
    }
    OSVERSIONINFOA info;
    std::memset(&info, 0, sizeof info);
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const BOOL got = GetVersionExA(&info);
#pragma GCC diagnostic pop
    if (got) {
        version.major = info.dwMajorVersion;
        if (info.dwPlatformId == VER_PLATFORM_WIN32_NT) {
            version.family = SystemFamily::WindowsNt;
        } else if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
            version.family = SystemFamily::Windows9x;
        }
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

ProviderSetting ReadProviderLibrarySetting() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProviderKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return {};
    }
    // The default value, of whatever type; a value that does not fit the
    // buffer with its terminator is not used (a cut path would name another
    // file).
    char buffer[kProviderSettingSize] = {};
    DWORD size = sizeof buffer;
    const LONG got =
        RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (got != ERROR_SUCCESS) return {};
    std::size_t length = 0;
    while (length < size && length < sizeof buffer && buffer[length] != '\0') ++length;
    if (length >= kProviderSettingSize) return {};
    ProviderSetting setting;
    setting.library.assign(buffer, length);
    return setting;
}

}  // namespace ruxel::platform
