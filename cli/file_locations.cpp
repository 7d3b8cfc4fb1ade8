#include "file_locations.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "errors.h"
#include "ruxelab.h"

#ifndef RUXELAB_DEFAULT_WINDIR
#define RUXELAB_DEFAULT_WINDIR ""
#endif
#ifndef RUXELAB_CONFIG_DIR
#define RUXELAB_CONFIG_DIR "/etc/ruxelab"
#endif

namespace ruxcli {

namespace {

// The path given with --settings-file; empty for the library's default.
std::string& SettingsOverride() {
    static std::string path;
    return path;
}

std::string Join(const std::string& dir, const char* name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

}  // namespace

DataDirectory LibraryDirectory() {
    // The library's rule: $WINDIR when set and not empty, else the
    // machine-wide directory fixed when the library was built, else the
    // user's own data directory by the XDG rules.
    const char* env = secure_getenv("WINDIR");
    if (env != nullptr && env[0] != '\0') return {env, "WINDIR"};
    if (RUXELAB_DEFAULT_WINDIR[0] != '\0') return {RUXELAB_DEFAULT_WINDIR, "the build default"};
    const char* data = secure_getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') return {Join(data, "ruxelab"), "XDG_DATA_HOME"};
    std::string home;
    if (const char* h = secure_getenv("HOME"); h != nullptr && h[0] == '/') {
        home = h;
    } else if (const passwd* pw = getpwuid(geteuid()); pw != nullptr && pw->pw_dir != nullptr) {
        home = pw->pw_dir;
    }
    if (home.empty()) return {"", "nothing (no home directory)"};
    return {Join(home, ".local/share/ruxelab"), "HOME"};
}

ProviderChoice ConfiguredProvider() {
    ProviderChoice choice;
    const char* env = secure_getenv("RUXELAB_CONFIG_DIR");
    const std::string dir = (env != nullptr && env[0] == '/') ? env : RUXELAB_CONFIG_DIR;
    choice.settingPath = Join(dir, "wabpath.cfg");
    struct stat file {};
    struct stat folder {};
    if (lstat(choice.settingPath.c_str(), &file) != 0) {
        choice.state = "not configured";
        return choice;
    }
    // The library's trust rule: file and directory owned by root or this
    // user, neither writable by group or others, a regular file.
    const auto trusted = [](const struct stat& st) {
        return (st.st_uid == 0 || st.st_uid == geteuid()) && (st.st_mode & 022) == 0;
    };
    if (!S_ISREG(file.st_mode) || stat(dir.c_str(), &folder) != 0 || !trusted(file) ||
        !trusted(folder)) {
        choice.state = "ignored (not trusted)";
        return choice;
    }
    std::ifstream in(choice.settingPath);
    std::getline(in, choice.library);
    if (!choice.library.empty() && choice.library.back() == '\r') choice.library.pop_back();
    choice.state = (!choice.library.empty() && choice.library[0] == '/')
                       ? "configured"
                       : "ignored (not an absolute path)";
    if (choice.state != "configured") choice.library.clear();
    return choice;
}

void UseSettingsFile(const std::string& path) {
    if (path.size() >= RUXEL_PATH_SIZE) {
        throw UsageError("--settings-file takes a path of at most " +
                         std::to_string(RUXEL_PATH_SIZE - 1) + " bytes");
    }
    ruxelSetSettingFile(path.c_str());
    SettingsOverride() = path;
}

std::string SettingsFilePath() {
    if (!SettingsOverride().empty()) return SettingsOverride();
    return Join(LibraryDirectory().path, "ruxst04a.ini");
}

std::string SpeedDialFilePath() { return Join(LibraryDirectory().path, "ruxsdial.dat"); }

}  // namespace ruxcli
