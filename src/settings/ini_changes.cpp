/*
 * Queues key writes and section removals, then replays them in call order on an IniDocument.
 */
#include "settings/ini_changes.h"

namespace ruxel {

namespace {

// With no NUL, find gives npos and substr keeps the whole name.
std::string Name(std::string_view name) { return std::string(name.substr(0, name.find('\0'))); }

}  // namespace

void IniChanges::WriteValue(std::string_view section, std::string_view key,
                            std::string_view value) {
    changes_.push_back(Change{Name(section), Name(key), Name(value), false});
}

void IniChanges::RemoveSection(std::string_view section) {
    changes_.push_back(Change{Name(section), {}, {}, true});
}

void IniChanges::ApplyTo(IniDocument& doc) const {
    for (const Change& change : changes_) {
        if (change.wholeSection) {
            doc.Write(change.section, nullptr, nullptr);
        } else {
            // Write takes pointers, so both views need names; an empty value arrives as a non-null
            // pointer.
            const std::string_view key = change.key;
            const std::string_view value = change.value;
            doc.Write(change.section, &key, &value);
        }
    }
}

}  // namespace ruxel
