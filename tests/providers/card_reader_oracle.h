// The vCard directory provider's card reader as it stood before its lines
// became views into the file and its helpers stopped copying, kept word for
// word in its algorithm as the oracle of the differential test: the reader
// must give the same cards, properties and values on any input.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text_codec.h"
#include "vcard.h"

namespace vcarddir::oracle {
namespace {

// Turns the bytes of a card file into decoded cards in one pass. ReadCards converts the input to
// UTF-8, joins folded and soft-broken physical lines into a logical line and hands it to
// CardBuilder, which splits it, follows BEGIN and END, and stores the decoded property in the open
// card. The version of the open card steers unfolding, parameter decoding and unescaping, so a
// VERSION line affects just the lines after it. Finish has to run once more after the last line,
// or a card without END would be lost.
struct OracleLine {
    std::string group;
    std::string name;
    std::vector<std::pair<std::string, std::string>> params;
    // A view into the line given to SplitOracleLine, unlike the copied fields above, so it must be
    // used before that line's buffer changes.
    std::string_view value;
};

namespace {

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

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A parameter value of vCard 4.0 with its circumflex escapes resolved.
std::string CaretDecoded(std::string_view text) {
    // Both characters of a resolved pair are consumed, so the second never starts another escape:
    // "a^^nb" gives "a^nb", not a line break. An unknown pair or a final circumflex stays as it
    // is.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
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
    return lower == "quoted-printable" || lower == "base64" || lower == "b" || lower == "8bit" ||
           lower == "7bit";
}

void AddTypes(Property& property, std::string_view list) {
    std::size_t start = 0;
    // The last piece sets start to size + 1, which ends the loop. Empty pieces are dropped, so
    // "Work,,FAX" adds "work" and "fax".
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string_view::npos) comma = list.size();
        const std::string type = LowerText(Trimmed(list.substr(start, comma - start)));
        if (!type.empty()) property.types.push_back(type);
        start = comma + 1;
    }
}

}  // namespace

// Returns true only for a complete line; after false, out may be partly filled and must not be
// used. "item1.TEL;TYPE=WORK;fax:+44" gives group "item1", name "TEL", the parameters ("TYPE",
// "WORK") and ("", "FAX"), and value "+44".
bool SplitOracleLine(std::string_view line, int version, OracleLine& out) {
    out = OracleLine{};
    std::size_t pos = 0;
    while (pos < line.size() && line[pos] != ';' && line[pos] != ':') ++pos;
    if (pos == line.size()) return false;
    std::string_view head = line.substr(0, pos);
    const std::size_t dot = head.find('.');
    if (dot != std::string_view::npos) {
        out.group = LowerText(Trimmed(head.substr(0, dot)));
        head = head.substr(dot + 1);
    }
    out.name = UpperText(Trimmed(head));
    if (out.name.empty()) return false;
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
                // Quotes are dropped and their content joins the text around them, so "a;b"c
                // becomes a;bc. A quote that is never closed rejects the whole line.
                if (line[pos] == '"') {
                    const std::size_t close = line.find('"', pos + 1);
                    if (close == std::string_view::npos) return false;
                    value.append(line.substr(pos + 1, close - pos - 1));
                    pos = close + 1;
                } else {
                    value += line[pos++];
                }
            }
            // Circumflex escapes are resolved after the quotes are gone, so a quote mark produced
            // by ^' cannot end a quoted run.
            out.params.emplace_back(std::move(name), version == 40 ? CaretDecoded(value) : value);
        } else if (!name.empty()) {
            // A bare parameter is kept under an empty name, which is how DecodeProperty tells it
            // from a named one.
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
        // Both digits must lie inside the text. A short or non-hexadecimal sequence such as "=4"
        // at the end is copied unchanged.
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
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[i + 1];
        // In 2.1 only "\;" is an escape. For other pairs the backslash is kept and the next turn
        // handles the following character, so "\n" stays two characters.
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
    // The index runs one past the end so that the last component is stored too: "Doe;Ada;" gives
    // three parts, and an empty text gives one empty part.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] == '\\' && i + 1 < text.size()) {
            ++i;  // the escaped character never splits
            continue;
        }
        if (i == text.size() || text[i] == ';') {
            // Unescaping after the split keeps an escaped semicolon inside its part: "a\;b;c"
            // gives "a;b" and "c".
            parts.push_back(Unescape(text.substr(start, i - start), version));
            start = i + 1;
        }
    }
    return parts;
}

Property DecodeProperty(const OracleLine& line, int version) {
    Property property;
    property.group = line.group;
    property.name = line.name;
    std::string encoding;
    std::string charset;
    // Types add up over the parameters, while a later encoding or charset replaces an earlier one.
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
                // Stopping once n exceeds 100 keeps a long digit run from overflowing: "99999"
                // stops at 999 and is then capped to 100. Text without a leading digit leaves n at
                // 0, and pref is not set.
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
    if (property.pref == 0 && property.HasType("pref")) property.pref = 1;

    std::string raw;
    if (encoding == "quoted-printable") {
        raw = DecodeQuotedPrintable(line.value);
    } else if (encoding == "b" || encoding == "base64") {
        return property;  // binary data: no text
    } else {
        raw.assign(line.value);
    }
    // The charset conversion follows quoted-printable decoding because the decoded bytes are in
    // the property's charset, and precedes splitting and unescaping, which work on UTF-8.
    const std::string text = charset.empty() ? GuessToUtf8(raw) : ToUtf8(raw, charset);
    if (IsStructured(property.name)) {
        property.parts = SplitComponents(text, version);
        // The whole value keeps its escapes here; only the parts are unescaped.
        property.value = text;
    } else {
        property.value = Unescape(text, version);
    }
    return property;
}

namespace {

// Only a is folded to upper case, so b must already be upper case.
bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != b[i]) return false;
    }
    return true;
}

// Whether the name and parameters of a line ask for quoted-printable.
bool IsQuotedPrintable(std::string_view line) {
    const std::size_t colon = line.find(':');
    const std::string_view head = line.substr(0, colon);
    static constexpr std::string_view kWord = "QUOTED-PRINTABLE";
    if (head.size() < kWord.size()) return false;
    // Searching the whole head finds the word both as a bare parameter and after "ENCODING=".
    for (std::size_t i = 0; i + kWord.size() <= head.size(); ++i) {
        if (SameLetters(head.substr(i, kWord.size()), kWord)) return true;
    }
    return false;
}

class CardBuilder {
 public:
    CardBuilder(std::vector<Card>& out, std::size_t maxCards) : out_(out), maxCards_(maxCards) {}

    // Outside a card the lines, BEGIN among them, are read as 3.0.
    int version() const { return inCard_ ? card_.version : 30; }
    // Whether a card beyond the last one taken has begun.
    bool full() const { return full_; }

    void Line(std::string_view line) {
        OracleLine split;
        if (!SplitOracleLine(line, version(), split)) return;
        if (split.name == "BEGIN" && SameLetters(split.value, "VCARD")) {
            // A BEGIN right after AGENT opens an embedded card, which is skipped up to its
            // matching END. lastName_ does not change while nested_ is above 0, so deeper BEGIN
            // lines are counted here as well.
            if (inCard_ && lastName_ == "AGENT") {
                ++nested_;
                return;
            }
            // A BEGIN in an open card ends that card first, so a missing END does not lose it and
            // the limit below counts it.
            if (nested_ == 0) Finish();
            // With a limit of 2, the third BEGIN sets full_ and opens nothing, so the final Finish
            // adds no card.
            if (out_.size() >= maxCards_) {
                full_ = true;
                return;
            }
            inCard_ = true;
            card_ = Card{};
            lastName_.clear();
            return;
        }
        if (!inCard_) return;
        if (split.name == "END" && SameLetters(split.value, "VCARD")) {
            if (nested_ > 0) {
                --nested_;
            } else {
                Finish();
            }
            return;
        }
        if (nested_ > 0) return;
        lastName_ = split.name;
        if (split.name == "VERSION") {
            const std::string_view v = split.value;
            // Only the first character counts: "2.1" gives 21, "4.0" gives 40, and everything
            // else, an empty value included, gives 30.
            if (v.substr(0, 1) == "2")
                card_.version = 21;
            else if (v.substr(0, 1) == "4")
                card_.version = 40;
            else
                card_.version = 30;
            return;
        }
        card_.properties.push_back(DecodeProperty(split, card_.version));
    }

    void Finish() {
        // Adds nothing when no card is open, so a second call is harmless.
        if (inCard_) out_.push_back(std::move(card_));
        inCard_ = false;
        nested_ = 0;
        card_ = Card{};
    }

 private:
    std::vector<Card>& out_;
    const std::size_t maxCards_;
    bool full_ = false;
    Card card_;
    bool inCard_ = false;
    int nested_ = 0;
    std::string lastName_;
};

}  // namespace

std::vector<Card> ReadCards(std::string_view fileBytes, std::size_t maxCards, bool* more) {
    // Must live until the loop ends, since each physical line is a view into it.
    const std::string text = FileBytesToUtf8(fileBytes);
    std::vector<Card> cards;
    CardBuilder builder(cards, maxCards);
    std::string logical;
    bool haveLine = false;
    bool quotedPrintable = false;
    std::size_t pos = 0;
    while (pos < text.size() && !builder.full()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        const std::string_view physical(text.data() + pos, end - pos);
        pos = end;
        if (pos < text.size() && text[pos] == '\r') {
            ++pos;
            if (pos < text.size() && text[pos] == '\n') ++pos;
        } else if (pos < text.size()) {
            ++pos;  // LF
        }

        // Tested before folding, so a blank that starts the continuation stays part of the text:
        // "a=" followed by " b" becomes "a b".
        if (haveLine && quotedPrintable && !logical.empty() && logical.back() == '=') {
            logical.pop_back();  // a soft line break
            logical.append(physical);
            continue;
        }
        if (haveLine && !physical.empty() && (physical[0] == ' ' || physical[0] == '\t')) {
            // 2.1 keeps the blank that the fold was made at; 3.0 and 4.0
            // drop it.
            logical.append(builder.version() == 21 ? physical : physical.substr(1));
            continue;
        }
        // A logical line is complete only when the next physical line turns out not to continue
        // it.
        if (haveLine) builder.Line(logical);
        logical.assign(physical);
        // An empty line ends the pending one, so a line with a leading blank after it starts
        // afresh instead of being joined.
        haveLine = !physical.empty();
        quotedPrintable = haveLine && IsQuotedPrintable(logical);
    }
    if (haveLine && !builder.full()) builder.Line(logical);
    builder.Finish();
    if (more != nullptr) *more = builder.full();
    return cards;
}

}  // namespace
}  // namespace vcarddir::oracle
