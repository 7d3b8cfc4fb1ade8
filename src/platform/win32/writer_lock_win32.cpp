#include "platform/win32/writer_lock_win32.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <sddl.h>

#include <cstdio>
#include <vector>

namespace ruxel::platform {

namespace {

// Wait and release for authenticated users; full control for the system and
// the administrators.
constexpr const char* kLockAccess = "D:(A;;0x00100001;;;AU)(A;;GA;;;SY)(A;;GA;;;BA)";

}  // namespace

std::string WriterLock::NameFor(const char* path) {
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (wideLength <= 0) return {};
    std::vector<wchar_t> wide(static_cast<std::size_t>(wideLength));
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), wideLength);
    const DWORD fullLength = GetFullPathNameW(wide.data(), 0, nullptr, nullptr);
    if (fullLength == 0) return {};
    std::vector<wchar_t> full(fullLength);
    const DWORD written = GetFullPathNameW(wide.data(), fullLength, full.data(), nullptr);
    if (written == 0 || written >= fullLength) return {};
    // The system's case mapping (the one of the file system's names, close
    // enough for a lock's name), from kernel32 rather than user32.
    std::vector<wchar_t> upper(written);
    if (LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, full.data(), static_cast<int>(written),
                     upper.data(), static_cast<int>(written)) != static_cast<int>(written)) {
        return {};
    }
    // FNV-1a over the UTF-16 units: a name of fixed length for any path.
    uint64_t hash = 14695981039346656037ull;
    for (DWORD i = 0; i < written; ++i) {
        hash ^= static_cast<uint16_t>(upper[i]);
        hash *= 1099511628211ull;
    }
    char name[64];
    std::snprintf(name, sizeof name, "Global\\ruxelab-writer-%016llx",
                  static_cast<unsigned long long>(hash));
    return name;
}

uint32_t WriterLock::TryAcquire(const std::string& name) {
    Release();
    if (name.empty()) return 0;
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorA(kLockAccess, SDDL_REVISION_1,
                                                             &descriptor, nullptr)) {
        attributes.lpSecurityDescriptor = descriptor;
    }
    const HANDLE mutex = CreateMutexExA(descriptor != nullptr ? &attributes : nullptr, name.c_str(),
                                        0, SYNCHRONIZE | MUTEX_MODIFY_STATE);
    if (descriptor != nullptr) LocalFree(descriptor);
    if (mutex == nullptr) return 0;
    const DWORD waited = WaitForSingleObject(mutex, 0);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
        mutex_ = mutex;
        return 0;
    }
    CloseHandle(mutex);
    return waited == WAIT_TIMEOUT ? ERROR_SHARING_VIOLATION : 0;
}

void WriterLock::Release() {
    if (mutex_ == nullptr) return;
    ReleaseMutex(static_cast<HANDLE>(mutex_));
    CloseHandle(static_cast<HANDLE>(mutex_));
    mutex_ = nullptr;
}

}  // namespace ruxel::platform
