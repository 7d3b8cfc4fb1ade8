// Memory blocks across their two kinds (small ones from the heap, large ones
// mappings of their own) and the room they keep: every resize keeps the
// contents, and every byte gained reads as zero, also where the block held
// other bytes before it shrank.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "platform/platform.h"

namespace {

using ruxel::platform::BlockAlloc;
using ruxel::platform::BlockFree;
using ruxel::platform::BlockResize;

// A block and a copy of what it must hold.
class ShadowedBlock {
 public:
    ~ShadowedBlock() { BlockFree(block_); }

    void Resize(std::size_t bytes) {
        void* resized =
            block_ == nullptr ? BlockAlloc(bytes) : BlockResize(block_, shadow_.size(), bytes);
        ASSERT_NE(resized, nullptr) << bytes;
        block_ = resized;
        shadow_.resize(bytes, 0);
    }
    void Set(std::size_t at, unsigned char value) {
        static_cast<unsigned char*>(block_)[at] = value;
        shadow_[at] = value;
    }
    // Writes a byte at both ends and in the middle, as records would.
    void Scribble(unsigned char value) {
        for (const std::size_t at : {std::size_t{0}, shadow_.size() / 2, shadow_.size() - 1}) {
            Set(at, value);
        }
    }
    void ExpectHeld() const {
        ASSERT_EQ(std::memcmp(block_, shadow_.data(), shadow_.size()), 0) << shadow_.size();
    }

 private:
    void* block_ = nullptr;
    std::vector<unsigned char> shadow_;
};

TEST(Blocks, GrowingAndShrinkingAcrossBothKindsKeepsContentsAndZeroFills) {
    // Sizes chosen to cross from the heap to a mapping and back, to shrink
    // inside the kept room and grow into bytes used before, and to move.
    const std::size_t kSizes[] = {
        1020, 4u << 20, 3u << 20, (4u << 20) + 1020, 12u << 20, 5u << 20, (12u << 20) + 7,
        100,  2040,     9u << 20, 9u << 20,          64,        6u << 20, 1};
    ShadowedBlock block;
    unsigned char value = 1;
    for (const std::size_t bytes : kSizes) {
        block.Resize(bytes);
        block.ExpectHeld();
        block.Scribble(value++);
    }
}

TEST(Blocks, OneRecordAtATimeKeepsEveryRecord) {
    // The way the book's arrays change: by one 1020-byte record, up past the
    // size where blocks become mappings and back down.
    ShadowedBlock block;
    std::mt19937 rng(3);
    std::size_t records = 0;
    for (int step = 0; step < 6000; ++step) {
        records = (step < 4500 || records == 1) ? records + 1 : records - 1;
        block.Resize(records * 1020);
        block.Set(records * 1020 - 1, static_cast<unsigned char>(1 + rng() % 255));
        if (step % 500 == 0) block.ExpectHeld();
    }
    block.ExpectHeld();
}

}  // namespace
