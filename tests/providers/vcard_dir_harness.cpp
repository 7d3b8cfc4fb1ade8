/*
 * Gives tests throwaway directories, a temporary environment and a time-limited child process.
 * ProviderSetup combines the first two: it writes the provider setting into its own directory,
 * points the configuration variables there and then sets the settings file path. Its environment
 * member is declared after the directory, so on destruction the variables are restored before the
 * directory they name is removed.
 */
#include "providers/vcard_dir_harness.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ruxelab.h"

namespace vcardtest {

int InChildWithin(unsigned seconds, const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        alarm(seconds);
        // _exit keeps the child from running the parent's exit handlers or flushing its copied
        // buffers. Only the low 8 bits of the result survive, so body should return 0 to 255. A
        // child ended by the alarm has no exit status and gives -1.
        _exit(body());
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal may interrupt the wait while the child still runs, so EINTR means wait again.
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string MakeFifo(const TempDir& dir, const std::string& relative) {
    const std::filesystem::path p = std::filesystem::path(dir.path()) / relative;
    std::filesystem::create_directories(p.parent_path());
    if (mkfifo(p.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo " << p;
    return p.string();
}

TempDir::TempDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/ruxelab-vcard-XXXXXX";
    // mkdtemp replaces the six X's in place, so the path is taken only after the call.
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp";
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, as a destructor must not.
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path p = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before a caller gets the path.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
}

ScopedEnv::~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
}

void ScopedEnv::Set(const char* name, const std::string& value) {
    // Only the first change of a name records its old value; a second would save the test's own.
    // An empty optional means the variable was unset.
    if (saved_.count(name) == 0) {
        const char* old = std::getenv(name);
        saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    }
    setenv(name, value.c_str(), 1);
}

void ScopedEnv::Unset(const char* name) {
    if (saved_.count(name) == 0) {
        const char* old = std::getenv(name);
        saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    }
    unsetenv(name);
}

ProviderSetup::ProviderSetup(const std::vector<std::string>& cardDirs) {
    // The provider setting lives in a configuration directory that only this
    // user may write (mkdtemp makes it 0700), so the library trusts it.
    const std::string setting =
        windir_.Write("wabpath.cfg", std::string(RUXELAB_VCARD_PROVIDER) + "\r\n");
    // Sets the mode whatever the umask, leaving write permission to the owner alone.
    chmod(setting.c_str(), 0644);
    env_.Set("RUXELAB_CONFIG_DIR", windir_.path());
    env_.Set("WINDIR", windir_.path());
    std::string dirs;
    for (const std::string& d : cardDirs) dirs += (dirs.empty() ? "" : ":") + d;
    env_.Set("RUXELAB_VCARD_DIRS", dirs);
    env_.Unset("RUXELAB_VCARD_PICK");
    env_.Unset("RUXELAB_VCARD_PICK_FILE");
    // No desktop dialog unless a test asks for one.
    env_.Unset("DISPLAY");
    env_.Unset("WAYLAND_DISPLAY");
    const std::string settings = windir_.path() + "/ruxst04a.ini";
    ruxelSetSettingFile(settings.c_str());
}

std::string FixturePath(const std::string& relative) {
    return std::string(RUXELAB_VCARD_FIXTURES) + "/" + relative;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string CrLf(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return out;
}

}  // namespace vcardtest
