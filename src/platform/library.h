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

// Name of the setting file in the configuration directory.
inline constexpr const char* kProviderSettingFile = "wabpath.cfg";
// Bytes of the buffer the setting is read into; a value must fit with its
// terminator.
inline constexpr std::size_t kProviderSettingSize = 260;

// The machine-wide configuration directory that holds the provider setting:
// $RUXELAB_CONFIG_DIR when set and not empty (read through secure_getenv, so
// a setuid or setgid process ignores it), else the directory fixed at build
// time. Only an absolute directory is used: empty when the one chosen is
// relative.
std::string ConfigurationDirectory();

// What reading the provider setting gave.
struct ProviderSetting {
    // The absolute path of the provider library; empty when none is
    // configured.
    std::string library;
    // Why a setting file that is there was not used: EPERM when it or its
    // directory belongs to another user than root or the effective user,
    // EACCES when either is writable by group or others or the file is not a
    // regular file, ELOOP when the file is a symbolic link, else the errno of
    // a failed open or read. 0 when there is no file, or it was read.
    int32_t refusal = 0;
};

// The provider library named by the setting file in the configuration
// directory: its first line (ended by CR, LF, a zero byte or the end of the
// file). The file is trusted only when it and its directory are owned by
// root or the effective user and neither is writable by group or others;
// what is checked is what is read (the directory and the file are opened
// once, the file without following a link, and checked through the open
// descriptors). No library is configured when the file is missing, not
// trusted, unreadable or empty, when its first line does not fit in 259
// bytes (a cut path would name another file), and when that line is not an
// absolute path (a relative one would resolve against the caller's current
// directory).
ProviderSetting ReadProviderLibrarySetting();

}  // namespace ruxel::platform
