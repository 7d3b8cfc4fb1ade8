// The status list of the public header as a table, for the tests and the
// documentation program.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "ruxelab.h"

namespace ruxel::test {

struct StatusEntry {
    std::string_view name;
    int32_t value;
    std::string_view text;
};

struct StatusAlias {
    std::string_view alias;
    std::string_view name;
};

inline std::vector<StatusEntry> StatusEntries() {
#define RUXEL_TEST_STATUS_ENTRY(name, value, text) {#name, value, text},
    return {RUXEL_STATUS_LIST(RUXEL_TEST_STATUS_ENTRY)};
#undef RUXEL_TEST_STATUS_ENTRY
}

inline std::vector<StatusAlias> StatusAliases() {
#define RUXEL_TEST_STATUS_ALIAS(alias, name) {#alias, #name},
    return {RUXEL_STATUS_ALIASES(RUXEL_TEST_STATUS_ALIAS)};
#undef RUXEL_TEST_STATUS_ALIAS
}

}  // namespace ruxel::test
