// A contiguous, zero-filled block of fixed-size records whose entry count is
// set explicitly. The block exists only while the count is above 0. A resize
// that fails leaves the array exactly as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "platform/platform.h"

namespace ruxel {

template <typename T>
class RecordArray {
    static_assert(std::is_trivially_copyable_v<T>, "records are plain data");

 public:
    RecordArray() = default;
    RecordArray(const RecordArray&) = delete;
    RecordArray& operator=(const RecordArray&) = delete;
    ~RecordArray() { Free(); }

    // Sets the entry count, keeping the first entries; new entries are zero.
    // Count 0 frees the block. Growing returns false (array unchanged) when
    // the memory cannot be had, also when the byte size would overflow.
    // Shrinking always succeeds: when the allocator refuses the smaller block
    // the larger one is kept, so that no delete is left half done.
    bool Resize(std::size_t count) {
        if (count == 0) {
            Free();
            return true;
        }
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) return false;
        void* block = platform::BlockResize(data_, size_ * sizeof(T), count * sizeof(T));
        if (block == nullptr) {
            if (count > size_) return false;
            // Keep the bigger block; entries past the new count are zeroed so
            // that a later growth starts from zero-filled space.
            std::memset(static_cast<void*>(data_ + count), 0, (size_ - count) * sizeof(T));
            size_ = count;
            return true;
        }
        data_ = static_cast<T*>(block);
        size_ = count;
        return true;
    }

    void Free() {
        platform::BlockFree(data_);
        data_ = nullptr;
        size_ = 0;
    }

    // Zero-fills every entry.
    void Clear() {
        if (data_ != nullptr) std::memset(static_cast<void*>(data_), 0, size_ * sizeof(T));
    }

    // Removes entry i by moving the later entries down; the count of the
    // block is not changed (the caller shrinks it).
    void MoveDown(std::size_t i, std::size_t used) {
        if (i + 1 < used) {
            std::memmove(static_cast<void*>(data_ + i), data_ + i + 1, (used - i - 1) * sizeof(T));
        }
    }

    bool HasBlock() const { return data_ != nullptr; }
    std::size_t Size() const { return size_; }
    T* Data() { return data_; }
    const T* Data() const { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

 private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace ruxel
