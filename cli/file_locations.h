// Where the library keeps the settings and speed-dial files, as the
// command line reports them. The library decides; this mirrors its rule so
// that "settings show" and "send --save" can name the files.
#pragma once

#include <string>

namespace ruxcli {

struct DataDirectory {
    std::string path;
    std::string chosenBy;  // "WINDIR", "the build default", "XDG_DATA_HOME" or "HOME"
};

// The address-book provider the library would load, by the provider setting.
struct ProviderChoice {
    std::string settingPath;  // the setting file "wabpath.cfg"
    std::string state;        // "configured", "not configured", "ignored (...)"
    std::string library;      // the configured library; empty: the fallback WAB32.DLL
};

DataDirectory LibraryDirectory();
ProviderChoice ConfiguredProvider();

// Gives the library a settings path (--settings-file) and remembers it.
void UseSettingsFile(const std::string& path);
// The settings file the library reads and writes.
std::string SettingsFilePath();
std::string SpeedDialFilePath();

}  // namespace ruxcli
