// POSIX half of the operating-system layer: code page, directories, test
// hooks (memory blocks are in blocks_posix.cpp).
#include <langinfo.h>
#include <pwd.h>
#include <sched.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/path_walk.h"

#ifndef RUXELAB_DEFAULT_WINDIR
#define RUXELAB_DEFAULT_WINDIR ""
#endif

namespace ruxel::platform {

namespace {

// The effective user's home: $HOME when it is an absolute path, else the
// user database's entry; empty when neither is absolute.
std::string HomeDirectory() {
    const char* home = ::secure_getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::size_t size = hint > 0 ? static_cast<std::size_t>(hint) : 1024;
    constexpr std::size_t kMaxEntryBytes = std::size_t{1} << 20;
    for (;;) {
        std::vector<char> buffer(size);
        passwd entry{};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(::geteuid(), &entry, buffer.data(), size, &found);
        if (error == ERANGE && size < kMaxEntryBytes) {
            size *= 2;
            continue;
        }
        if (error != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
            return {};
        }
        return found->pw_dir;
    }
}

}  // namespace

CodePage SystemCodePage() {
    Hooks& hooks = TestHooks();
    if (hooks.hasCodePage) return hooks.codePage;
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr) codeset = "";
    // Threads share the cache: one that finds it in use looks the name up
    // itself rather than wait.
    if (hooks.codesetCacheBusy.test_and_set(std::memory_order_acquire)) {
        return CodePageOfCodeset(codeset);
    }
    if (std::strncmp(codeset, hooks.cachedCodeset, sizeof hooks.cachedCodeset) != 0 ||
        hooks.cachedCodeset[0] == '\0') {
        hooks.cachedCodePage = CodePageOfCodeset(codeset);
        if (std::strlen(codeset) < sizeof hooks.cachedCodeset) {
            std::strcpy(hooks.cachedCodeset, codeset);
        } else {
            hooks.cachedCodeset[0] = '\0';  // too long to cache: looked up each time
        }
    }
    const CodePage cp = hooks.cachedCodePage;
    hooks.codesetCacheBusy.clear(std::memory_order_release);
    return cp;
}

namespace {

// The Windows directory, and whether it is the user's data directory (the
// one directory the library creates itself).
std::string ChooseWindowsDirectory(bool* usersOwn) {
    *usersOwn = false;
    const char* env = ::secure_getenv("WINDIR");
    if (env != nullptr && env[0] != '\0') return env;
    std::string machine = MachineDirectory();
    if (!machine.empty()) return machine;
    *usersOwn = true;
    return UserDataDirectory();
}

}  // namespace

std::string WindowsDirectory() {
    bool usersOwn = false;
    return ChooseWindowsDirectory(&usersOwn);
}

std::string MachineDirectory() { return RUXELAB_DEFAULT_WINDIR; }

std::string UserDataDirectory() {
    const char* data = ::secure_getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') return JoinPath(data, "ruxelab");
    const std::string home = HomeDirectory();
    if (home.empty()) return {};
    return JoinPath(home, ".local/share/ruxelab");
}

int32_t PrepareDirectoryFor(const std::string& filePath) {
    const std::size_t slash = filePath.rfind('/');
    if (slash == std::string::npos) return 0;
    const std::string dir = filePath.substr(0, slash);
    bool usersOwn = false;
    if (dir.empty() || dir != ChooseWindowsDirectory(&usersOwn) || !usersOwn) return 0;
    // Each missing component from the top down, under the link rules of the
    // file layer (a directory is never made through a link that may not be
    // followed, nor through a dangling one); one made meanwhile by another
    // process is as good as one made here.
    PathWalk walk;
    return walk.Walk(dir.c_str(), PathWalk::Last::Directory, true);
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return {};
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

bool IsBareFileName(std::string_view path) { return path.find('/') == std::string_view::npos; }

int32_t LastOsError() { return errno; }

void ClearOsError() { errno = 0; }

bool IsMissingError(int32_t error) { return error == ENOENT || error == ENOTDIR; }
bool IsLockedError(int32_t error) { return error == EWOULDBLOCK || error == EAGAIN; }
bool IsDirectoryError(int32_t error) { return error == EISDIR; }

extern const int32_t kNoMemoryError = ENOMEM;
extern const int32_t kInvalidArgumentError = EINVAL;
extern const int32_t kNameTooLongError = ENAMETOOLONG;
extern const int32_t kIoError = EIO;
extern const int32_t kNotOpenError = EBADF;

void YieldThread() { (void)::sched_yield(); }

void SleepMicros(uint32_t micros) {
    timespec wait{static_cast<time_t>(micros / 1000000),
                  static_cast<long>(micros % 1000000) * 1000};
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

}  // namespace ruxel::platform
