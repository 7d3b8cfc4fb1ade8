#include "wab/list_graph.h"

#include <algorithm>
#include <cstring>

namespace ruxel {

uint32_t ListGraph::Find(std::string_view id) const {
    const auto found = ids_.find(id);
    return found == ids_.end() ? kNone : found->second;
}

uint32_t ListGraph::Add(std::string_view id) {
    const auto list = static_cast<uint32_t>(lists_.size());
    lists_.emplace_back();
    try {
        const auto added = ids_.emplace(Key(id.data(), id.size()), list).first;
        // The view points into the map's own key, whose node never moves, so it outlasts the
        // caller's id and the growth of lists_.
        lists_.back().id = std::string_view(added->first.data(), added->first.size());
    } catch (...) {
        lists_.pop_back();
        throw;
    }
    return list;
}

void ListGraph::AppendRow(const uint8_t* bytes, uint32_t size, bool present) {
    MemberRow row;
    row.offset = static_cast<uint32_t>(bytes_.size());
    row.present = present;
    if (present) {
        bytes_.insert(bytes_.end(), bytes, bytes + size);
        row.size = size;
    }
    rows_.push_back(row);
}

// Members 4, 7, 9 saved in an empty pool become 3, 3, 4, 7, 9 and give memo 0; the next memo is 5.
uint32_t ListGraph::SaveMemo(const GroupData& group) {
    const uint32_t used = std::min<uint32_t>(group.MemberCount, RUXEL_MAX_GROUP_MEMBERS);
    const auto memo = static_cast<uint32_t>(memos_.size());
    memos_.push_back(group.MemberCount);
    memos_.push_back(used);
    memos_.insert(memos_.end(), group.Members, group.Members + used);
    return memo;
}

GroupData ListGraph::Memo(uint32_t memo) const {
    GroupData group{};
    group.MemberCount = memos_[memo];
    const uint32_t used = memos_[memo + 1];
    std::copy_n(memos_.begin() + memo + 2, used, group.Members);
    return group;
}

uint32_t ListGraph::NewCycle() {
    cycles_.emplace_back();
    return static_cast<uint32_t>(cycles_.size() - 1);
}

void ListGraph::EnterPath(uint32_t cycle, uint32_t slot, uint32_t walk) {
    PathCount& p = cycles_[cycle].slots[slot];
    // A count left by another walk is stale and restarts at zero here, so nothing has to be
    // cleared between walks.
    if (p.walk != walk) p = PathCount{walk, 0};
    ++p.count;
}

void ListGraph::LeavePath(uint32_t cycle, uint32_t slot, uint32_t walk) {
    PathCount& p = cycles_[cycle].slots[slot];
    if (p.walk == walk && p.count > 0) --p.count;
}

bool ListGraph::OnPath(uint32_t cycle, uint32_t slot, uint32_t walk) const {
    // Also takes in kNone, the cycle of a list that no walk has closed.
    if (cycle >= cycles_.size()) return false;
    const PathCount& p = cycles_[cycle].slots[slot];
    return p.walk == walk && p.count > 0;
}

void ListGraph::ShareMemo(uint32_t cycle, uint32_t slot, uint32_t memo) {
    cycles_[cycle].shared[slot] = memo;
}

uint32_t ListGraph::SharedMemo(uint32_t cycle, uint32_t slot) const {
    return cycle < cycles_.size() ? cycles_[cycle].shared[slot] : kNone;
}

}  // namespace ruxel
