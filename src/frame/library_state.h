// The one library-wide state object: the last-error value, the settings
// path and the platform layer's test hooks. It is constant-initialised, so
// it exists from the moment the library is loaded until it is unloaded.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "ruxelab.h"

namespace ruxel {

struct LibraryState {
    int32_t lastError = 0;
    char settingsPath[RUXEL_PATH_SIZE] = {};
    platform::Hooks hooks;
};

LibraryState& Library();

// Stores the OS error of a failed file open as the last-error value.
void SetLastError(int32_t code);
// Returns the last-error value and resets it to 0.
int32_t TakeLastError();

// Copies a settings path into the library-wide buffer. A null path counts as
// empty (default location). Returns false, leaving the buffer as it was, when
// the path does not fit in 259 bytes and its terminator.
bool SetSettingsPath(const char* path);

}  // namespace ruxel
