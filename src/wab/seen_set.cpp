/*
 * Recognises repeats by turning an address or group into a tagged byte key and looking it up in an
 * ordered map. Each public call builds its key on the stack and passes a view of it to the shared
 * Find, Insert or Erase, so only an insertion allocates.
 */
#include "wab/seen_set.h"

#include <cstring>
#include <new>

namespace ruxel {

SeenSet::KeyBuffer SeenSet::AddressKey(const AddrData& address) {
    KeyBuffer key;
    key.bytes[0] = kAddressTag;
    // Only the leading public part is compared, but as raw bytes: two addresses with equal text
    // still differ if the bytes after its terminator do.
    std::memcpy(key.bytes + 1, &address, RUXEL_ADDR_PUBLIC_SIZE);
    key.size = kAddressKeySize;
    return key;
}

SeenSet::KeyBuffer SeenSet::GroupKey(const GroupData& group) {
    KeyBuffer key;
    key.bytes[0] = kGroupTag;
    std::memcpy(key.bytes + 1, &group, sizeof(GroupData));
    key.size = kGroupKeySize;
    return key;
}

std::optional<uint32_t> SeenSet::Find(std::string_view key) const {
    const auto found = entries_.find(key);
    if (found == entries_.end()) return std::nullopt;
    return found->second;
}

int32_t SeenSet::Insert(std::string_view key, uint32_t index) {
    // Must be read before the emplace, since the failure code depends on the set having been
    // empty.
    const bool first = entries_.empty();
    try {
        // A key already present keeps its first position, and the call still returns RUXEL_OK.
        entries_.emplace(Key(key.data(), key.size()), index);
    } catch (const std::bad_alloc&) {
        return first ? RUXEL_E_NOT_FOUND : RUXEL_E_ALLOC_SEEN_SET;
    }
    return RUXEL_OK;
}

void SeenSet::Erase(std::string_view key) {
    const auto found = entries_.find(key);
    if (found != entries_.end()) entries_.erase(found);
}

std::optional<uint32_t> SeenSet::FindAddress(const AddrData& address) const {
    return Find(AddressKey(address).View());
}

std::optional<uint32_t> SeenSet::FindGroup(const GroupData& group) const {
    return Find(GroupKey(group).View());
}

int32_t SeenSet::InsertAddress(const AddrData& address, uint32_t index) {
    return Insert(AddressKey(address).View(), index);
}

int32_t SeenSet::InsertGroup(const GroupData& group, uint32_t index) {
    return Insert(GroupKey(group).View(), index);
}

void SeenSet::EraseAddress(const AddrData& address) { Erase(AddressKey(address).View()); }

void SeenSet::EraseGroup(const GroupData& group) { Erase(GroupKey(group).View()); }

}  // namespace ruxel
