// Wide text to the system code page through iconv.
#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "platform/wide_text.h"

namespace ruxel::platform {

namespace {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr const char* kWideCodeset = "UTF-16BE";
#else
constexpr const char* kWideCodeset = "UTF-16LE";
#endif

bool IsHighSurrogate(uint16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Closes an iconv descriptor on every path.
class Converter {
 public:
    explicit Converter(const std::string& target) : cd_(iconv_open(target.c_str(), kWideCodeset)) {}
    ~Converter() {
        if (Valid()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return cd_; }

 private:
    iconv_t cd_;
};

// Without a usable converter: ASCII stays, every other character is "?".
std::string AsciiOnly(const std::vector<uint16_t>& units) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const uint16_t unit = units[i];
        if (IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) ++i;
        out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    }
    return out;
}

}  // namespace

std::string SystemCodesetName() {
    if (const char* name = CodesetNameOf(SystemCodePage())) return name;
    // A forced single-byte code page stands for the Western Windows one;
    // otherwise it is the locale's own codeset.
    if (TestHooks().hasCodePage) return "CP1252";
    return nl_langinfo(CODESET);
}

std::string WideToSystemText(const uint16_t* text, std::size_t maxBytes) {
    if (text == nullptr) return {};
    // Every unit gives at least half a byte ("?" for a surrogate pair the code
    // page lacks), so this many units give more than maxBytes bytes.
    const std::size_t unitLimit = 2 * (maxBytes + 1);
    std::vector<uint16_t> units;
    for (std::size_t i = 0; text[i] != 0; ++i) {
        // At the limit only the second half of a surrogate pair is taken.
        if (units.size() >= unitLimit &&
            (units.size() > unitLimit || !IsHighSurrogate(units.back()) ||
             !IsLowSurrogate(text[i]))) {
            break;
        }
        units.push_back(text[i]);
    }
    if (units.empty()) return {};

    Converter converter(SystemCodesetName());
    if (!converter.Valid()) return AsciiOnly(units);

    std::string out;
    char* in = reinterpret_cast<char*>(units.data());
    std::size_t inLeft = units.size() * sizeof(uint16_t);
    char chunk[256];
    while (inLeft > 0) {
        char* outPos = chunk;
        std::size_t outLeft = sizeof chunk;
        const std::size_t done = iconv(converter.Get(), &in, &inLeft, &outPos, &outLeft);
        out.append(chunk, static_cast<std::size_t>(outPos - chunk));
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        if (errno != EILSEQ && errno != EINVAL) break;
        // A character the code page lacks, or a lone surrogate: one "?" for
        // the character, then go on after it.
        uint16_t first = 0;
        std::memcpy(&first, in, sizeof first);
        std::size_t skip = sizeof(uint16_t);
        if (IsHighSurrogate(first) && inLeft >= 2 * sizeof(uint16_t)) {
            uint16_t second = 0;
            std::memcpy(&second, in + sizeof(uint16_t), sizeof second);
            if (IsLowSurrogate(second)) skip = 2 * sizeof(uint16_t);
        }
        out.push_back('?');
        in += skip;
        inLeft -= skip;
        iconv(converter.Get(), nullptr, nullptr, nullptr, nullptr);
    }
    char* outPos = chunk;
    std::size_t outLeft = sizeof chunk;
    iconv(converter.Get(), nullptr, nullptr, &outPos, &outLeft);
    out.append(chunk, static_cast<std::size_t>(outPos - chunk));
    return out;
}

}  // namespace ruxel::platform
