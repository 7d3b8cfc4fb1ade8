// The settings file on disk: a read of its bytes, and the one locked,
// atomic rewrite of a save.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "settings/ini_changes.h"

namespace ruxel::settings_store {

// The file's bytes; nothing when it is missing (or is not a file) or
// cannot be read. In the last case *error, when given, receives the errno:
// a file that is there but unreadable must not pass for an empty one.
// Throws std::bad_alloc when the bytes do not fit in memory.
std::optional<std::string> Read(const char* path, int32_t* error = nullptr);

// Under an exclusive lock: reads the file (a missing one counts as empty),
// applies the changes and replaces the file with the result in one atomic
// step. A file that would not change is not written, and a missing file is
// not created empty. Returns 0, or -11104 with the last-error value set when
// the file cannot be written.
int32_t Update(const char* path, const IniChanges& changes);

}  // namespace ruxel::settings_store
