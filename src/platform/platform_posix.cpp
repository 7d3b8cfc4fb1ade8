// POSIX half of the operating-system layer: memory, code page, directories.
#include <langinfo.h>
#include <sys/mman.h>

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

// Counts an allocation attempt and tells whether the test hook fails it.
bool AllocationRefused() {
    Hooks& hooks = TestHooks();
    if (hooks.failAllocAt == 0) return false;
    ++hooks.allocCount;
    if (hooks.allocCount == hooks.failAllocAt) {
        hooks.failAllocAt = 0;
        return true;
    }
    return false;
}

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

// Blocks from this size on are backed by huge pages where the system
// offers them for the asking: a book of many addresses is then filled with
// one page fault per 2 MiB instead of one per 4 KiB.
constexpr std::size_t kHugeBlockBytes = 8u << 20;

void AskForHugePages(void* block, std::size_t bytes) {
    if (bytes < kHugeBlockBytes) return;
    const std::size_t page = 4096;
    const auto start = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(page - 1);
    if (end > start) (void)::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace

void* BlockAlloc(std::size_t bytes) {
    if (bytes == 0 || AllocationRefused()) return nullptr;
    void* block = std::calloc(1, bytes);
    if (block != nullptr) AskForHugePages(block, bytes);
    return block;
}

void* BlockResize(void* block, std::size_t oldBytes, std::size_t newBytes) {
    if (block == nullptr) return BlockAlloc(newBytes);
    if (newBytes == 0 || AllocationRefused()) return nullptr;
    void* grown = std::realloc(block, newBytes);
    if (grown == nullptr) return nullptr;
    if (newBytes > oldBytes) {
        std::memset(static_cast<char*>(grown) + oldBytes, 0, newBytes - oldBytes);
    }
    return grown;
}

void BlockFree(void* block) { std::free(block); }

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

int32_t LastOsError() { return errno; }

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
