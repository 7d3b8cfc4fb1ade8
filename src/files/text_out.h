// Composes text-mode lines straight into memory that the caller has
// reserved (the write buffer of a platform::File): no string of its own, no
// format string to parse. Every LF of the text is stored as CR LF, and each
// line ends in CR LF, so what lands in memory is what the file holds.
//
// The caller reserves room for the worst case: twice the bytes of all the
// pieces (every byte might be an LF), 20 bytes per number, and 7 bytes
// beyond it all (Field stores whole 8-byte words).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/text.h"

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
    // Text from a record: each LF stored as CR LF, the runs between them
    // copied whole.
    TextOut& Text(std::string_view text) {
        for (;;) {
            const void* lf = text.empty() ? nullptr : std::memchr(text.data(), '\n', text.size());
            const std::size_t run =
                lf == nullptr
                    ? text.size()
                    : static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
            if (run > 0) std::memcpy(out_, text.data(), run);
            out_ += run;
            if (lf == nullptr) return *this;
            *out_++ = '\r';
            *out_++ = '\n';
            text.remove_prefix(run + 1);
        }
    }
    // A record's fixed text field, up to its first NUL (all N bytes when it
    // has none), each LF stored as CR LF: one pass that finds the end and
    // the line feeds together and copies eight bytes at a time. Needs 7
    // bytes of room beyond the worst case.
    template <std::size_t N>
    TextOut& Field(const char (&field)[N]) {
        return FieldBytes(field, N);
    }

    // The "%d" form of number.    // The "%d" form of number.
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
                const uint64_t hits = zeroBytes(v) | zeroBytes(v ^ (kOnes * '\n'));
                // The whole word is stored; only the bytes before the first
                // NUL or LF count.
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
                *out_++ = '\r';
                *out_++ = '\n';
                ++p;
            }
        }
        for (; p < end && *p != '\0'; ++p) {
            if (*p == '\n') *out_++ = '\r';
            *out_++ = *p;
        }
        return *this;
    }

    char* out_;
};

}  // namespace ruxel
