// TEMPORARY until the platform file layer lands.
#include "settings/settings_store.h"

#include "ruxelab.h"

namespace ruxel::settings_store {
std::optional<std::string> Read(const char*) { return std::nullopt; }
int32_t Update(const char*, const IniChanges&) { return RUXEL_E_FILE_WRITE; }
}  // namespace ruxel::settings_store
