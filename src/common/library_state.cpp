#include "common/library_state.h"

#include <cstring>

#include "common/text.h"

namespace ruxel {

namespace {
constinit LibraryState g_library;
}  // namespace

LibraryState& Library() { return g_library; }

void SetLastError(int32_t code) { g_library.lastError.store(code); }

int32_t TakeLastError() { return g_library.lastError.exchange(0); }

bool SetSettingsPath(const char* path) {
    if (path == nullptr) path = "";
    // A cut path would name another file: refuse what does not fit whole.
    if (std::strlen(path) >= RUXEL_PATH_SIZE) return false;
    SpinLockGuard hold(g_library.settingsLock);
    BoundedCopy(g_library.settingsPath, path, RUXEL_PATH_SIZE);
    return true;
}

std::string SettingsPath() {
    char copy[RUXEL_PATH_SIZE];
    {
        SpinLockGuard hold(g_library.settingsLock);
        std::memcpy(copy, g_library.settingsPath, sizeof copy);
    }
    // The buffer may hold 260 bytes without a terminator.
    return std::string(copy, FieldLength(copy, sizeof copy));
}

namespace platform {
Hooks& TestHooks() { return g_library.hooks; }
#ifdef _WIN32
RuntimeResources& Runtime() { return g_library.runtime; }
#endif
}  // namespace platform

}  // namespace ruxel
