// A connection to an address-book provider plug-in chosen by the program
// alone: a private configuration directory (made 0700 in the temporary
// directory, removed at the end) holds a wabpath.cfg naming the plug-in, and
// RUXELAB_CONFIG_DIR points the library at it for this process only. No
// setting of the user or the machine is read or changed.
#pragma once

#include <string>

#include "ruxelab.h"

namespace ruxcli {

class ProviderSession {
 public:
    // plugin: the plug-in's absolute path (checked to be a regular file).
    explicit ProviderSession(const std::string& plugin);
    ~ProviderSession();
    ProviderSession(const ProviderSession&) = delete;
    ProviderSession& operator=(const ProviderSession&) = delete;

    // Fills book (read-only afterwards) with every view of the provider's
    // entries; their names end in " ()" (see DropViewSuffix).
    int32_t Load(AddrBook* book);

 private:
    // Ends the connection, restores the environment, removes the directory.
    void Close();

    std::string configDir_;
    std::string oldConfigDir_;
    bool hadConfigDir_ = false;
    AbSession* session_ = nullptr;
};

// Takes the " ()" a loaded entry's name ends with off.
void DropViewSuffix(char* name, size_t size);

}  // namespace ruxcli
