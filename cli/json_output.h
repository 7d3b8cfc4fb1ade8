// JSON documents of the listings (nlohmann's ordered objects, so keys keep
// the documented order). Text from the book or the files goes in through
// Text: it is decoded by the process's code page into UTF-8, and a field
// with bytes that do not decode also gets a "KEY_hex" member with its raw
// bytes, so that nothing is lost.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string_view>

namespace ruxcli {

using Json = nlohmann::ordered_json;

// object[key] = the text, plus object[key + "_hex"] when it does not decode.
void PutText(Json& object, std::string_view key, std::string_view text);

// The text alone as a JSON string (U+FFFD for what does not decode).
Json TextValue(std::string_view text);

// One compact document on one line. DEL and the C1 controls, which JSON
// allows raw, are escaped too, so the document is safe on a terminal.
void PrintJson(std::ostream& out, const Json& document);

}  // namespace ruxcli
