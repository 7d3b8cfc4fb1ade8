// The entries one import or pick has stored, for recognising repeats: an
// ordered set keyed by the bytes of an address's public part or of a whole
// group record, each key remembering the position it got in the book.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "ruxelab.h"
#include "wab/block_allocator.h"

namespace ruxel {

class SeenSet {
 public:
    SeenSet() = default;
    SeenSet(const SeenSet&) = delete;
    SeenSet& operator=(const SeenSet&) = delete;
    ~SeenSet() = default;

    // The address index stored for a view with the same public part.
    std::optional<uint32_t> FindAddress(const AddrData& address) const;
    // The group index stored for an identical group record.
    std::optional<uint32_t> FindGroup(const GroupData& group) const;

    // Remember a key with its position: 0; -2 when the set was empty (its
    // first entry cannot be had), -21110 when a later entry cannot be had.
    int32_t InsertAddress(const AddrData& address, uint32_t index);
    int32_t InsertGroup(const GroupData& group, uint32_t index);
    // Forget a key (its entry could not be stored in the book after all).
    void EraseAddress(const AddrData& address);
    void EraseGroup(const GroupData& group);

    // Frees every entry.
    void Clear() noexcept { entries_.clear(); }
    std::size_t Size() const { return entries_.size(); }

 private:
    using Key = std::basic_string<char, std::char_traits<char>, BlockAllocator<char>>;

    // Keys compare byte by byte as unsigned bytes (char_traits<char> does);
    // lookups use views so that they allocate nothing.
    struct KeyLess {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return a < b; }
    };

    // The first byte tells address keys from group keys, so that the two
    // never match.
    static constexpr char kAddressTag = 'A';
    static constexpr char kGroupTag = 'G';
    static constexpr std::size_t kAddressKeySize = 1 + RUXEL_ADDR_PUBLIC_SIZE;
    static constexpr std::size_t kGroupKeySize = 1 + sizeof(GroupData);

    struct KeyBuffer {
        char bytes[kAddressKeySize > kGroupKeySize ? kAddressKeySize : kGroupKeySize];
        std::size_t size;
        std::string_view View() const { return std::string_view(bytes, size); }
    };
    static KeyBuffer AddressKey(const AddrData& address);
    static KeyBuffer GroupKey(const GroupData& group);

    std::optional<uint32_t> Find(std::string_view key) const;
    int32_t Insert(std::string_view key, uint32_t index);
    void Erase(std::string_view key);

    std::map<Key, uint32_t, KeyLess, BlockAllocator<std::pair<const Key, uint32_t>>> entries_;
};

}  // namespace ruxel
