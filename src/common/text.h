// Text helpers shared by every subsystem: the bounded copy, the decimal
// number reader, field splitting and "%s"/"%d" formatting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace ruxel {

// Largest byte count not above maxBytes that ends on a character boundary of
// the code page, scanning text (which need not be terminated) from its start.
std::size_t CharSafePrefix(std::string_view text, std::size_t maxBytes, platform::CodePage cp);
std::size_t CharSafePrefix(std::string_view text, std::size_t maxBytes);

// Copies at most n bytes of the zero-terminated src into dst: stops at src's
// terminator, never splits a character (a character that would not fit
// whole becomes zero bytes), fills the rest of the n bytes with zeros and
// adds no terminator of its own when src has n bytes or more. Callers pass n
// one less than the field size. Returns true when src was cut.
bool BoundedCopy(char* dst, const char* src, std::size_t n);
bool BoundedCopy(char* dst, std::string_view src, std::size_t n);
// The same with the code page given (readers look it up once per line).
bool BoundedCopy(char* dst, std::string_view src, std::size_t n, platform::CodePage cp);

// Length of a zero-terminated text inside a fixed field of the given size
// (never reads past the field).
std::size_t FieldLength(const char* field, std::size_t size);

template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) {
    return std::string_view(field, FieldLength(field, N));
}

// Copies text into a fixed field (bounded copy of N - 1 bytes, the last
// byte zero). Returns true when the text was cut.
template <std::size_t N>
bool StoreText(char (&field)[N], std::string_view text) {
    field[N - 1] = '\0';
    return BoundedCopy(field, text, N - 1);
}

// Decimal number as every file of the library reads it: leading white
// space, an optional sign, digits up to the first non-digit; 0 without
// digits. The value wraps like a 32-bit integer.
inline int32_t ParseDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    }
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

// Position of the first c at or after from (a character boundary) that is a
// character of its own: in a double-byte code page the trail byte of a
// character is never taken for c. npos when there is none. c is a character
// below 0x80.
// FindChar's walk, character by character, for the double-byte code pages.
std::size_t FindCharMultiByte(std::string_view text, char c, std::size_t from,
                              platform::CodePage cp);
inline std::size_t FindChar(std::string_view text, char c, std::size_t from,
                            platform::CodePage cp) {
    // No byte below 0x80 is ever part of another character in UTF-8 or a
    // single-byte code page: a plain search is exact.
    if (cp == platform::CodePage::Utf8 || cp == platform::CodePage::SingleByte) {
        return text.find(c, from);
    }
    return FindCharMultiByte(text, c, from, cp);
}
std::size_t FindChar(std::string_view text, char c, std::size_t from = 0);

// The index-th field of text split at sep (searched with FindChar); empty
// when there are fewer.
std::string_view GetField(std::string_view text, char sep, std::size_t index);
std::string_view GetField(std::string_view text, char sep, std::size_t index,
                          platform::CodePage cp);

// One argument of Format: a text for "%s" or a number for "%d".
class FormatArg {
 public:
    FormatArg(std::string_view text) : text_(text), isNumber_(false) {}
    FormatArg(const char* text) : text_(text ? text : ""), isNumber_(false) {}
    FormatArg(const std::string& text) : text_(text), isNumber_(false) {}
    FormatArg(int64_t number) : number_(number), isNumber_(true) {}
    FormatArg(int32_t number) : number_(number), isNumber_(true) {}
    FormatArg(uint32_t number) : number_(number), isNumber_(true) {}

    void AppendTo(std::string& out) const;

 private:
    std::string_view text_;
    int64_t number_ = 0;
    bool isNumber_;
};

// Appends fmt to out, replacing each "%s" or "%d" by the next argument in
// turn; "%%" is a percent sign. Missing arguments give nothing.
void AppendFormat(std::string& out, std::string_view fmt, std::initializer_list<FormatArg> args);
std::string Format(std::string_view fmt, std::initializer_list<FormatArg> args);

// The "%d" digits of number, stored backwards so that they end at end;
// returns their start. 24 bytes before end are enough.
char* DecimalEndingAt(int64_t number, char* end);

// Appends a number in "%d" form without any temporary string.
void AppendDecimal(std::string& out, int64_t number);

}  // namespace ruxel
