// Windows half of the memory blocks: zero-filled, resizable, contiguous
// blocks of the process heap.
#include <windows.h>

#include "platform/platform.h"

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

}  // namespace

void* BlockAlloc(std::size_t bytes) {
    if (bytes == 0 || AllocationRefused()) return nullptr;
    return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes);
}

void* BlockResize(void* block, std::size_t /*oldBytes*/, std::size_t newBytes) {
    if (block == nullptr) return BlockAlloc(newBytes);
    if (newBytes == 0 || AllocationRefused()) return nullptr;
    // HEAP_ZERO_MEMORY: the bytes past the block's present size come zero.
    // A failure leaves the old block as it was.
    return HeapReAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, block, newBytes);
}

void BlockFree(void* block) {
    if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
}

}  // namespace ruxel::platform
