// The line split of the card readers: each line read from the file, split
// into head, property name and value in one pass. The common case (a line
// lying whole in the read buffer) is defined here, inline, so that every
// reader (vCard, groups, counts) runs it without a call.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/text.h"
#include "files/card_file.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ruxel {

namespace line_split {

inline bool IsStop(char c) { return c == ':' || c == ';' || c == '\0'; }

// Bit i set when byte i of the 8 bytes at p is ':', ';' or NUL.
inline uint32_t StopMask8(const char* p) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    const __m128i hits = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(':')), _mm_cmpeq_epi8(v, _mm_set1_epi8(';'))),
        _mm_cmpeq_epi8(v, _mm_setzero_si128()));
    return static_cast<uint32_t>(_mm_movemask_epi8(hits)) & 0xFFu;
#else
    if constexpr (std::endian::native == std::endian::little) {
        // The high bit of every byte that is zero, exactly (no borrow from
        // a neighbour), then gathered into the low eight bits.
        constexpr uint64_t kOnes = 0x0101010101010101ull;
        constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
        auto zero = [](uint64_t x) { return ~(((x & kLow7) + kLow7) | x | kLow7); };
        uint64_t v;
        std::memcpy(&v, p, 8);
        const uint64_t m = zero(v ^ (kOnes * ':')) | zero(v ^ (kOnes * ';')) | zero(v);
        return static_cast<uint32_t>(((m >> 7) * 0x0102040810204080ull) >> 56);
    } else {
        uint32_t mask = 0;
        for (int i = 0; i < 8; ++i) mask |= IsStop(p[i]) ? 1u << i : 0u;
        return mask;
    }
#endif
}

// The same for 16 bytes.
inline uint32_t StopMask16(const char* p) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hits = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(':')), _mm_cmpeq_epi8(v, _mm_set1_epi8(';'))),
        _mm_cmpeq_epi8(v, _mm_setzero_si128()));
    return static_cast<uint32_t>(_mm_movemask_epi8(hits));
#else
    return StopMask8(p) | StopMask8(p + 8) << 8;
#endif
}

// The stop bytes of the n <= 64 bytes at p, bit i for byte i. Never reads
// outside them: the last block of eight or sixteen overlaps the one
// before it.
inline uint64_t StopMask(const char* p, std::size_t n) {
    if (n >= 16) {
        uint64_t mask = 0;
        std::size_t i = 0;
        for (; i + 16 <= n; i += 16) mask |= static_cast<uint64_t>(StopMask16(p + i)) << i;
        if (i < n) mask |= static_cast<uint64_t>(StopMask16(p + n - 16)) << (n - 16);
        return mask;
    }
    if (n >= 8) return StopMask8(p) | static_cast<uint64_t>(StopMask8(p + n - 8)) << (n - 8);
    uint64_t mask = 0;
    for (std::size_t i = 0; i < n; ++i) mask |= IsStop(p[i]) ? uint64_t{1} << i : 0;
    return mask;
}

// Offset of the first LF in the n bytes at p, or n when there is none:
// mostly in the first 64 bytes, found with 16-byte compares.
inline std::size_t LineEnd(const char* p, std::size_t n) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i newline = _mm_set1_epi8('\n');
    for (; i < 64 && i + 16 <= n; i += 16) {
        const auto mask = static_cast<uint32_t>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), newline)));
        if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask));
    }
#endif
    const void* lf = std::memchr(p + i, '\n', n - i);
    return lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - p) : n;
}

// The set of first letters of the given property names (capital letters),
// bit k for 'A' + k, for PassLinesNotStartingWith.
template <std::size_t Count>
constexpr uint32_t FirstLetters(const char* const (&names)[Count]) {
    uint32_t bits = 0;
    for (const char* name : names) bits |= uint32_t{1} << (name[0] - 'A');
    return bits;
}

}  // namespace line_split

inline void CardFile::PassLinesNotStartingWith(uint32_t starts) {
    if (IsOpen == 0 || file_.IsWriting()) return;
    for (;;) {
        const std::string_view at = file_.Buffered();
        if (at.empty()) return;
        const unsigned letter = static_cast<unsigned char>(at[0]) - unsigned{'A'};
        if (letter < 26 && ((starts >> letter) & 1u) != 0) return;
        const std::size_t lf = line_split::LineEnd(at.data(), at.size());
        if (lf == at.size()) return;
        file_.Advance(lf + 1);
    }
}

#if defined(__SSE2__)
// The split of a line that lies whole in the first 64 bytes at hand (128:
// SplitBufferedLonger), in the
// code pages where no byte below 0x80 is part of another character: the
// line end and every ':', ';' and NUL before it come from one pass of
// 16-byte compares as bit masks, and the split is worked out from the masks
// alone. Returns the bytes the line takes with its LF, or 0 when its LF is
// not among the whole blocks of 16 bytes at hand (the caller then reads the
// line the usual way).
inline std::size_t CardFile::SplitBuffered(std::string_view at, Line& out) {
    const char* const start = at.data();
    const std::size_t blocks = at.size() / 16 < 4 ? at.size() / 16 : 4;
    uint64_t lf = 0, colons = 0, semicolons = 0, nuls = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + 16 * b));
        auto bits = [&](char c) {
            return static_cast<uint64_t>(static_cast<uint32_t>(
                       _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c)))))
                   << (16 * b);
        };
        lf |= bits('\n');
        colons |= bits(':');
        semicolons |= bits(';');
        nuls |= bits('\0');
        if (lf != 0) break;
    }
    if (lf == 0) return blocks == 4 ? SplitBufferedLonger(at, colons, semicolons, nuls, out) : 0;
    const auto lfAt = static_cast<unsigned>(std::countr_zero(lf));
    // A CR before the LF is not part of the line; it is none of the stops.
    const unsigned end = lfAt > 0 && start[lfAt - 1] == '\r' ? lfAt - 1 : lfAt;
    const uint64_t inLine = (uint64_t{1} << lfAt) - 1;
    colons &= inLine;
    semicolons &= inLine;
    // head: up to the first colon (all of a line without one); name: the
    // head up to its first semicolon; value: from the colon to the second
    // colon or the end, with its semicolons and whether it holds a NUL.
    const unsigned headEnd = colons != 0 ? static_cast<unsigned>(std::countr_zero(colons)) : end;
    const uint64_t inHead = (uint64_t{1} << headEnd) - 1;
    const uint64_t nameStops = semicolons & inHead;
    // Both from the bits, not one from the other: a view read back right
    // after it was stored would wait for the store.
    out.head = std::string_view(start, headEnd);
    out.name = std::string_view(
        start, nameStops != 0 ? static_cast<std::size_t>(std::countr_zero(nameStops)) : headEnd);
    out.scanned = true;
    out.hasNul = false;
    out.semicolonCount = 0;
    if (colons == 0) {
        out.value = {};
        return lfAt + 1;
    }
    const uint64_t second = colons & (colons - 1);
    const unsigned valueEnd = second != 0 ? static_cast<unsigned>(std::countr_zero(second)) : end;
    const uint64_t inValue = ((uint64_t{1} << valueEnd) - 1) & ~((uint64_t{2} << headEnd) - 1);
    out.value = std::string_view(start + headEnd + 1, valueEnd - headEnd - 1);
    out.hasNul = (nuls & inValue) != 0;
    uint32_t count = 0;
    for (uint64_t m = semicolons & inValue; m != 0 && count < kSemicolons; m &= m - 1) {
        out.semicolons[count++] = static_cast<uint32_t>(std::countr_zero(m)) - (headEnd + 1);
    }
    out.semicolonCount = count;
    return lfAt + 1;
}
#endif

inline int32_t CardFile::NextLine(Line& out) {
#if defined(__SSE2__)
    if (IsOpen != 0 && !file_.IsWriting() &&
        (cp_ == platform::CodePage::Utf8 || cp_ == platform::CodePage::SingleByte)) {
        if (const std::size_t taken = SplitBuffered(file_.Buffered(), out)) {
            file_.Advance(taken);
            return RUXEL_OK;
        }
    }
#endif
    return ReadAndSplitLine(out);
}

}  // namespace ruxel
