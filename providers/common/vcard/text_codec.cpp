/*
 * Converts text between character encodings for the vCard reader, with UTF-8 as the common form.
 * SequenceLength is the strict decoder behind both IsUtf8 and Utf8ToUtf16, and AppendUtf8 the
 * encoder for code points taken from Windows-1252 or UTF-16. ToUtf8 serves values with a named
 * character set and falls back on Windows-1252, which has a reading for every byte, so conversion
 * yields text rather than an error. FileBytesToUtf8 and FileTextAsUtf8 go by the byte order mark
 * alone.
 */
#include "text_codec.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace vcarddir {

namespace {

// Length of the well-formed UTF-8 sequence at text[i], 0 when ill-formed.
std::size_t SequenceLength(std::string_view text, std::size_t i, char32_t* out) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) {
        *out = c;
        return 1;
    }
    std::size_t n = 0;
    char32_t cp = 0;
    // The smallest code point that needs this length; a lower result is an overlong form and
    // ill-formed. C0 80 decodes to 0, below 0x80, and is refused.
    char32_t min = 0;
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Surrogates are no characters of their own, so UTF-8 may not encode them. The output is
    // written only on success.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    *out = cp;
    return n;
}

// Takes code points up to 0x10FFFF and checks nothing. 0x20AC gives the three bytes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Windows-1252's characters at 0x80 to 0x9F (0 where it has none: those
// bytes are taken as the ISO-8859-1 control characters).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Makes spellings compare equal: "ISO-8859-1" and "iso_8859-1" both become "iso88591".
std::string Folded(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != '-' && c != '_') out += c;
    }
    return out;
}

// On failure out may already hold the start of the text, so the caller must discard it.
bool ThroughIconv(std::string_view bytes, const std::string& charset, std::string& out) {
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string input(bytes);
    char* in = input.data();
    std::size_t inLeft = input.size();
    // The extra 16 bytes leave room for a whole character even when the input is tiny, so each
    // round can make progress.
    std::vector<char> buffer(input.size() * 4 + 16);
    bool ok = true;
    while (inLeft > 0) {
        char* o = buffer.data();
        std::size_t oLeft = buffer.size();
        const std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buffer.data(), buffer.size() - oLeft);
        // E2BIG only means that the buffer is full: its content is already saved, and the next
        // round goes on from in. Any other error, such as an invalid or cut-off sequence, ends the
        // conversion.
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    return ok;
}

char32_t Utf16Unit(std::string_view bytes, std::size_t i, bool little) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
    return little ? static_cast<char32_t>(b0 | (b1 << 8)) : static_cast<char32_t>((b0 << 8) | b1);
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
    char32_t cp = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = SequenceLength(bytes, i, &cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        char32_t cp = c;
        if (c >= 0x80 && c < 0xA0 && kCp1252High[c - 0x80] != 0) cp = kCp1252High[c - 0x80];
        AppendUtf8(out, cp);
    }
    return out;
}

// The choice is made for the text as a whole: one ill-formed sequence makes all of it read as
// Windows-1252. A lone byte E9 thus becomes U+00E9.
std::string GuessToUtf8(std::string_view bytes) {
    if (IsUtf8(bytes)) return std::string(bytes);
    return Cp1252ToUtf8(bytes);
}

std::string ToUtf8(std::string_view bytes, std::string_view charset) {
    const std::string name = Folded(charset);
    if (name.empty() || name == "utf8" || name == "usascii" || name == "ascii") {
        return GuessToUtf8(bytes);
    }
    if (name == "iso88591" || name == "latin1" || name == "windows1252" || name == "cp1252") {
        return Cp1252ToUtf8(bytes);
    }
    std::string out;
    // iconv gets the name as written, since it may not know the folded spelling.
    if (ThroughIconv(bytes, std::string(charset), out)) return GuessToUtf8(out);
    return Cp1252ToUtf8(bytes);
}

std::string FileBytesToUtf8(std::string_view bytes) {
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        return std::string(bytes.substr(3));
    }
    if (bytes.size() >= 2 &&
        (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")) {
        const bool little = bytes[0] == '\xFF';
        std::string out;
        out.reserve(bytes.size());
        // Starts behind the byte order mark; an odd last byte is left out.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            char32_t u = Utf16Unit(bytes, i, little);
            if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
                const char32_t low = Utf16Unit(bytes, i + 2, little);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                    u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                }
            }
            // Half a pair cannot be written as UTF-8, so the replacement character takes its
            // place.
            if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
            AppendUtf8(out, u);
        }
        return out;
    }
    // Without a mark the bytes are returned unchecked and may not be UTF-8; DecodeProperty settles
    // that for each value.
    return std::string(bytes);
}

// Avoids a copy where it can: the view points into bytes, or into storage for UTF-16 input, so
// both must outlive it.
std::string_view FileTextAsUtf8(std::string_view bytes, std::string& storage) {
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return bytes.substr(3);
    if (bytes.size() >= 2 &&
        (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")) {
        storage = FileBytesToUtf8(bytes);
        return storage;
    }
    return bytes;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t n = SequenceLength(text, i, &cp);
        if (n == 0) {
            // Skips a single byte, so decoding picks up again at the next well-formed sequence.
            out += u'\uFFFD';
            ++i;
            continue;
        }
        i += n;
        if (cp >= 0x10000) {
            // 0x1F600 leaves 0xF600, whose upper bits 0x3D give D83D and lower ten bits 0x200 give
            // DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

}  // namespace vcarddir
