// Composes text-mode lines straight into memory that the caller has
// reserved (the write buffer of a platform::File): no string of its own, no
// format string to parse. Every LF of the text is stored as CR LF, and each
// line ends in CR LF, so what lands in memory is what the file holds.
//
// The caller reserves room for the worst case: twice the bytes of all the
// pieces (every byte might be an LF) and 20 bytes per number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "frame/text.h"

namespace ruxel {

class TextOut {
 public:
    explicit TextOut(char* at) : out_(at) {}

    // A piece of text of the writer's own (no LF in it), copied as it is.
    TextOut& Put(std::string_view literal) {
        std::memcpy(out_, literal.data(), literal.size());
        out_ += literal.size();
        return *this;
    }
    TextOut& Put(char c) {
        *out_++ = c;
        return *this;
    }
    // Text from a record: each LF stored as CR LF.
    TextOut& Text(std::string_view text) {
        const char* p = text.data();
        const char* end = p + text.size();
        for (; p != end; ++p) {
            if (*p == '\n') *out_++ = '\r';
            *out_++ = *p;
        }
        return *this;
    }
    // The "%d" form of number.
    TextOut& Decimal(int64_t number) {
        char digits[24];
        char* end = digits + sizeof digits;
        const char* p = DecimalEndingAt(number, end);
        return Put(std::string_view(p, static_cast<std::size_t>(end - p)));
    }
    // The line end.
    TextOut& EndLine() { return Put("\r\n"); }
    // A whole line of the writer's own: literal, then the line end.
    TextOut& Line(std::string_view literal) { return Put(literal).EndLine(); }

    // Where the next byte goes: the end of what was composed.
    char* End() const { return out_; }

 private:
    char* out_;
};

}  // namespace ruxel
