// The line rules of an INI file, shared by the in-memory document, the
// streaming reader and the patcher, so that all three see the same sections
// and keys (the rules are described in ini_document.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace ruxel::ini {

enum class LineKind : unsigned char { Plain, Comment, Key };

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// Text with blanks removed from both ends.
std::string_view Trim(std::string_view text);

// Byte length of the character at pos (never past the end of text).
std::size_t CharAt(std::string_view text, std::size_t pos, platform::CodePage cp);
// Position of the first character c (an ASCII byte) of text, or npos.
std::size_t FindChar(std::string_view text, char c, platform::CodePage cp);
bool HasLineEnd(std::string_view text);
// False when the last character of text is cut: a lead byte of a double-byte
// code page without its trail byte, which would take the byte written after
// the text (an "=" or a "]") as its own.
bool EndsWithWholeCharacter(std::string_view text, platform::CodePage cp);

// The section name of a header line ("[name]" after optional blanks,
// trimmed), or nothing when the line is not a header.
std::optional<std::string_view> HeaderName(std::string_view line, platform::CodePage cp);
// The kind of a line that is not a header.
LineKind Classify(std::string_view line, platform::CodePage cp);
// The trimmed key name of a key line.
std::string_view KeyName(std::string_view keyLine, platform::CodePage cp);
// The value of a key line as the profile functions return it: trimmed, one
// pair of matching quotes removed.
std::string_view KeyValue(std::string_view keyLine, platform::CodePage cp);
// A name with its ASCII letters in lower case (trail bytes kept).
std::string Fold(std::string_view name, platform::CodePage cp);

// One line of a file: its bytes without the line end, and where the next
// line starts. A line ends at CR LF, LF or a lone CR; the last line needs no
// line end, and nothing after the last line end is no line.
struct LineAt {
    std::string_view text;
    std::size_t next = 0;
    bool endsInCrLf = false;  // false also for a last line without line end
};
// The line that starts at pos (pos below bytes.size()).
LineAt LineStartingAt(std::string_view bytes, std::size_t pos);

}  // namespace ruxel::ini
