// POSIX half of the memory blocks: zero-filled, resizable, contiguous.
//
// Small blocks come from malloc. Large ones (a book of many addresses) are
// mappings of their own: aligned to 2 MiB and backed by huge pages where the
// system offers them, so that they fill with one page fault per 2 MiB;
// grown and moved by the system without copying (mremap); and zero-filled
// by the system, so that only memory the block has used before is cleared
// again. Both kinds carry a small header in front of the block.
//
// Arrays grow and shrink by one record at a time, so a block keeps some
// room: a large block that grows gets an eighth spare, and a block that
// shrinks by less than half keeps its memory.
#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace ruxel::platform {

namespace {

// In front of every block; 16 bytes, so that blocks stay 16-byte aligned.
struct Header {
    std::size_t mapped;   // bytes of the mapping, header included; 0: from malloc
    std::size_t touched;  // mappings: bytes that may be non-zero (at least the block's size)
};
constexpr std::size_t kHeader = sizeof(Header);
static_assert(kHeader == 16);

// Blocks of this size or more are mappings.
constexpr std::size_t kMapFromBytes = 4u << 20;
constexpr std::size_t kHugePage = 2u << 20;

Header* HeaderOf(void* block) {
    return reinterpret_cast<Header*>(static_cast<char*>(block) - kHeader);
}
void* BlockOf(Header* header) { return reinterpret_cast<char*>(header) + kHeader; }

// Counts an allocation attempt and tells whether the test hook fails it.
// Threads allocate at the same time: the attempt that reaches the armed
// number disarms the hook, and only it fails.
bool AllocationRefused() {
    Hooks& hooks = TestHooks();
    uint64_t at = hooks.failAllocAt.load(std::memory_order_relaxed);
    if (at == 0) return false;
    const uint64_t n = hooks.allocCount.fetch_add(1, std::memory_order_relaxed) + 1;
    return n == at && hooks.failAllocAt.compare_exchange_strong(at, 0);
}

// Bytes of a mapping for a block of `bytes`: whole huge pages. 0 when that
// does not fit a size_t.
std::size_t MappingFor(std::size_t bytes) {
    if (bytes > SIZE_MAX - kHeader - kHugePage) return 0;
    return (bytes + kHeader + kHugePage - 1) & ~(kHugePage - 1);
}

// A block of `bytes` (header included in the mapping) as a new mapping.
void* MapBlock(std::size_t bytes) {
    const std::size_t length = MappingFor(bytes);
    if (length == 0 || length > SIZE_MAX - kHugePage) return nullptr;
    // Map a huge page more than needed and trim it to 2 MiB alignment.
    void* raw = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto rawAt = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t start = (rawAt + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
    if (start > rawAt) ::munmap(raw, start - rawAt);
    const std::size_t tail = kHugePage - (start - rawAt);
    if (tail > 0) ::munmap(reinterpret_cast<void*>(start + length), tail);
    (void)::madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
    auto* header = reinterpret_cast<Header*>(start);
    header->mapped = length;
    header->touched = bytes;
    return BlockOf(header);
}

void* AllocBlock(std::size_t bytes) {
    if (bytes >= kMapFromBytes) return MapBlock(bytes);
    if (bytes > SIZE_MAX - kHeader) return nullptr;
    auto* header = static_cast<Header*>(std::calloc(1, bytes + kHeader));
    if (header == nullptr) return nullptr;
    header->mapped = 0;
    return BlockOf(header);
}

// Clears the bytes [from, to) of a block that grows.
void ClearGrowth(void* block, std::size_t from, std::size_t to) {
    if (to > from) std::memset(static_cast<char*>(block) + from, 0, to - from);
}

void* ResizeMalloced(void* block, std::size_t oldBytes, std::size_t newBytes) {
    Header* header = HeaderOf(block);
    if (newBytes >= kMapFromBytes) {
        // Large now: becomes a mapping (its new bytes are zero already).
        void* mapped = MapBlock(newBytes + newBytes / 8);
        if (mapped == nullptr) return nullptr;
        std::memcpy(mapped, block, oldBytes < newBytes ? oldBytes : newBytes);
        HeaderOf(mapped)->touched = newBytes;  // the caller may write all of it
        std::free(header);
        return mapped;
    }
    const std::size_t usable = ::malloc_usable_size(header) - kHeader;
    if (newBytes <= usable && newBytes >= usable / 2) {
        ClearGrowth(block, oldBytes, newBytes);
        return block;
    }
    auto* resized = static_cast<Header*>(std::realloc(header, newBytes + kHeader));
    if (resized == nullptr) return nullptr;
    void* moved = BlockOf(resized);
    ClearGrowth(moved, oldBytes, newBytes);
    return moved;
}

void* ResizeMapped(void* block, std::size_t oldBytes, std::size_t newBytes) {
    Header* header = HeaderOf(block);
    if (newBytes < kMapFromBytes / 4) {
        // Small again: back to malloc.
        void* small = AllocBlock(newBytes);
        if (small == nullptr) return nullptr;
        std::memcpy(small, block, oldBytes < newBytes ? oldBytes : newBytes);
        ::munmap(header, header->mapped);
        return small;
    }
    const std::size_t capacity = header->mapped - kHeader;
    if (newBytes > capacity || newBytes < capacity / 2) {
        const bool grows = newBytes > oldBytes;
        const std::size_t length =
            MappingFor(grows && newBytes <= SIZE_MAX / 2 ? newBytes + newBytes / 8 : newBytes);
        if (length == 0) return nullptr;
        void* moved = ::mremap(header, header->mapped, length, MREMAP_MAYMOVE);
        if (moved == MAP_FAILED) return nullptr;
        header = static_cast<Header*>(moved);
        header->mapped = length;
        if (header->touched > length - kHeader) header->touched = length - kHeader;
        block = BlockOf(header);
    }
    // Only bytes used before need clearing; the rest are still the
    // system's zeros.
    if (newBytes > oldBytes) {
        ClearGrowth(block, oldBytes, newBytes < header->touched ? newBytes : header->touched);
        if (newBytes > header->touched) header->touched = newBytes;
    }
    return block;
}

}  // namespace

void* BlockAlloc(std::size_t bytes) {
    if (bytes == 0 || AllocationRefused()) return nullptr;
    return AllocBlock(bytes);
}

void* BlockResize(void* block, std::size_t oldBytes, std::size_t newBytes) {
    if (block == nullptr) return BlockAlloc(newBytes);
    if (newBytes == 0 || AllocationRefused()) return nullptr;
    return HeaderOf(block)->mapped == 0 ? ResizeMalloced(block, oldBytes, newBytes)
                                        : ResizeMapped(block, oldBytes, newBytes);
}

void BlockFree(void* block) {
    if (block == nullptr) return;
    Header* header = HeaderOf(block);
    if (header->mapped == 0) {
        std::free(header);
    } else {
        ::munmap(header, header->mapped);
    }
}

}  // namespace ruxel::platform
