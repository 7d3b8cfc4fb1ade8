// POSIX half of the operating-system layer: code page, directories, test
// hooks (memory blocks are in blocks_posix.cpp).
#include <langinfo.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

#ifndef RUXELAB_DEFAULT_WINDIR
#define RUXELAB_DEFAULT_WINDIR "/var/lib/ruxelab"
#endif

namespace ruxel::platform {

namespace {

// Upper-cases a codeset name and drops "-" and "_" so that "utf-8", "UTF8"
// and "Shift_JIS" compare simply.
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
    if (cs == "UTF8") return CodePage::Utf8;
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

CodePage SystemCodePage() {
    Hooks& hooks = TestHooks();
    if (hooks.hasCodePage) return hooks.codePage;
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr) codeset = "";
    if (std::strncmp(codeset, hooks.cachedCodeset, sizeof hooks.cachedCodeset) == 0 &&
        hooks.cachedCodeset[0] != '\0') {
        return hooks.cachedCodePage;
    }
    hooks.cachedCodePage = CodePageOfCodeset(codeset);
    if (std::strlen(codeset) < sizeof hooks.cachedCodeset) {
        std::strcpy(hooks.cachedCodeset, codeset);
    } else {
        hooks.cachedCodeset[0] = '\0';  // too long to cache: looked up each time
    }
    return hooks.cachedCodePage;
}

std::string WindowsDirectory() {
    const char* env = std::getenv("WINDIR");
    if (env != nullptr && env[0] != '\0') return env;
    return RUXELAB_DEFAULT_WINDIR;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

bool IsBareFileName(std::string_view path) { return path.find('/') == std::string_view::npos; }

int32_t LastOsError() { return errno; }

bool IsMissingError(int32_t error) { return error == ENOENT || error == ENOTDIR; }
bool IsLockedError(int32_t error) { return error == EWOULDBLOCK || error == EAGAIN; }
bool IsDirectoryError(int32_t error) { return error == EISDIR; }

extern const int32_t kNoMemoryError = ENOMEM;
extern const int32_t kInvalidArgumentError = EINVAL;
extern const int32_t kNameTooLongError = ENAMETOOLONG;
extern const int32_t kIoError = EIO;

void FailNthAllocation(uint64_t n) {
    Hooks& hooks = TestHooks();
    hooks.allocCount = 0;
    hooks.failAllocAt = n;
}

void OverrideCodePage(CodePage cp) {
    TestHooks().hasCodePage = true;
    TestHooks().codePage = cp;
}

void ClearCodePageOverride() { TestHooks().hasCodePage = false; }

}  // namespace ruxel::platform
