// The buffers the provider hands to the library: each value array, row set
// or identifier is one block holding all its parts, so that FreeBuffer gives
// it back whole. The pool knows every live block and refuses others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "ruxelab_provider.h"

namespace vcarddir {

// One property value to hand out.
struct OutValue {
    enum class Kind { kWide, kText, kBinary, kLong, kError };
    uint32_t tag = 0;  // its type is set from the kind
    Kind kind = Kind::kError;
    std::u16string wide;
    std::string bytes;  // kBinary, and kText (8-bit text without a zero byte)
    int32_t number = 0;
};

class BufferPool {
 public:
    BufferPool() = default;
    ~BufferPool();
    BufferPool(const BufferPool&) = delete;
    BufferPool& operator=(const BufferPool&) = delete;

    // A zero-filled block, or nullptr.
    void* Allocate(std::size_t bytes);
    // False when the block is not a live one of this pool.
    bool Free(void* block);
    std::size_t live() const { return live_.size(); }

    // The values packed into one block; nullptr when it cannot be had.
    RuxelPropValue* PackValues(const std::vector<OutValue>& values);
    // A row set of the rows, each row's values a block of its own.
    RuxelRowSet* PackRows(const std::vector<std::vector<OutValue>>& rows);
    // Gives back a row set made by PackRows (or one of the same layout).
    void FreeRows(RuxelRowSet* rows);

 private:
    std::unordered_set<void*> live_;
};

}  // namespace vcarddir
