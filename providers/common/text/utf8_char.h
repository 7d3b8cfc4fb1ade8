// One UTF-8 character at the start of a text, read strictly: no overlong
// forms, no surrogates, nothing above U+10FFFF. Shared by the program's
// output and the recipient dialogs, which escape or replace what does not
// decode.
#pragma once

#include <cstddef>
#include <string_view>

namespace ruxel::text {

// The length of the character that starts the text (1 to 4) with its code
// point in code, or 0 when the first byte starts no well-formed character.
inline std::size_t Utf8Char(std::string_view text, char32_t& code) {
    if (text.empty()) return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0u) != 0x80) return 0;
        code = (code << 6) | (next & 0x3Fu);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// The length alone.
inline std::size_t Utf8CharLength(std::string_view text) {
    char32_t code = 0;
    return Utf8Char(text, code);
}

}  // namespace ruxel::text
