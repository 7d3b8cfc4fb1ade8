/*
 * Walks text one character at a time and converts UTF-8 into the process's code page. ForEach is
 * the core: it decodes UTF-8 directly and hands other code pages to iconv, trying the bytes of one
 * character at a time. FromUtf8 runs it twice, first over the UTF-8 input to convert, then over
 * the result to find where it may be cut. A decoder keeps only its code page and codeset name;
 * iconv descriptors are opened and closed within each call.
 */
#include "text_decoder.h"

#include <iconv.h>
#include <langinfo.h>

#include <cstring>

#include "utf8_char.h"

namespace ruxcli {

namespace {

using ruxel::platform::CodePage;

// An iconv descriptor to UTF-32, closed on every path.
class ToUtf32 {
 public:
    // Naming the byte order keeps iconv from writing a byte order mark, so one character is
    // exactly four output bytes.
    explicit ToUtf32(const std::string& from) : cd_(iconv_open("UTF-32LE", from.c_str())) {}
    ~ToUtf32() {
        if (Valid()) iconv_close(cd_);
    }
    ToUtf32(const ToUtf32&) = delete;
    ToUtf32& operator=(const ToUtf32&) = delete;
    bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Whether bytes are exactly one character, and which.
    bool One(std::string_view bytes, char32_t& code) {
        // Returns the descriptor to its initial state, so an earlier failed attempt cannot affect
        // this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string in(bytes);
        char* inPos = in.data();
        size_t inLeft = in.size();
        // Room for two code points: bytes that hold two characters convert, give 8 bytes and are
        // refused by the test for 4.
        unsigned char out[8];
        char* outPos = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof out;
        if (iconv(cd_, &inPos, &inLeft, &outPos, &outLeft) == static_cast<size_t>(-1) ||
            inLeft != 0 || sizeof out - outLeft != 4) {
            return false;
        }
        code = static_cast<char32_t>(out[0]) | static_cast<char32_t>(out[1]) << 8 |
               static_cast<char32_t>(out[2]) << 16 | static_cast<char32_t>(out[3]) << 24;
        return true;
    }

 private:
    iconv_t cd_;
};

// Tries the code page's fixed name, then the locale's codeset if iconv can open it, and last
// CP1252.
std::string CodesetOf(CodePage codePage) {
    if (const char* name = ruxel::platform::CodesetNameOf(codePage)) return name;
    const char* codeset = nl_langinfo(CODESET);
    const std::string name = codeset != nullptr ? codeset : "";
    if (!name.empty() && ToUtf32(name).Valid()) return name;
    return "CP1252";
}

}  // namespace

// Reads the locale as it stands at the call, so setlocale has to come first; a later change does
// not reach this decoder.
TextDecoder TextDecoder::ForProcess() {
    const char* codeset = nl_langinfo(CODESET);
    const CodePage codePage = ruxel::platform::CodePageOfCodeset(codeset != nullptr ? codeset : "");
    return TextDecoder(codePage, CodesetOf(codePage));
}

TextDecoder TextDecoder::Utf8() { return TextDecoder(CodePage::Utf8, "UTF-8"); }

void TextDecoder::ForEach(std::string_view text,
                          const std::function<void(const DecodedChar&)>& each) const {
    if (codePage_ == CodePage::Utf8) {
        while (!text.empty()) {
            char32_t code = 0;
            const size_t length = ruxel::text::Utf8Char(text, code);
            // A length of 0 means no character starts here. One byte is then passed on as invalid,
            // which also keeps the loop moving.
            each({text.substr(0, length == 0 ? 1 : length), code, length != 0});
            text.remove_prefix(length == 0 ? 1 : length);
        }
        return;
    }
    ToUtf32 converter(codeset_);
    while (!text.empty()) {
        const auto lead = static_cast<unsigned char>(text[0]);
        // Clipped to what is left, so a multi-byte character cut off at the end of the text is not
        // read past it.
        size_t length = std::min(ruxel::platform::CharLength(codePage_, lead), text.size());
        char32_t code = lead;
        bool valid = lead < 0x80;
        if (!valid && converter.Valid()) {
            valid = converter.One(text.substr(0, length), code);
            // The lead byte gets a second try alone, and the byte after it is then decoded afresh
            // in the next round.
            if (!valid && length > 1) {
                length = 1;
                valid = converter.One(text.substr(0, 1), code);
            }
        } else if (!valid) {
            // No converter at all: Latin-1, where every byte is a character.
            length = 1;
            valid = true;
        }
        if (!valid) length = 1;
        each({text.substr(0, length), code, valid});
        text.remove_prefix(length);
    }
}

std::string TextDecoder::FromUtf8(std::string_view utf8, size_t maxBytes) const {
    std::string converted;
    if (codePage_ == CodePage::Utf8) {
        converted = utf8;
    } else {
        const iconv_t cd = iconv_open(codeset_.c_str(), "UTF-8");
        Utf8().ForEach(utf8, [&](const DecodedChar& c) {
            std::string in(c.bytes);
            char out[16];
            char* inPos = in.data();
            size_t inLeft = in.size();
            char* outPos = out;
            size_t outLeft = sizeof out;
            if (cd != reinterpret_cast<iconv_t>(-1) && c.valid &&
                iconv(cd, &inPos, &inLeft, &outPos, &outLeft) != static_cast<size_t>(-1)) {
                converted.append(out, sizeof out - outLeft);
            } else {
                // Reached when iconv could not be opened, the input byte was invalid or the code
                // page lacks the character. ASCII is kept as it is, the rest becomes "?".
                converted.push_back(c.valid && c.code < 0x80 ? static_cast<char>(c.code) : '?');
            }
        });
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
    if (converted.size() <= maxBytes) return converted;
    std::string cut;
    bool full = false;
    ForEach(converted, [&](const DecodedChar& c) {
        // Once one character does not fit, full also stops shorter ones after it. In UTF-8 with
        // maxBytes 4, "abcéd" gives "abc": é would make 5 bytes, and d is dropped although it
        // would fit.
        if (full || cut.size() + c.bytes.size() > maxBytes) {
            full = true;
            return;
        }
        cut += c.bytes;
    });
    return cut;
}

}  // namespace ruxcli
