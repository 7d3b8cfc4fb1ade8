/*
 * Turns one unfolded vCard line into a Property in two steps. SplitContentLine cuts it into group,
 * name, parameters and raw value; the value stays a view into the caller's line, which must
 * therefore outlive the ContentLine. DecodeProperty reads the parameters first, because they
 * decide how the value is decoded: transfer encoding, then character set, then the escapes of the
 * card's version (21 stands for 2.1, 40 for 4.0). Property::HasType and Card::Find compare exactly
 * and rely on the case folding done here.
 */
#include "content_line.h"

#include <algorithm>

#include "text_codec.h"

namespace vcarddir {

namespace {

// Changes ASCII letters only, whatever the locale, so the bytes of multi-byte characters pass
// through untouched.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string UpperText(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), Upper);
    return out;
}

std::string LowerText(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), Lower);
    return out;
}

std::string Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// Gives -1 for anything but a hex digit, so that the caller can test both digits before it uses
// either.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A parameter value of vCard 4.0 with its circumflex escapes resolved.
std::string CaretDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "a^nb" becomes a, a line break and b. A circumflex at the end or before any other
        // character is kept: "a^xb" stays as it is.
        if (text[i] == '^' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next == 'n' || next == 'N') {
                out += '\n';
                ++i;
                continue;
            }
            if (next == '^' || next == '\'') {
                out += next == '^' ? '^' : '"';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool IsStructured(std::string_view name) { return name == "N" || name == "ADR" || name == "ORG"; }

// Whether a bare parameter names an encoding rather than a type.
bool IsEncodingWord(std::string_view lower) {
    // 8bit and 7bit need no decoding, but are recognized here so that DecodeProperty does not
    // store them as types.
    return lower == "quoted-printable" || lower == "base64" || lower == "b" || lower == "8bit" ||
           lower == "7bit";
}

void AddTypes(Property& property, std::string_view list) {
    std::size_t start = 0;
    // With <= the piece after the last comma is handled too; start then becomes size + 1 and ends
    // the loop. "home,,fax" adds home and fax, as empty pieces are dropped.
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string_view::npos) comma = list.size();
        const std::string type = LowerText(Trimmed(list.substr(start, comma - start)));
        if (!type.empty()) property.types.push_back(type);
        start = comma + 1;
    }
}

}  // namespace

// AddTypes stores types in lower case, so the type asked for must be lower case.
bool Property::HasType(std::string_view type) const {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// Gives the first match in card order, or null. The name must be upper case, and the pointer is
// good only while the properties vector is unchanged.
const Property* Card::Find(std::string_view name) const {
    for (const Property& p : properties) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

bool SplitContentLine(std::string_view line, int version, ContentLine& out) {
    // Emptied rather than replaced, so that a reused line keeps its buffers.
    out.group.clear();
    out.name.clear();
    out.params.clear();
    out.value = {};
    std::size_t pos = 0;
    while (pos < line.size() && line[pos] != ';' && line[pos] != ':') ++pos;
    if (pos == line.size()) return false;
    std::string_view head = line.substr(0, pos);
    const std::size_t dot = head.find('.');
    // "item1.TEL" gives the group "item1" and the name "TEL".
    if (dot != std::string_view::npos) {
        out.group = LowerText(Trimmed(head.substr(0, dot)));
        head = head.substr(dot + 1);
    }
    out.name = UpperText(Trimmed(head));
    if (out.name.empty()) return false;
    // Each round starts on a ";" and leaves pos on the next ";", on the ":" or at the end of the
    // line.
    while (pos < line.size() && line[pos] == ';') {
        ++pos;
        std::size_t end = pos;
        while (end < line.size() && line[end] != '=' && line[end] != ';' && line[end] != ':') ++end;
        std::string name = UpperText(Trimmed(line.substr(pos, end - pos)));
        pos = end;
        if (pos < line.size() && line[pos] == '=') {
            ++pos;
            std::string value;
            // Values up to the next ";" or ":" outside quotes; quoted runs
            // may hold both.
            while (pos < line.size() && line[pos] != ';' && line[pos] != ':') {
                // A quoted run is taken whole and may stand beside plain text: x"a;b"y gives
                // xa;by. An unclosed quote refuses the line, since the ":" before the value could
                // no longer be told from quoted text.
                if (line[pos] == '"') {
                    const std::size_t close = line.find('"', pos + 1);
                    if (close == std::string_view::npos) return false;
                    value.append(line.substr(pos + 1, close - pos - 1));
                    pos = close + 1;
                } else {
                    std::size_t run = pos + 1;
                    while (run < line.size() && line[run] != ';' && line[run] != ':' &&
                           line[run] != '"') {
                        ++run;
                    }
                    value.append(line.substr(pos, run - pos));
                    pos = run;
                }
            }
            // Circumflexes are resolved only after the quotes are removed, so a decoded double
            // quote cannot end a quoted run.
            out.params.emplace_back(std::move(name), version == 40 ? CaretDecoded(value) : value);
        } else if (!name.empty()) {
            out.params.emplace_back(std::string(), std::move(name));
        }
    }
    if (pos >= line.size() || line[pos] != ':') return false;
    out.value = line.substr(pos + 1);
    return true;
}

std::string DecodeQuotedPrintable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text: "=41" becomes "A", while a closing "=4" is kept.
        if (text[i] == '=' && i + 2 < text.size()) {
            const int hi = HexDigit(text[i + 1]);
            const int lo = HexDigit(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string Unescape(std::string_view text, int version) {
    if (text.find('\\') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[i + 1];
        // 2.1 has no line break escape, so "C:\new" keeps its backslash here, while the other
        // versions read a line break in it.
        if (version == 21) {
            if (next == ';') {
                out += ';';
                ++i;
            } else {
                out += '\\';
            }
            continue;
        }
        ++i;
        out += (next == 'n' || next == 'N') ? '\n' : next;
    }
    return out;
}

std::vector<std::string> SplitComponents(std::string_view text, int version) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The index runs up to text.size() so that the end closes the last part: "a;" gives "a" and an
    // empty part, and empty text gives one empty part. Empty parts are kept because a component is
    // known by its position.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] == '\\' && i + 1 < text.size()) {
            ++i;  // the escaped character never splits
            continue;
        }
        if (i == text.size() || text[i] == ';') {
            // Unescaping comes after the split; done before, a resolved "\;" would look like a
            // separator.
            parts.push_back(Unescape(text.substr(start, i - start), version));
            start = i + 1;
        }
    }
    return parts;
}

Property DecodeProperty(const ContentLine& line, int version) {
    Property property;
    property.group = line.group;
    property.name = line.name;
    std::string encoding;
    std::string charset;
    for (const auto& [name, value] : line.params) {
        if (name.empty()) {
            const std::string word = LowerText(value);
            if (IsEncodingWord(word)) {
                encoding = word;
            } else {
                AddTypes(property, word);
            }
        } else if (name == "TYPE") {
            AddTypes(property, value);
        } else if (name == "PREF") {
            int n = 0;
            for (char c : value) {
                // Stopping once n passes 100 keeps long digit runs from overflowing: "1000"
                // reaches 1000 and is stored as 100. A value of 0, or one without leading digits,
                // leaves pref as it was.
                if (c < '0' || c > '9' || n > 100) break;
                n = n * 10 + (c - '0');
            }
            if (n >= 1) property.pref = std::min(n, 100);
        } else if (name == "ENCODING") {
            encoding = LowerText(value);
        } else if (name == "CHARSET") {
            charset = value;
        }
    }
    // The type "pref" counts as the strongest preference, 1, but a PREF number takes precedence.
    if (property.pref == 0 && property.HasType("pref")) property.pref = 1;

    // decoded, and converted below, own the bytes that raw and text may point at, so they must
    // live until the Property has its copy.
    std::string decoded;
    std::string_view raw = line.value;
    // Quoted-printable goes first because it yields bytes that are still in the card's character
    // set.
    if (encoding == "quoted-printable") {
        decoded = DecodeQuotedPrintable(line.value);
        raw = decoded;
    } else if (encoding == "b" || encoding == "base64") {
        return property;  // binary data: no text
    }
    // UTF-8 without a character set is taken as it is, without a copy.
    std::string converted;
    std::string_view text = raw;
    if (!charset.empty()) {
        converted = ToUtf8(raw, charset);
        text = converted;
    } else if (!IsUtf8(raw)) {
        converted = Cp1252ToUtf8(raw);
        text = converted;
    }
    if (IsStructured(property.name)) {
        property.parts = SplitComponents(text, version);
        // The whole value keeps its escapes here; only the parts are unescaped.
        property.value = text;
    } else {
        property.value = Unescape(text, version);
    }
    return property;
}

}  // namespace vcarddir
