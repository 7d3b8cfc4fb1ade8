// One unfolded content line of a vCard split into its group, name,
// parameters and raw value, and the decoding of its value.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vcard.h"

namespace vcarddir {

struct ContentLine {
    std::string group;  // lower case
    std::string name;   // upper case
    // Parameters in their order: name upper case (empty for a bare
    // parameter, whose text is the value), value as written, quotes removed.
    std::vector<std::pair<std::string, std::string>> params;
    std::string_view value;
};

// Splits a line; false when it has no name or no ":".
bool SplitContentLine(std::string_view line, int version, ContentLine& out);

// The property of a split line: types, preference, encoding and character
// set applied, escapes of the card's version resolved, structured values
// split into components.
Property DecodeProperty(const ContentLine& line, int version);

// Quoted-printable bytes decoded ("=" and two hex digits; anything else
// kept as it is).
std::string DecodeQuotedPrintable(std::string_view text);

// Splits text at the ";" that no backslash escapes, each part unescaped by
// the rules of the version.
std::vector<std::string> SplitComponents(std::string_view text, int version);

// Resolves the escapes of a text value: \\ \, \; \n \N in 3.0 and 4.0, only
// \; in 2.1.
std::string Unescape(std::string_view text, int version);

}  // namespace vcarddir
