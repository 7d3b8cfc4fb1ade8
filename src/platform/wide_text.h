// Conversion of wide (UTF-16) text to the system code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ruxel::platform {

// Converts zero-terminated UTF-16 text in the machine's byte order to the
// system code page (SystemCodePage). What the code page cannot hold, and
// UTF-16 that is not well formed (a lone surrogate), becomes "?". Reads only
// as far as needed to give more than maxBytes bytes, so the result is the
// whole text or longer than maxBytes; the caller cuts it. A null text gives
// the empty text.
std::string WideToSystemText(const uint16_t* text, std::size_t maxBytes);

// The iconv name of the code page used by WideToSystemText.
std::string SystemCodesetName();

}  // namespace ruxel::platform
