/*
 * Opens a library session on one plug-in by writing a one-line setting into a fresh directory and
 * pointing RUXELAB_CONFIG_DIR there before ruxelInitWAB runs. Close undoes these steps in reverse
 * order. The variable belongs to the whole process, so while a session is open, other code that
 * reads it sees the private directory too.
 */
#include "provider_session.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "errors.h"

namespace ruxcli {

namespace {

// Empty view labels: a loaded address then reads back as "NAME ()", the
// least the library adds to a view's name; the program takes the suffix off.
constexpr const char* kLabels[] = {"", "", ""};

void WriteSetting(const std::string& path, const std::string& plugin) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw CommandError("cannot write the provider setting", 0, errno, path);
    const std::string line = plugin + "\n";
    const ssize_t wrote = write(fd, line.data(), line.size());
    // Kept before close, which may overwrite errno. A short write sets no errno and is reported as
    // EIO.
    const int error = errno;
    close(fd);
    if (wrote != static_cast<ssize_t>(line.size())) {
        throw CommandError("cannot write the provider setting", 0, wrote < 0 ? error : EIO, path);
    }
}

}  // namespace

ProviderSession::ProviderSession(const std::string& plugin) {
    struct stat info {};
    if (stat(plugin.c_str(), &info) != 0) {
        throw CommandError("cannot use the provider plug-in", 0, errno, plugin);
    }
    if (!S_ISREG(info.st_mode) || plugin.empty() || plugin[0] != '/') {
        throw CommandError("cannot use the provider plug-in: not a file named by an absolute path",
                           0, 0, plugin);
    }
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "ruxelab-import-XXXXXX");
    if (ec) pattern = "/tmp/ruxelab-import-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        throw CommandError("cannot make a private configuration directory", 0, errno, pattern);
    }
    configDir_ = pattern;  // mkdtemp makes it 0700
    try {
        WriteSetting(configDir_ + "/wabpath.cfg", plugin);
    } catch (...) {
        // The destructor does not run when the constructor throws, so the directory is removed
        // here. The ec overload keeps a failed removal from replacing the exception.
        std::filesystem::remove_all(configDir_, ec);
        throw;
    }
    if (const char* old = getenv("RUXELAB_CONFIG_DIR")) {
        hadConfigDir_ = true;
        // Copied because setenv may invalidate the pointer getenv returned.
        oldConfigDir_ = old;
    }
    setenv("RUXELAB_CONFIG_DIR", configDir_.c_str(), 1);
    const int32_t status = ruxelInitWAB(&session_, 3, kLabels);
    if (status != RUXEL_OK) {
        // Read before Close, which may call the library again.
        const int32_t systemError = ruxelGetLastError();
        Close();
        throw CommandError("cannot open the provider", status, systemError, plugin);
    }
}

ProviderSession::~ProviderSession() { Close(); }

void ProviderSession::Close() {
    if (session_ != nullptr) ruxelExitWAB(session_);
    session_ = nullptr;
    // An empty configDir_ marks a session already closed, so a second call leaves the environment
    // alone.
    if (configDir_.empty()) return;
    if (hadConfigDir_) {
        setenv("RUXELAB_CONFIG_DIR", oldConfigDir_.c_str(), 1);
    } else {
        unsetenv("RUXELAB_CONFIG_DIR");
    }
    std::error_code ec;
    std::filesystem::remove_all(configDir_, ec);
    configDir_.clear();
}

int32_t ProviderSession::Load(AddrBook* book) {
    // Every view of a person: business fax, home fax and mail.
    const int32_t status = ruxelSetSendMode(book, RUXEL_FILTER_PER_ADDRESS | RUXEL_FILTER_FAX |
                                                      RUXEL_FILTER_EMAIL | RUXEL_FILTER_DEVICE);
    if (status != RUXEL_OK) return status;
    return ruxelLoadWAB(session_, book);
}

void DropViewSuffix(char* name, size_t size) {
    // "Ada ()" is 6 bytes long, so bytes 3 to 5 are zeroed and "Ada" remains. strnlen keeps the
    // search inside size even when there is no terminator.
    const size_t length = strnlen(name, size);
    if (length >= 3 && std::memcmp(name + length - 3, " ()", 3) == 0) {
        std::memset(name + length - 3, 0, 3);
    }
}

}  // namespace ruxcli
