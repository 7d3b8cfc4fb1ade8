// Loading shared libraries at run time, and what the address-book provider
// connection needs from the system to find its provider: the system version
// and the machine-wide setting that names the provider library.
#pragma once

#include <cstdint>
#include <string>

namespace ruxel::platform {

// ---- Shared libraries ----------------------------------------------------

// A library loaded by LoadSharedLibrary; owned by the caller until
// UnloadSharedLibrary.
struct LoadedLibrary;

// Loads a library by path or by name (dlopen, all symbols bound at once);
// nullptr when it cannot be loaded.
LoadedLibrary* LoadSharedLibrary(const std::string& nameOrPath);
// The address of an exported symbol; nullptr when there is none.
void* LibrarySymbol(LoadedLibrary* library, const char* name);
// Unloads the library (dlclose). A null library is ignored.
void UnloadSharedLibrary(LoadedLibrary* library);

// Maps a bare Windows library name to the platform's naming: a name without
// "/" that ends in ".dll" (any case) becomes "lib" + the lower-cased stem +
// ".so" ("WAB32.DLL" -> "libwab32.so"). Every other name stays as it is.
std::string PlatformLibraryName(const std::string& name);

// ---- System version ------------------------------------------------------

enum class SystemFamily : uint32_t {
    Posix = 0,
    Windows9x = 1,
    WindowsNt = 2,
};

struct SystemVersion {
    SystemFamily family = SystemFamily::Posix;
    uint32_t major = 0;
};

// The running system's family and major version (uname on POSIX systems, so
// never the Windows NT family), or what a test set with OverrideSystemVersion.
SystemVersion QuerySystemVersion();
void OverrideSystemVersion(SystemFamily family, uint32_t major);
void ClearSystemVersionOverride();

// ---- Provider library setting --------------------------------------------

// Name of the machine-wide setting file in the Windows directory.
inline constexpr const char* kProviderSettingFile = "wabpath.cfg";
// Bytes of the buffer the setting is read into; a value must fit with its
// terminator.
inline constexpr std::size_t kProviderSettingSize = 260;

// The provider library named by the setting file: its first line (ended by
// CR, LF or the end of the file). Empty when the file is missing, cannot be
// read, is empty, or its first line does not fit in 259 bytes (a cut path
// would name another file).
std::string ReadProviderLibrarySetting();

}  // namespace ruxel::platform
