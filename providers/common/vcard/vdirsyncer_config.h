// The card storages of vdirsyncer's configuration: each [storage NAME]
// section with type = "filesystem" and fileext = ".vcf" (or ".vcard"), its
// "path", in their order. Values are JSON; only strings are read.
#pragma once

#include <string_view>
#include <vector>

#include "named_path.h"

namespace vcarddir {

std::vector<NamedPath> VdirsyncerCardStorages(std::string_view configText);

}  // namespace vcarddir
