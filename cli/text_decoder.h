// Splits text into its characters by a code page and gives each one's
// Unicode code point, so that output can escape control characters and
// JSON can carry the text as UTF-8. The program's text rule is the
// library's: the code page of the process's LC_CTYPE locale (the C locale
// counts as UTF-8); a single-byte code page is read by the locale's own
// codeset, or as Windows-1252 when iconv does not know it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace ruxcli {

struct DecodedChar {
    std::string_view bytes;  // the character's bytes in the text
    char32_t code;           // its code point; meaningless when !valid
    bool valid;              // false: a byte that starts no character
};

class TextDecoder {
 public:
    // The code page the library uses in this process.
    static TextDecoder ForProcess();
    static TextDecoder Utf8();

    // Calls each for every character in order; a byte that does not decode
    // is one invalid character.
    void ForEach(std::string_view text, const std::function<void(const DecodedChar&)>& each) const;

    // UTF-8 text in this code page, "?" for a character it lacks, cut to at
    // most maxBytes without splitting a character.
    std::string FromUtf8(std::string_view utf8, size_t maxBytes) const;

 private:
    TextDecoder(ruxel::platform::CodePage codePage, std::string codeset)
        : codePage_(codePage), codeset_(std::move(codeset)) {}

    ruxel::platform::CodePage codePage_;
    std::string codeset_;  // iconv's name of a code page other than UTF-8
};

}  // namespace ruxcli
