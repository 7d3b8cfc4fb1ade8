// Text conversions of the vCard provider: the character sets cards are
// written in, to UTF-8, and UTF-8 to the UTF-16 the library takes.
#pragma once

#include <string>
#include <string_view>

namespace vcarddir {

// Whether the bytes are well-formed UTF-8.
bool IsUtf8(std::string_view bytes);

// Windows-1252 (a superset of ISO-8859-1's printable range) to UTF-8.
std::string Cp1252ToUtf8(std::string_view bytes);

// Bytes in the named character set to UTF-8. UTF-8 and US-ASCII pass as
// they are (repaired to UTF-8 when they are not); ISO-8859-1 and
// Windows-1252 are converted here, any other set through iconv. An unknown
// set or bytes iconv refuses are read as Windows-1252.
std::string ToUtf8(std::string_view bytes, std::string_view charset);

// Bytes of unknown set: kept when they are UTF-8, else read as Windows-1252.
std::string GuessToUtf8(std::string_view bytes);

// A whole file's bytes to UTF-8: a UTF-8 byte order mark is dropped, UTF-16
// with a byte order mark is converted.
std::string FileBytesToUtf8(std::string_view bytes);

// The same without a copy where none is needed: a view into bytes, or into
// storage when the file is UTF-16.
std::string_view FileTextAsUtf8(std::string_view bytes, std::string& storage);

// UTF-8 to UTF-16; each ill-formed sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace vcarddir
