#include "json_output.h"

#include <string>

#include "visible_text.h"

namespace ruxcli {

void PutText(Json& object, std::string_view key, std::string_view text) {
    bool lossless = true;
    object[std::string(key)] = ToUtf8(text, lossless);
    if (!lossless) object[std::string(key) + "_hex"] = HexBytes(text);
}

Json TextValue(std::string_view text) {
    bool lossless = true;
    return ToUtf8(text, lossless);
}

void PrintJson(std::ostream& out, const Json& document) {
    // Strings are valid UTF-8 already; C0 controls come out as \u00XX.
    static const TextDecoder utf8 = TextDecoder::Utf8();
    out << Visible(document.dump(), utf8) << "\n";
}

}  // namespace ruxcli
