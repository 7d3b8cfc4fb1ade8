// Where the library keeps the settings and speed-dial files, as the
// command line reports them. The library decides; this mirrors its rule so
// that "settings show" and "send --save" can name the files.
#pragma once

#include <string>

namespace ruxcli {

struct DataDirectory {
    std::string path;
    std::string chosenBy;  // "WINDIR" or "the build default"
};

DataDirectory LibraryDirectory();

// Gives the library a settings path (--settings-file) and remembers it.
void UseSettingsFile(const std::string& path);
// The settings file the library reads and writes.
std::string SettingsFilePath();
std::string SpeedDialFilePath();

}  // namespace ruxcli
