// A growable text of display labels, each followed by one line feed, kept in
// a zero-filled platform block so that a list that cannot grow is reported
// (Append returns false) instead of throwing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ruxel {

class LabelList {
 public:
    LabelList() = default;
    LabelList(const LabelList&) = delete;
    LabelList& operator=(const LabelList&) = delete;
    ~LabelList();

    // Appends label and "\n". Returns false, leaving the list as it was, when
    // the block cannot grow or the list would reach 4 GiB (its size must fit
    // the 32-bit sizes of a check summary).
    bool Append(std::string_view label);
    // Empties the list and releases its block.
    void Clear();
    std::string_view Text() const { return std::string_view(data_, size_); }
    std::size_t Size() const { return size_; }

 private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace ruxel
