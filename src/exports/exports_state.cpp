// Exports of the library-wide state.
#include "common/library_state.h"
#include "exports/export_guard.h"

// Both calls use library-wide state; the returned settingsPath is that state's own, not a copy.
RUXEL_EXPORT char* ruxelSetSettingFile(const char* path) {
    ruxel::SetSettingsPath(path);
    return ruxel::Library().settingsPath;
}

RUXEL_EXPORT int32_t ruxelGetLastError(void) { return ruxel::TakeLastError(); }
