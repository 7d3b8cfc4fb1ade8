// Global operator new and delete of the out-of-memory walk's program only
// (never of the library): every allocation made through new (std::string,
// std::vector and the like) consults the same test hook as the platform's
// memory blocks, so failing the n-th allocation covers both kinds.
#include <cstdlib>
#include <new>

#include "platform/platform.h"

namespace {

// Counts the allocation while the hook is armed and tells whether it is the
// one to fail (the same rule as the platform's blocks).
bool Refused() {
    ruxel::platform::Hooks& hooks = ruxel::platform::TestHooks();
    if (hooks.failAllocAt == 0) return false;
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
