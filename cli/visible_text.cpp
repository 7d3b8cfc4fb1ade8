/*
 * Turns text in the process's code page into forms fit for output. Visible keeps the text's own
 * bytes and replaces control characters and undecodable bytes by escapes, while ToUtf8 re-encodes
 * each character from its code point. Both pass a callback to TextDecoder::ForEach, which does the
 * splitting. HexBytes works on raw bytes and ignores the code page.
 */
#include "visible_text.h"

#include <cstdio>

namespace ruxcli {

namespace {

// Tests code points, not bytes, so UTF-8 continuation bytes between 0x80 and 0x9F are not mistaken
// for controls.
bool IsControl(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

// Spreads the bits over one to four bytes: U+00E9 gives 0xC3 0xA9. The code is not checked, so
// callers pass decoded characters or a constant.
void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

}  // namespace

std::string Visible(std::string_view text, const TextDecoder& decoder) {
    std::string out;
    out.reserve(text.size());
    decoder.ForEach(text, [&](const DecodedChar& c) {
        char escaped[8];
        if (!c.valid) {
            std::snprintf(escaped, sizeof escaped, "\\x%02x",
                          static_cast<unsigned char>(c.bytes[0]));
            out += escaped;
        } else if (IsControl(c.code)) {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c.code));
            out += escaped;
        } else {
            out += c.bytes;
        }
    });
    return out;
}

std::string Visible(std::string_view text) {
    // Made once, at the first call, so the locale has to be set before then.
    static const TextDecoder decoder = TextDecoder::ForProcess();
    return Visible(text, decoder);
}

std::string ToUtf8(std::string_view text, bool& lossless) {
    static const TextDecoder decoder = TextDecoder::ForProcess();
    std::string out;
    lossless = true;
    decoder.ForEach(text, [&](const DecodedChar& c) {
        if (c.valid) {
            AppendUtf8(out, c.code);
        } else {
            AppendUtf8(out, 0xFFFD);
            lossless = false;
        }
    });
    return out;
}

std::string HexBytes(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        char hex[4];
        // Without the cast, a negative char would be widened with its sign and print as more than
        // two digits.
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
        out += hex;
    }
    return out;
}

}  // namespace ruxcli
