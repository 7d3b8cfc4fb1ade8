// Exports of the library-wide state.
#include "exports/export_guard.h"
#include "common/library_state.h"

RUXEL_EXPORT char* ruxelSetSettingFile(const char* path) {
    ruxel::SetSettingsPath(path);
    return ruxel::Library().settingsPath;
}

RUXEL_EXPORT int32_t ruxelGetLastError(void) { return ruxel::TakeLastError(); }
