// Wide text to the system code page through WideCharToMultiByte.
#include <windows.h>

#include <vector>

#include "platform/platform.h"
#include "platform/wide_text.h"
#include "platform/win32/code_page_win32.h"

namespace ruxel::platform {

namespace {

bool IsHighSurrogate(uint16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string SystemCodesetName() { return "CP" + std::to_string(CodePageNumber(SystemCodePage())); }

std::string WideToSystemText(const uint16_t* text, std::size_t maxBytes) {
    if (text == nullptr) return {};
    const CodePage cp = SystemCodePage();
    const UINT number = CodePageNumber(cp);
    const bool utf8 = number == CP_UTF8;
    // Every unit gives at least half a byte, so this many units give more
    // than maxBytes bytes.
    const std::size_t unitLimit = 2 * (maxBytes + 1);
    // What the system converts: a lone surrogate becomes "?" here (the
    // system would make it U+FFFD in UTF-8), and so does a surrogate pair
    // for a code page that cannot hold it (the system would give two).
    std::vector<wchar_t> units;
    for (std::size_t i = 0; text[i] != 0 && units.size() < unitLimit; ++i) {
        const uint16_t unit = text[i];
        if (IsHighSurrogate(unit) && IsLowSurrogate(text[i + 1])) {
            if (utf8) {
                units.push_back(static_cast<wchar_t>(unit));
                units.push_back(static_cast<wchar_t>(text[i + 1]));
            } else {
                units.push_back(L'?');
            }
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            units.push_back(L'?');
        } else {
            units.push_back(static_cast<wchar_t>(unit));
        }
    }
    if (units.empty()) return {};

    // No best fit: a character the code page lacks is "?", never a look-alike.
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int count = static_cast<int>(units.size());
    const int needed =
        WideCharToMultiByte(number, flags, units.data(), count, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) {
        std::string out;
        for (wchar_t unit : units) out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
        return out;
    }
    std::string out(static_cast<std::size_t>(needed), '\0');
    const int got = WideCharToMultiByte(number, flags, units.data(), count, out.data(), needed,
                                        nullptr, nullptr);
    out.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return out;
}

}  // namespace ruxel::platform
