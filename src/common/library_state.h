// The one library-wide state object: the last-error value, the settings
// path, the platform layer's test hooks and (Windows) the record of what the
// DLL's runtimes take. It is constant-initialised, so
// it exists from the moment the library is loaded until it is unloaded.
//
// Every thread shares it: the last-error value is atomic, and the settings
// path is copied in and out only under its lock, so a load or save always
// sees a whole path, the one before or the one after a concurrent change.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "common/spin_lock.h"
#include "platform/platform.h"
#include "ruxelab.h"

namespace ruxel {

struct LibraryState {
    std::atomic<int32_t> lastError{0};
    // Held while settingsPath is written or copied out.
    SpinLock settingsLock;
    // The buffer whose address ruxelSetSettingFile returns. Inside the
    // library it is read only through SettingsPath().
    char settingsPath[RUXEL_PATH_SIZE] = {};
    platform::Hooks hooks;
#ifdef _WIN32
    platform::RuntimeResources runtime;
#endif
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
// A copy of the library-wide settings path, taken under its lock ("" for the
// default location).
std::string SettingsPath();

}  // namespace ruxel
