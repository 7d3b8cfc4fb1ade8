// The recorded writes of a save applied to a file's bytes without taking the
// whole file apart: only the sections the writes name (as many of their
// occurrences as the writes can reach) and, in them, the keys they name are
// split into lines. Everything else stays in runs of the original bytes.
// The work is a small IniDocument in which one short line stands for each
// run, each header and each key line that a write may reach; the writes are
// applied to it, and what remains of those lines is replaced by the bytes
// they stand for when the result is written. The result is exactly
// the file that IniDocument would compose after the same writes, but the
// memory it takes grows with the writes, not with the lines of the file.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "settings/ini_changes.h"
#include "settings/ini_document.h"

namespace ruxel {

class IniPatch {
 public:
    // Plans the changes on bytes, which must stay alive and unchanged as
    // long as the patch is used. Throws std::bad_alloc.
    IniPatch(std::string_view bytes, const IniChanges& changes, platform::CodePage cp);
    ~IniPatch() = default;

    // False when the result is known to be the bytes as they are (nothing
    // changed and every line already ends in CR LF). True does not promise
    // a difference: WriteTo then tells.
    bool MayChange() const { return mayChange_; }

    // Hands the result to out in pieces, in order. Returns true when the
    // result differs from the bytes. Throws std::bad_alloc.
    bool WriteTo(const std::function<void(std::string_view)>& out) const;

 private:
    struct Run {
        std::size_t begin = 0;  // whole lines, each with its line end
        std::size_t end = 0;
    };

    // Adds a line to the work that stands for the bytes from begin to end and
    // reads as lead and trail make it (see kMark).
    void AddRun(std::string_view lead, std::size_t begin, std::size_t end, std::string& skeleton,
                std::string_view trail = {});
    // The run a line of the composed skeleton stands for, or nullptr.
    const Run* RunOf(std::string_view line) const;
    // The lines of a run, each ending in CR LF.
    void WriteRun(const Run& run, const std::function<void(std::string_view)>& out) const;

    std::string_view bytes_;
    std::vector<Run> runs_;
    std::string result_;  // the skeleton composed after the changes
    bool mayChange_ = true;
};

}  // namespace ruxel
