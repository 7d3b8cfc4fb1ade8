// A standard allocator that takes its memory from the platform's zero-filled
// blocks, so that its allocations fail like every other block of the library
// (and can be made to fail by the allocation test hook).
#pragma once

#include <cstddef>
#include <new>

#include "platform/platform.h"

namespace ruxel {

template <typename T>
class BlockAllocator {
 public:
    using value_type = T;

    BlockAllocator() noexcept = default;
    template <typename U>
    BlockAllocator(const BlockAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        void* block = platform::BlockAlloc(n * sizeof(T));
        if (block == nullptr) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* p, std::size_t) noexcept { platform::BlockFree(p); }

    template <typename U>
    bool operator==(const BlockAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace ruxel
