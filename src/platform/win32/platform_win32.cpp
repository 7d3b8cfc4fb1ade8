// Windows half of the operating-system layer: code page, directories, error
// codes and test hooks (memory blocks are in blocks_win32.cpp).
#include <windows.h>

#include <cctype>
#include <cstring>

#include "platform/platform.h"
#include "platform/win32/code_page_win32.h"

namespace ruxel::platform {

namespace {

// Not in every SDK's headers: "An operation is not supported on a
// directory". The file layer reports it for a directory where a file was
// expected, so that it can be told from a refusal of access.
constexpr DWORD kErrorDirectoryNotSupported = 336;

CodePage CodePageOfNumber(UINT number) {
    switch (number) {
        case CP_UTF8:
            return CodePage::Utf8;
        case 932:
            return CodePage::ShiftJis;
        case 936:
            return CodePage::Gbk;
        case 949:
            return CodePage::Uhc;
        case 950:
            return CodePage::Big5;
        default:
            return CodePage::SingleByte;
    }
}

// Both "\\" and "/" separate the parts of a path.
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

CodePage SystemCodePage() {
    const Hooks& hooks = TestHooks();
    if (hooks.hasCodePage) return hooks.codePage;
    return CodePageOfNumber(GetACP());
}

unsigned CodePageNumber(CodePage cp) {
    switch (cp) {
        case CodePage::Utf8:
            return CP_UTF8;
        case CodePage::ShiftJis:
            return 932;
        case CodePage::Gbk:
            return 936;
        case CodePage::Uhc:
            return 949;
        case CodePage::Big5:
            return 950;
        case CodePage::SingleByte:
            break;
    }
    // A forced single-byte code page stands for the Western one; otherwise
    // it is the system's own.
    return TestHooks().hasCodePage ? 1252 : GetACP();
}

bool IsDbcsLeadByte(CodePage cp, unsigned char lead) {
    return IsDBCSLeadByteEx(CodePageNumber(cp), lead) != 0;
}

std::string WindowsDirectory() {
    const Hooks& hooks = TestHooks();
    if (hooks.windowsDirectory[0] != '\0') return hooks.windowsDirectory;
    char buffer[MAX_PATH] = {};
    const UINT n = GetWindowsDirectoryA(buffer, sizeof buffer);
    if (n == 0 || n >= sizeof buffer) return {};
    return std::string(buffer, n);
}

// Windows has a Windows directory of its own: no machine-wide directory is
// configured at build time, no per-user one is needed, and the system's
// directory is never created by the library.
std::string MachineDirectory() { return {}; }
std::string UserDataDirectory() { return {}; }
int32_t PrepareDirectoryFor(const std::string&) { return 0; }

void OverrideWindowsDirectory(const std::string& dir) {
    char* stored = TestHooks().windowsDirectory;
    stored[0] = '\0';
    if (dir.size() < sizeof TestHooks().windowsDirectory) std::strcpy(stored, dir.c_str());
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    // No directory known: no path, rather than a name relative to the
    // current directory.
    if (dir.empty()) return {};
    // The last character, walked by characters: a trail byte of a
    // double-byte character may have the value of "\".
    const CodePage cp = SystemCodePage();
    std::size_t last = 0;
    for (std::size_t i = 0; i < dir.size();) {
        last = i;
        i += CharLength(cp, static_cast<unsigned char>(dir[i]));
    }
    if (IsSeparator(dir[last]) && last + 1 == dir.size()) return dir + name;
    return dir + "\\" + name;
}

bool IsBareFileName(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        return false;
    }
    const CodePage cp = SystemCodePage();
    for (std::size_t i = 0; i < path.size();) {
        const std::size_t n = CharLength(cp, static_cast<unsigned char>(path[i]));
        if (n == 1 && IsSeparator(path[i])) return false;
        i += n;
    }
    return true;
}

int32_t LastOsError() { return static_cast<int32_t>(GetLastError()); }

void ClearOsError() { ::SetLastError(0); }

bool IsMissingError(int32_t error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}
bool IsLockedError(int32_t error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}
bool IsDirectoryError(int32_t error) {
    return error == static_cast<int32_t>(kErrorDirectoryNotSupported);
}

extern const int32_t kNoMemoryError = ERROR_NOT_ENOUGH_MEMORY;
extern const int32_t kInvalidArgumentError = ERROR_INVALID_PARAMETER;
extern const int32_t kNameTooLongError = ERROR_FILENAME_EXCED_RANGE;
extern const int32_t kIoError = ERROR_WRITE_FAULT;
extern const int32_t kNotOpenError = ERROR_INVALID_HANDLE;

void YieldThread() { (void)SwitchToThread(); }

void SleepMicros(uint32_t micros) { Sleep((micros + 999) / 1000); }

}  // namespace ruxel::platform
