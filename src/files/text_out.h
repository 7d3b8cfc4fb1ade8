// Composes text-mode lines straight into memory that the caller has
// reserved (the write buffer of a platform::File): no string of its own, no
// format string to parse. Each line ends in CR LF, so what lands in memory
// is what the file holds.
//
// Text from a record never ends a line: each CR LF, lone CR or lone LF in
// it is stored as one blank, so no field can add, end or change a line of
// the file. Text without line ends is stored byte for byte.
//
// The caller reserves room for the worst case: the bytes of all the
// pieces, 20 bytes per number, and 7 bytes beyond it all (Field stores
// whole 8-byte words).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/text.h"

namespace ruxel {

// Copies text to out with each CR LF, lone CR or lone LF as one blank;
// returns the bytes stored (never more than the text has).
inline std::size_t BlankLineEnds(std::string_view text, char* out) {
    char* const start = out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            *out++ = ' ';
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            *out++ = c;
        }
    }
    return static_cast<std::size_t>(out - start);
}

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
    // Text from a record, its line ends stored as blanks.
    TextOut& Text(std::string_view text) {
        out_ += BlankLineEnds(text, out_);
        return *this;
    }
    // A record's fixed text field, up to its first NUL (all N bytes when it
    // has none), its line ends stored as blanks: one pass that finds the
    // end and the line ends together and copies eight bytes at a time.
    // Needs 7 bytes of room beyond the worst case.
    template <std::size_t N>
    TextOut& Field(const char (&field)[N]) {
        return FieldBytes(field, N);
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
    TextOut& FieldBytes(const char* p, std::size_t size) {
        const char* const end = p + size;
        if constexpr (std::endian::native == std::endian::little) {
            constexpr uint64_t kOnes = 0x0101010101010101ull;
            constexpr uint64_t kHigh = 0x8080808080808080ull;
            auto zeroBytes = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
            while (end - p >= 8) {
                uint64_t v;
                std::memcpy(&v, p, 8);
                const uint64_t hits =
                    zeroBytes(v) | zeroBytes(v ^ (kOnes * '\n')) | zeroBytes(v ^ (kOnes * '\r'));
                // The whole word is stored; only the bytes before the first
                // NUL, CR or LF count.
                std::memcpy(out_, &v, 8);
                if (hits == 0) {
                    out_ += 8;
                    p += 8;
                    continue;
                }
                const auto k = static_cast<std::size_t>(std::countr_zero(hits) / 8);
                out_ += k;
                p += k;
                if (*p == '\0') return *this;
                p = LineEndAsBlank(p, end);
            }
        }
        while (p < end && *p != '\0') {
            if (*p == '\r' || *p == '\n') {
                p = LineEndAsBlank(p, end);
            } else {
                *out_++ = *p++;
            }
        }
        return *this;
    }

    // Stores the line end at p (CR LF, CR or LF) as one blank; returns the
    // byte after it.
    const char* LineEndAsBlank(const char* p, const char* end) {
        *out_++ = ' ';
        if (*p == '\r' && p + 1 < end && p[1] == '\n') ++p;
        return p + 1;
    }

    char* out_;
};

}  // namespace ruxel
