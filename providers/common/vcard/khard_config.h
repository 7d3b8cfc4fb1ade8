// The address books of khard's configuration (khard.conf, in ConfigObj's
// form): the "path" of each [[book]] subsection of [addressbooks], in their
// order. Values may be quoted with ' or "; an unquoted value ends at "#".
#pragma once

#include <string_view>
#include <vector>

#include "named_path.h"

namespace vcarddir {

std::vector<NamedPath> KhardBookPaths(std::string_view configText);

}  // namespace vcarddir
