// Where the provider looks for vCard directories.
//   1. RUXELAB_VCARD_DIRS: directories separated by ":".
//   2. Else the file $XDG_CONFIG_HOME/ruxelab/vcard-dir.conf (else
//      ~/.config/ruxelab/vcard-dir.conf): one directory per line, "#" starts
//      a comment line.
//   3. Else $XDG_DATA_HOME/contacts, else ~/.local/share/contacts.
// Only absolute paths and paths starting with "~/" count; the environment is
// read with secure_getenv, so a privileged process ignores it.
#pragma once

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

std::vector<std::string> ConfiguredRoots(const ConfigEnvironment& env = ConfigEnvironment());

// A configured path made absolute ("~/" expanded), or empty when it is not
// usable.
std::string UsablePath(std::string_view path, const std::string& home);

}  // namespace vcarddir
