#include "common/text.h"

#include <cstring>

namespace ruxel {

std::size_t CharSafePrefix(std::string_view text, std::size_t maxBytes, platform::CodePage cp) {
    // Only a cut can split a character: text that fits is kept whole.
    if (text.size() <= maxBytes) return text.size();
    switch (cp) {
        case platform::CodePage::SingleByte:
            return maxBytes;
        case platform::CodePage::Utf8: {
            // Back up over continuation bytes to the start of the character
            // that the cut would split; bytes that are not UTF-8 are cut as
            // they stand.
            auto continuation = [&](std::size_t i) {
                return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
            };
            // text[cut] is the first byte left out, and it exists because the text is longer than
            // maxBytes. For bytes 61 C3 A9 62 and a limit of 2, A9 is a continuation byte, so the
            // cut moves back to 1 and drops C3 too. Three steps suffice for a character of four
            // bytes.
            std::size_t cut = maxBytes;
            for (int back = 0; back < 3 && cut > 0 && continuation(cut); ++back) --cut;
            return continuation(cut) ? maxBytes : cut;
        }
        default: {
            // A trail byte may look like anything: walk from the start.
            std::size_t pos = 0;
            while (pos < maxBytes) {
                const std::size_t len =
                    platform::CharLength(cp, static_cast<unsigned char>(text[pos]));
                // With two-byte characters and a limit of 3, the walk stops at 2 because the
                // second character would end at 4.
                if (pos + len > maxBytes) break;
                pos += len;
            }
            return pos;
        }
    }
}

std::size_t CharSafePrefix(std::string_view text, std::size_t maxBytes) {
    // Text that fits needs no code page.
    if (text.size() <= maxBytes) return text.size();
    return CharSafePrefix(text, maxBytes, platform::SystemCodePage());
}

namespace {

// The text of src up to its first zero byte.
std::string_view UpToZero(std::string_view src) {
    const std::size_t zero = src.find('\0');
    return zero == std::string_view::npos ? src : src.substr(0, zero);
}

// Copies the first keep bytes of src and zero-fills the rest of n.
bool CopyKept(char* dst, std::string_view src, std::size_t n, std::size_t keep) {
    // An empty view may have no data pointer at all.
    if (keep > 0) std::memmove(dst, src.data(), keep);
    std::memset(dst + keep, 0, n - keep);
    // True means the text was cut. A source of exactly n bytes is not cut, yet leaves no room for
    // a terminator in those n bytes.
    return src.size() > n;
}

}  // namespace

bool BoundedCopy(char* dst, std::string_view src, std::size_t n) {
    src = UpToZero(src);
    // The code page is looked up only for a cut.
    return CopyKept(dst, src, n, CharSafePrefix(src, n));
}

bool BoundedCopy(char* dst, std::string_view src, std::size_t n, platform::CodePage cp) {
    src = UpToZero(src);
    return CopyKept(dst, src, n, CharSafePrefix(src, n, cp));
}

bool BoundedCopy(char* dst, const char* src, std::size_t n) {
    if (src == nullptr) src = "";
    // Looks one byte past the limit, which is enough to tell a full fit from a cut: for n = 4,
    // "four" gives length 4 and "hello" gives 5. That extra byte is also the one CharSafePrefix
    // inspects at the cut.
    const void* end = std::memchr(src, '\0', n + 1);
    const std::size_t len = end ? static_cast<const char*>(end) - src : n + 1;
    return BoundedCopy(dst, std::string_view(src, len), n);
}

std::size_t FieldLength(const char* field, std::size_t size) {
    const void* end = std::memchr(field, '\0', size);
    return end ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : size;
}

std::size_t FindCharMultiByte(std::string_view text, char c, std::size_t from,
                              platform::CodePage cp) {
    // Steps by whole characters, so c is compared with first bytes only. This holds only if from
    // is itself the start of a character.
    for (std::size_t i = from; i < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (text[i] == c) return i;
        i += platform::CharLength(cp, byte);
    }
    return std::string_view::npos;
}

std::size_t FindChar(std::string_view text, char c, std::size_t from) {
    return FindChar(text, c, from, platform::SystemCodePage());
}

std::string_view GetField(std::string_view text, char sep, std::size_t index) {
    return GetField(text, sep, index, platform::SystemCodePage());
}

std::string_view GetField(std::string_view text, char sep, std::size_t index,
                          platform::CodePage cp) {
    std::size_t p = 0;
    // Skips one separator per index. In "a;b;;c", index 2 is empty, 3 is "c", and 4 is empty too,
    // so a missing field looks like an empty one.
    for (std::size_t k = 0; k < index; ++k) {
        const std::size_t q = FindChar(text, sep, p, cp);
        if (q == std::string_view::npos) return {};
        p = q + 1;
    }
    const std::size_t q = FindChar(text, sep, p, cp);
    return q == std::string_view::npos ? text.substr(p) : text.substr(p, q - p);
}

char* DecimalEndingAt(int64_t number, char* end) {
    char* p = end;
    // Negating as unsigned also works for the lowest int64_t, which has no positive counterpart.
    uint64_t magnitude =
        number < 0 ? 0u - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
    // Digits come out last first, hence the backward writing; the body runs at least once, so 0
    // yields "0".
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0) *--p = '-';
    return p;
}

void AppendDecimal(std::string& out, int64_t number) {
    // The longest result is 20 bytes, 19 digits and a sign; no terminator is written.
    char digits[24];
    char* end = digits + sizeof digits;
    const char* start = DecimalEndingAt(number, end);
    out.append(start, static_cast<std::size_t>(end - start));
}

void FormatArg::AppendTo(std::string& out) const {
    if (isNumber_) {
        AppendDecimal(out, number_);
    } else {
        out.append(text_);
    }
}

void AppendFormat(std::string& out, std::string_view fmt, std::initializer_list<FormatArg> args) {
    const FormatArg* next = args.begin();
    // Literal runs are appended whole, up to each "%".
    std::size_t i = 0;
    while (i < fmt.size()) {
        const std::size_t percent = fmt.find('%', i);
        if (percent == std::string_view::npos) {
            out.append(fmt.substr(i));
            return;
        }
        out.append(fmt.substr(i, percent - i));
        i = percent;
        if (i + 1 < fmt.size()) {
            const char c = fmt[i + 1];
            // The argument's own type decides how it is written, so "%s" and "%d" are
            // interchangeable. A placeholder without an argument left adds nothing, and surplus
            // arguments are ignored.
            if (c == 's' || c == 'd') {
                if (next != args.end()) (next++)->AppendTo(out);
                i += 2;
                continue;
            }
            if (c == '%') {
                out.push_back('%');
                i += 2;
                continue;
            }
        }
        // A "%" at the end or before another character stands for itself: "%x" comes out
        // unchanged, its "x" as part of the next literal run.
        out.push_back('%');
        ++i;
    }
}

std::string Format(std::string_view fmt, std::initializer_list<FormatArg> args) {
    std::string out;
    AppendFormat(out, fmt, args);
    return out;
}

}  // namespace ruxel
