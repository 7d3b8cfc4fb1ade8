// The profile writes of one save, recorded in order so that the settings
// file can be read, changed and written back once. Applying the list to a
// document gives exactly the file that the same writes made one by one would
// give.
//
// Names and values are kept up to their first NUL byte, as a C string would
// pass them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ini_document.h"

namespace ruxel {

class IniChanges {
 public:
    struct Change {
        std::string section;
        std::string key;
        std::string value;
        bool wholeSection = false;
    };

    IniChanges() = default;
    ~IniChanges() = default;

    // Records a write of one key; an empty value removes the key.
    void WriteValue(std::string_view section, std::string_view key, std::string_view value);
    // Records the removal of a whole section.
    void RemoveSection(std::string_view section);

    bool Empty() const { return changes_.empty(); }
    std::size_t Size() const { return changes_.size(); }
    void Clear() { changes_.clear(); }

    // Applies every recorded write, in order.
    void ApplyTo(IniDocument& doc) const;
    const std::vector<Change>& List() const { return changes_; }

 private:
    std::vector<Change> changes_;
};

}  // namespace ruxel
