// The settings file on disk: a streamed read of one value, and the one
// locked, atomic rewrite of a save, which can be completed before it is put
// in place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "settings/ini_changes.h"

namespace ruxel::settings_store {

// The value of one key, read line by line under a shared lock: no more of
// the file is held than the longest line read. Nothing when the file (or
// the section or key) is missing or is not a file, or when the file cannot
// be read; in the last case *error, when given, receives the errno: a file
// that is there but unreadable must not pass for an empty one. Throws
// std::bad_alloc when a line does not fit in memory.
std::optional<std::string> ReadValue(const char* path, std::string_view section,
                                     std::string_view key, int32_t* error = nullptr);

// A rewrite of the settings file in two steps. Prepare takes the exclusive
// lock, reads the file (a missing one counts as empty), applies the changes
// and writes the result completely (flushed and synced) next to the file;
// Commit puts it in place in one atomic step. Until Commit, and after a
// failure, the file is as it was; the lock is held from the read to the
// end. A result that equals the file is not written, and a missing file is
// not created empty. Destroying a prepared update abandons it.
class Update {
 public:
    Update() = default;
    Update(const Update&) = delete;
    Update& operator=(const Update&) = delete;
    ~Update() = default;

    // 0, or -11104 with the last-error value set when the file cannot be
    // written (nothing is left pending then).
    int32_t Prepare(const char* path, const IniChanges& changes);
    // 0 (also when nothing was pending) or -11104 with the last-error value.
    int32_t Commit();
    void Abort() { file_.Abort(); }

 private:
    void WriteInChunks(std::string_view bytes);

    platform::File file_;
};

// Prepare and Commit in one.
int32_t Rewrite(const char* path, const IniChanges& changes);

}  // namespace ruxel::settings_store
