// A directory path as another program's configuration names it: the name of
// its section (khard's address book, vdirsyncer's storage) and the path as
// written there, before expansion.
#pragma once

#include <string>

namespace vcarddir {

struct NamedPath {
    std::string name;
    std::string path;
};

}  // namespace vcarddir
