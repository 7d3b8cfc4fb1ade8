// Code pages by the names the C library and Windows give them: the same
// table on every system.
#include <cctype>
#include <string>

#include "platform/platform.h"

namespace ruxel::platform {

namespace {

// Upper case, without "-" and "_": "Shift_JIS" and "SHIFT-JIS" are one name.
std::string NormalizeCodeset(const char* name) {
    std::string out;
    for (const char* p = name; p && *p; ++p) {
        if (*p == '-' || *p == '_') continue;
        out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(*p))));
    }
    return out;
}

}  // namespace

CodePage CodePageOfCodeset(const char* codeset) {
    const std::string cs = NormalizeCodeset(codeset);
    if (cs == "UTF8" || cs == "CP65001") return CodePage::Utf8;
    if (cs == "SHIFTJIS" || cs == "SJIS" || cs == "CP932" || cs == "WINDOWS31J") {
        return CodePage::ShiftJis;
    }
    if (cs == "GBK" || cs == "CP936" || cs == "GB2312" || cs == "GB18030") return CodePage::Gbk;
    if (cs == "UHC" || cs == "CP949" || cs == "EUCKR") return CodePage::Uhc;
    if (cs == "BIG5" || cs == "CP950" || cs == "BIG5HKSCS") return CodePage::Big5;
    // The C/POSIX locale reports ASCII; it counts as UTF-8 so that no cut
    // ever leaves half a UTF-8 character.
    if (cs == "ANSIX3.41968" || cs == "ASCII" || cs == "USASCII" || cs.empty()) {
        return CodePage::Utf8;
    }
    return CodePage::SingleByte;
}

const char* CodesetNameOf(CodePage cp) {
    switch (cp) {
        case CodePage::Utf8:
            return "UTF-8";
        case CodePage::ShiftJis:
            return "CP932";
        case CodePage::Gbk:
            return "GBK";
        case CodePage::Uhc:
            return "CP949";
        case CodePage::Big5:
            return "BIG5";
        case CodePage::SingleByte:
            break;
    }
    return nullptr;
}

}  // namespace ruxel::platform
