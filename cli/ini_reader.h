// Reads an INI file the way the library's settings file is laid out:
// "[section]" lines and "key=value" lines, names matched without regard to
// case, blanks around names and values and one pair of quotes around a
// value dropped. Used only to show the settings file.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ruxcli {

class IniReader {
 public:
    // false when the file cannot be read.
    bool Read(const std::string& path);
    std::optional<std::string> Value(const std::string& section, const std::string& key) const;

 private:
    struct Entry {
        std::string section;  // lower case
        std::string key;      // lower case
        std::string value;
    };
    std::vector<Entry> entries_;
};

}  // namespace ruxcli
