// What the program prints of text it did not write itself (names, numbers,
// paths): every C0 control, DEL and C1 control becomes a visible escape
// (\u001b, \u007f, \u009b), and a byte that is no character of the code
// page becomes \xNN, so that no book, card or file can move the cursor,
// retitle the terminal or fake a line of output.
#pragma once

#include <string>
#include <string_view>

#include "text_decoder.h"

namespace ruxcli {

// The text as shown, read by the given code page. Text that is shown
// already comes back as it was.
std::string Visible(std::string_view text, const TextDecoder& decoder);

// The same in the process's code page: for plain output and messages.
std::string Visible(std::string_view text);

// The text as UTF-8 for JSON: a byte that does not decode becomes U+FFFD;
// lossless says whether none did.
std::string ToUtf8(std::string_view text, bool& lossless);

// "4dfc" for the bytes 'M', 0xFC.
std::string HexBytes(std::string_view bytes);

}  // namespace ruxcli
