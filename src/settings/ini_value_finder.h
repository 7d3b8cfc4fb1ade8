// Looks up one key while a file's lines stream past, by the rules of
// IniDocument::Get, so that reading one value never holds more of the file
// than the line at hand.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace ruxel {

class IniValueFinder {
 public:
    IniValueFinder(std::string_view section, std::string_view key, platform::CodePage cp);
    ~IniValueFinder() = default;

    // Takes the next piece of the file between two LFs: a CR inside it ends a
    // line as well. Returns true once the search is over (the key was found,
    // or the first section of the name ended without it); later pieces are
    // not needed.
    bool Take(std::string_view piece);

    // The value found (trimmed, one pair of quotes removed); nothing when the
    // section or the key is missing.
    const std::optional<std::string>& Value() const { return value_; }

 private:
    bool TakeLine(std::string_view line);

    platform::CodePage cp_;
    std::string section_;  // folded
    std::string key_;      // folded
    bool inSection_ = false;
    bool done_ = false;
    std::optional<std::string> value_;
};

}  // namespace ruxel
