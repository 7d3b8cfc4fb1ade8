/*
 * Splits INI bytes into lines and reads each line as a header, key, comment or plain line. A
 * caller walks the bytes with LineStartingAt, tries HeaderName first and hands the other lines to
 * Classify; KeyName and KeyValue then take a key line apart. Names go through Fold before they are
 * compared. Apart from Fold, which returns a new string, the text results are views into the
 * caller's bytes and live no longer than those.
 */
#include "settings/ini_syntax.h"

namespace ruxel::ini {

std::string_view Trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Only a double-byte code page can hide an ASCII byte inside a character (as
// its trail byte); in UTF-8 every byte below 0x80 is a character of its own.
std::size_t CharAt(std::string_view text, std::size_t pos, platform::CodePage cp) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80 || cp == platform::CodePage::Utf8 || cp == platform::CodePage::SingleByte) {
        return 1;
    }
    const std::size_t len = platform::CharLength(cp, lead);
    return len <= text.size() - pos ? len : text.size() - pos;
}

std::size_t FindChar(std::string_view text, char c, platform::CodePage cp) {
    if (cp == platform::CodePage::Utf8 || cp == platform::CodePage::SingleByte) {
        return text.find(c);
    }
    for (std::size_t pos = 0; pos < text.size(); pos += CharAt(text, pos, cp)) {
        if (text[pos] == c) return pos;
    }
    return std::string_view::npos;
}

// Steps by the full character length, without the clipping CharAt does, so a cut last character
// carries pos past the end: a lone lead byte of length 2 gives pos 2 against size 1.
bool EndsWithWholeCharacter(std::string_view text, platform::CodePage cp) {
    if (cp == platform::CodePage::Utf8 || cp == platform::CodePage::SingleByte) return true;
    std::size_t pos = 0;
    while (pos < text.size()) {
        pos += platform::CharLength(cp, static_cast<unsigned char>(text[pos]));
    }
    return pos == text.size();
}

bool HasLineEnd(std::string_view text) {
    return text.find('\r') != std::string_view::npos || text.find('\n') != std::string_view::npos;
}

std::optional<std::string_view> HeaderName(std::string_view line, platform::CodePage cp) {
    const std::string_view body = Trim(line);
    if (body.empty() || body.front() != '[') return std::nullopt;
    const std::string_view inner = body.substr(1);
    const std::size_t close = FindChar(inner, ']', cp);
    // A "[" without its "]" is no header, so such a line can still be a key line. "[]" is a header
    // with an empty name.
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(inner.substr(0, close));
}

LineKind Classify(std::string_view line, platform::CodePage cp) {
    const std::string_view body = Trim(line);
    // Tested before the "=", so ";a=1" is a comment and not a key.
    if (!body.empty() && (body.front() == ';' || body.front() == '#')) return LineKind::Comment;
    if (FindChar(line, '=', cp) != std::string_view::npos) return LineKind::Key;
    return LineKind::Plain;
}

std::string_view KeyName(std::string_view keyLine, platform::CodePage cp) {
    return Trim(keyLine.substr(0, FindChar(keyLine, '=', cp)));
}

std::string_view KeyValue(std::string_view keyLine, platform::CodePage cp) {
    // The first "=" splits the line: "a=b=c" has the value "b=c".
    std::string_view value = Trim(keyLine.substr(FindChar(keyLine, '=', cp) + 1));
    // The size check keeps a lone quote from matching itself as both ends. Blanks inside the
    // quotes stay.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

std::string Fold(std::string_view name, platform::CodePage cp) {
    std::string folded(name);
    for (std::size_t pos = 0; pos < folded.size(); pos += CharAt(folded, pos, cp)) {
        const char c = folded[pos];
        if (c >= 'A' && c <= 'Z') folded[pos] = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

LineAt LineStartingAt(std::string_view bytes, std::size_t pos) {
    std::size_t end = pos;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    LineAt line;
    line.text = bytes.substr(pos, end - pos);
    std::size_t next = end;
    if (next < bytes.size() && bytes[next] == '\r') ++next;
    if (next < bytes.size() && bytes[next] == '\n') {
        // True only when exactly one CR came before this LF: for "a\r\n", end is 1 and next is 2;
        // for "a\n", both are 1.
        line.endsInCrLf = next == end + 1;
        ++next;
    }
    line.next = next;
    return line;
}

}  // namespace ruxel::ini
