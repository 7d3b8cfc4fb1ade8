// A vCard as read from a file: its version and its properties, with the
// parameters the mapping looks at decoded and the value turned into UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vcarddir {

struct Property {
    std::string group;               // "item1" of "item1.TEL", lower case; empty when none
    std::string name;                // upper case
    std::vector<std::string> types;  // TYPE= values and bare type parameters, lower case
    int pref = 0;                    // 1 (most preferred) to 100; 0 when not preferred
    std::string value;               // the decoded text (structured: the whole text, unsplit)
    std::vector<std::string> parts;  // structured properties: the decoded components

    bool HasType(std::string_view type) const;
};

struct Card {
    int version = 30;  // 21, 30 or 40; 30 when the card names none
    std::vector<Property> properties;

    // The first property of that name (upper case), or nullptr.
    const Property* Find(std::string_view name) const;
};

}  // namespace vcarddir
