// Global operator new and delete of the out-of-memory walk's program only
// (never of the library): every allocation made through new (std::string,
// std::vector and the like) consults the same test hook as the platform's
// memory blocks, so failing the n-th allocation covers both kinds.
//
// The test provider library that the external address-book walks load is
// test code, not the library: its allocations are never counted or failed
// (they are recognised by the provider library's frames on the stack).
#ifndef _WIN32
#include <dlfcn.h>
#include <execinfo.h>
#endif

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/platform.h"

#ifndef RUXELAB_OOM_PROVIDER_NAME
#define RUXELAB_OOM_PROVIDER_NAME "libruxtestwab.so"
#endif

namespace {

#ifdef _WIN32
// On Windows the provider library has a C++ runtime of its own, linked into
// it: its allocations never come here.
bool ForTheProvider() { return false; }
#else
// backtrace loads its unwinder at the first call; that happens here, before
// any walk, and not inside an allocation.
[[maybe_unused]] const int g_unwinderReady = [] {
    void* frames[2];
    return backtrace(frames, 2);
}();

bool EndsWith(const char* text, const char* suffix) {
    const std::size_t a = std::strlen(text), b = std::strlen(suffix);
    return a >= b && std::strcmp(text + a - b, suffix) == 0;
}

// True when the allocation is made on behalf of the test provider.
bool ForTheProvider() {
    void* frames[48];
    const int n = backtrace(frames, 48);
    for (int i = 1; i < n; ++i) {
        Dl_info info;
        if (dladdr(frames[i], &info) != 0 && info.dli_fname != nullptr &&
            EndsWith(info.dli_fname, RUXELAB_OOM_PROVIDER_NAME)) {
            return true;
        }
    }
    return false;
}
#endif

// Counts the allocation while the hook is armed and tells whether it is the
// one to fail (the same rule as the platform's blocks).
bool Refused() {
    ruxel::platform::Hooks& hooks = ruxel::platform::TestHooks();
    if (hooks.failAllocAt == 0) return false;
    if (ForTheProvider()) return false;
    ++hooks.allocCount;
    if (hooks.allocCount != hooks.failAllocAt) return false;
    hooks.failAllocAt = 0;
    return true;
}

void* Allocate(std::size_t bytes) {
    if (Refused()) return nullptr;
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void* AllocateOrThrow(std::size_t bytes) {
    void* p = Allocate(bytes);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(std::size_t bytes) { return AllocateOrThrow(bytes); }
void* operator new[](std::size_t bytes) { return AllocateOrThrow(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return Allocate(bytes); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return Allocate(bytes); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
