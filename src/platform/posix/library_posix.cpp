// POSIX half of library loading: dlopen, dlsym, dlclose, uname and the
// provider setting file.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/library.h"
#include "platform/platform.h"
#include "platform/posix/path_walk.h"

#ifndef RUXELAB_CONFIG_DIR
// Used only when the build does not define the macro itself. It must be an absolute path, since
// ConfigurationDirectory turns anything else into an empty string and no setting is then read.
#define RUXELAB_CONFIG_DIR "/etc/ruxelab"
#endif

namespace ruxel::platform {

LoadedLibrary* LoadSharedLibrary(const std::string& nameOrPath) {
    if (nameOrPath.empty()) return nullptr;
    // RTLD_NOW makes an unresolved symbol fail the load here instead of at some later call;
    // RTLD_LOCAL keeps the library's symbols from resolving references in libraries loaded
    // afterwards. The result is dlopen's own handle under another type, handed back unchanged to
    // dlsym and dlclose.
    return static_cast<LoadedLibrary*>(dlopen(nameOrPath.c_str(), RTLD_NOW | RTLD_LOCAL));
}

void* LibrarySymbol(LoadedLibrary* library, const char* name) {
    if (library == nullptr || name == nullptr) return nullptr;
    return dlsym(library, name);
}

void UnloadSharedLibrary(LoadedLibrary* library) {
    if (library != nullptr) dlclose(library);
}

// Maps a Windows library name to its shared-object form: "Abc32.DLL" becomes "libabc32.so". A name
// with a slash, without the suffix, or no longer than the suffix comes back unchanged; the length
// test also keeps the subtraction below from wrapping.
std::string PlatformLibraryName(const std::string& name) {
    constexpr std::size_t kSuffix = 4;  // ".dll"
    if (name.find('/') != std::string::npos || name.size() <= kSuffix) return name;
    const std::string suffix = name.substr(name.size() - kSuffix);
    std::string lower;
    for (char c : suffix) lower.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c);
    if (lower != ".dll") return name;
    std::string mapped = "lib";
    for (std::size_t i = 0; i + kSuffix < name.size(); ++i) {
        const char c = name[i];
        mapped.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c);
    }
    return mapped + ".so";
}

SystemVersion QuerySystemVersion() {
    const Hooks& hooks = TestHooks();
    SystemVersion version;
    if (hooks.hasSystemVersion) {
        version.family = static_cast<SystemFamily>(hooks.systemFamily);
        version.major = hooks.systemMajor;
        return version;
    }
    utsname info{};
    if (uname(&info) == 0) {
        // strtoul stops at the first non-digit, so a release of "6.8.0-41" gives 6. Only the major
        // number is set on this path; the family keeps its initial value.
        version.major = static_cast<uint32_t>(std::strtoul(info.release, nullptr, 10));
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

std::string ConfigurationDirectory() {
    // secure_getenv returns null in a set-user-ID or set-group-ID process, so the caller's
    // environment cannot redirect the directory there. A variable that is set but empty counts as
    // unset.
    const char* env = ::secure_getenv("RUXELAB_CONFIG_DIR");
    const std::string dir = (env != nullptr && env[0] != '\0') ? env : RUXELAB_CONFIG_DIR;
    if (dir.empty() || dir[0] != '/') return {};
    return dir;
}

namespace {

// A descriptor closed when the holder goes.
class Descriptor {
 public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice, the second time perhaps one reused elsewhere.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

 private:
    int fd_;
};

// 0 when what fd is open on may hold the provider setting: owned by root or
// the effective user, writable by nobody else. Else EPERM or EACCES.
int32_t UntrustedError(int fd, bool directory) {
    struct stat st;
    // Asks the open descriptor, not the path, so the answer holds for the very object read later,
    // even if the name is changed meanwhile.
    if (::fstat(fd, &st) != 0) return errno;
    if (directory ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return EACCES;
    if (st.st_uid != 0 && st.st_uid != ::geteuid()) return EPERM;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return EACCES;
    return 0;
}

}  // namespace

ProviderSetting ReadProviderLibrarySetting() {
    ProviderSetting setting;
    const std::string dirPath = ConfigurationDirectory();
    if (dirPath.empty()) return setting;
    // Walked under the link rules of the file layer: another user's link on
    // the way, in a directory others may write, is refused.
    PathWalk dir;
    if (const int32_t e = dir.Walk(dirPath.c_str(), PathWalk::Last::Directory)) {
        if (e != ENOENT && e != ENOTDIR) setting.refusal = e;
        return setting;
    }
    // Non-blocking, so that a FIFO put in its place cannot hang the caller;
    // it is refused as not a regular file.
    const Descriptor file(::openat(dir.dir(), kProviderSettingFile,
                                   O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0) {
        if (errno != ENOENT) setting.refusal = errno;
        return setting;
    }
    if (const int32_t e = UntrustedError(dir.dir(), true)) {
        setting.refusal = e;
        return setting;
    }
    if (const int32_t e = UntrustedError(file.get(), false)) {
        setting.refusal = e;
        return setting;
    }
    // One byte more than the buffer, to tell a line that does not fit.
    char buffer[kProviderSettingSize + 1];
    std::size_t got = 0;
    while (got < sizeof buffer) {
        const ssize_t n = ::read(file.get(), buffer + got, sizeof buffer - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            setting.refusal = errno;
            return setting;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    std::size_t length = 0;
    while (length < got && buffer[length] != '\r' && buffer[length] != '\n' &&
           buffer[length] != '\0') {
        ++length;
    }
    if (length >= kProviderSettingSize || length == 0 || buffer[0] != '/') return setting;
    setting.library.assign(buffer, length);
    return setting;
}

}  // namespace ruxel::platform
