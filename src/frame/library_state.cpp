#include "frame/library_state.h"

#include <cstring>

#include "frame/text.h"

namespace ruxel {

namespace {
constinit LibraryState g_library;
}  // namespace

LibraryState& Library() { return g_library; }

void SetLastError(int32_t code) { g_library.lastError = code; }

int32_t TakeLastError() {
    const int32_t value = g_library.lastError;
    g_library.lastError = 0;
    return value;
}

bool SetSettingsPath(const char* path) {
    if (path == nullptr) path = "";
    // A cut path would name another file: refuse what does not fit whole.
    if (std::strlen(path) >= RUXEL_PATH_SIZE) return false;
    BoundedCopy(g_library.settingsPath, path, RUXEL_PATH_SIZE);
    return true;
}

namespace platform {
Hooks& TestHooks() { return g_library.hooks; }
}  // namespace platform

}  // namespace ruxel
