/*
 * Appends labels to one block that grows by doubling, so that many short labels need few resizes;
 * Clear returns the list to its unallocated state.
 */
#include "check/label_list.h"

#include <cstring>

#include "platform/platform.h"

namespace ruxel {

namespace {
// Largest list whose byte length plus 1 still fits an unsigned 32-bit size.
constexpr std::size_t kMaxListBytes = 0xFFFFFFFEu;
constexpr std::size_t kFirstCapacity = 256;
}  // namespace

LabelList::~LabelList() { Clear(); }

bool LabelList::Append(std::string_view label) {
    // size_ never exceeds kMaxListBytes, so the subtraction cannot wrap; ">=" reserves the byte
    // for the line feed.
    if (label.size() >= kMaxListBytes - size_) return false;
    const std::size_t needed = size_ + label.size() + 1;
    if (needed > capacity_) {
        std::size_t grown = capacity_ == 0 ? kFirstCapacity : capacity_;
        while (grown < needed) grown = grown > kMaxListBytes / 2 ? kMaxListBytes : grown * 2;
        void* block = platform::BlockResize(data_, capacity_, grown);
        if (block == nullptr) return false;
        // The members change only after the resize succeeded, which keeps a failed Append without
        // effect on them.
        data_ = static_cast<char*>(block);
        capacity_ = grown;
    }
    if (!label.empty()) std::memcpy(data_ + size_, label.data(), label.size());
    data_[size_ + label.size()] = '\n';
    size_ = needed;
    return true;
}

void LabelList::Clear() {
    platform::BlockFree(data_);
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}

}  // namespace ruxel
