#include "file_locations.h"

#include <cstdlib>

#include "errors.h"
#include "ruxelab.h"

#ifndef RUXELAB_DEFAULT_WINDIR
#define RUXELAB_DEFAULT_WINDIR "/var/lib/ruxelab"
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
    // directory fixed when the library was built.
    const char* env = std::getenv("WINDIR");
    if (env != nullptr && env[0] != '\0') return {env, "WINDIR"};
    return {RUXELAB_DEFAULT_WINDIR, "the build default"};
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
