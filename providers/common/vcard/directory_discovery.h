// Where the vCard directory provider finds the user's card directories, the
// first source that names any:
//   1. RUXELAB_VCARD_DIRS: directories separated by ":".
//   2. The file $XDG_CONFIG_HOME/ruxelab/vcard-dir.conf (else
//      ~/.config/ruxelab/vcard-dir.conf): one directory per line, "#"
//      starts a comment line.
//   3. khard's address books ($XDG_CONFIG_HOME/khard/khard.conf, else
//      ~/.config/khard/khard.conf) and vdirsyncer's filesystem storages of
//      cards ($XDG_CONFIG_HOME/vdirsyncer/config, else
//      ~/.config/vdirsyncer/config), both together.
//   4. The default, $XDG_DATA_HOME/contacts, else ~/.local/share/contacts.
// The environment is read with secure_getenv, so a privileged process
// ignores it. Configuration files are read as the user's own: a link to one
// is followed only when the user or root owns it, and only regular files of
// at most 1 MiB are read, opened without waiting.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vcarddir {

// The environment the configuration is read from.
class ConfigEnvironment {
 public:
    virtual ~ConfigEnvironment() = default;
    // The value of a variable, empty when unset.
    virtual std::string Get(const char* name) const;
    // The home directory: $HOME, else the password database's.
    virtual std::string Home() const;
};

enum class DirectorySource { kVariable, kSettingsFile, kKhard, kVdirsyncer, kDefault };

// The name of a source: "RUXELAB_VCARD_DIRS", "vcard-dir.conf", "khard",
// "vdirsyncer" or "default".
const char* SourceName(DirectorySource source);

struct CardDirectory {
    std::string path;        // absolute; empty when the written path is not usable
    std::string written;     // as the source gives it
    DirectorySource source;  // where it came from
    std::string origin;      // the variable, or the file and its section
};

struct DirectoryList {
    std::vector<CardDirectory> directories;
    // A configuration file that is there but cannot be read: its path and
    // the errno that says why; the list is then empty.
    std::string unreadableFile;
    int error = 0;
};

// The directories the provider would read, in order, each once: a
// directory that lies directly in another one listed is left out, since the
// other one reads it as a collection.
DirectoryList DiscoverDirectories(const ConfigEnvironment& env = ConfigEnvironment());

// The usable paths of DiscoverDirectories.
std::vector<std::string> ConfiguredRoots(const ConfigEnvironment& env = ConfigEnvironment());

struct DirectoryFailure {
    std::string path;  // the directory or configuration file
    int error = 0;     // errno
    std::string reason;
};

// Why the list cannot be read: a configuration file that cannot be read, a
// configured directory that is not absolute, does not exist or cannot be
// read, or a default directory that exists but cannot be read. A missing
// default directory is no failure (an empty book).
std::optional<DirectoryFailure> CheckDirectories(const DirectoryList& list);

// A configured path made absolute ("~" and "~/" expanded), or empty when it
// is not usable.
std::string UsablePath(std::string_view path, const std::string& home);

}  // namespace vcarddir
