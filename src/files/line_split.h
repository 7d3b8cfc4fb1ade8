// The line split of the card readers: each line read from the file, split
// into head, property name and value in one pass. Defined here, inline, so
// that every reader (vCard, groups, counts) runs it without a call.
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

}  // namespace line_split

inline int32_t CardFile::NextLine(Line& out) {
    using namespace line_split;
    if (IsOpen == 0) return RUXEL_E_READ_NOT_OPEN;
    // A file open for writing has been emptied: nothing to read.
    std::string_view line;
    if (file_.IsWriting() || !file_.ReadLineView(line)) return RUXEL_E_END_OF_FILE;
    // head: up to the first colon (all of a line without one); name: the
    // head up to its first semicolon; value: from the colon to the second
    // colon or the end.
    if (cp_ != platform::CodePage::Utf8 && cp_ != platform::CodePage::SingleByte) {
        // A trail byte may look like a separator: walk character by character.
        std::string_view head = line;
        out.value = {};
        const std::size_t colon = FindChar(line, ':', 0, cp_);
        if (colon != std::string_view::npos) {
            head = line.substr(0, colon);
            const std::size_t second = FindChar(line, ':', colon + 1, cp_);
            out.value =
                line.substr(colon + 1, second == std::string_view::npos ? std::string_view::npos
                                                                        : second - colon - 1);
        }
        out.head = head;
        out.name = head.substr(0, FindChar(head, ';', 0, cp_));
        out.scanned = false;
        return RUXEL_OK;
    }
    // One pass that visits every ':', ';' and NUL in order, 64 bytes of
    // the line at a time, each found with a 16- or 8-byte compare: the
    // head's first semicolon and its colon, then the value's semicolons and
    // NULs up to the second colon.
    const char* const start = line.data();
    const char* const end = start + line.size();
    const char* nameEnd = nullptr;
    const char* headEnd = end;
    const char* valueEnd = end;
    out.scanned = true;
    out.hasNul = false;
    out.semicolonCount = 0;
    bool inValue = false;
    for (const char* base = start; base < end; base += 64) {
        const std::size_t n =
            static_cast<std::size_t>(end - base) < 64 ? static_cast<std::size_t>(end - base) : 64;
        bool done = false;
        for (uint64_t mask = StopMask(base, n); mask != 0; mask &= mask - 1) {
            const char* at = base + std::countr_zero(mask);
            const char c = *at;
            if (!inValue) {
                if (c == ':') {
                    headEnd = at;
                    inValue = true;
                } else if (c == ';' && nameEnd == nullptr) {
                    nameEnd = at;
                }
            } else if (c == ';') {
                if (out.semicolonCount < kSemicolons) {
                    out.semicolons[out.semicolonCount++] =
                        static_cast<uint32_t>(at - (headEnd + 1));
                }
            } else if (c == '\0') {
                out.hasNul = true;
            } else {
                valueEnd = at;
                done = true;
                break;
            }
        }
        if (done) break;
    }
    out.head = std::string_view(start, static_cast<std::size_t>(headEnd - start));
    out.name = std::string_view(
        start, static_cast<std::size_t>((nameEnd != nullptr ? nameEnd : headEnd) - start));
    out.value =
        inValue ? std::string_view(headEnd + 1, static_cast<std::size_t>(valueEnd - headEnd - 1))
                : std::string_view();
    return RUXEL_OK;
}

}  // namespace ruxel
