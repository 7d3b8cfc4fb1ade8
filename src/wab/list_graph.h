// The distribution lists one import has met: each list's member rows as read
// once from the provider, the expansions of it that can be used again, and
// the marks of the walks that expand lists without recursion.
//
// Lists are numbered in the order they are met. Every container takes its
// memory from the platform's blocks, so that it fails like the rest of the
// library (std::bad_alloc, caught where an entry is imported).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ruxelab.h"
#include "wab/block_allocator.h"

namespace ruxel {

template <typename T>
using BlockVector = std::vector<T, BlockAllocator<T>>;

// Which memo a view uses: the business fax view (and every view the picker
// treats like it), the home fax view, the mail view.
inline constexpr uint32_t kWalkSlots = 3;

class ListGraph {
 public:
    static constexpr uint32_t kNone = UINT32_MAX;

    // One member row of a list: the bytes of its entry identifier in the
    // byte pool, or none.
    struct MemberRow {
        uint32_t offset = 0;
        uint32_t size = 0;
        bool present = false;
    };

    // What a walk knows of a list it has entered (valid when `walk` is the
    // walk's number): its place in the walk's order, the lowest place it
    // reaches back to, and whether it is still on the walk's path and among
    // the lists whose cycle is not closed yet.
    struct Mark {
        uint32_t walk = 0;
        uint32_t index = 0;
        uint32_t low = 0;
        bool onPath = false;
        bool open = false;
    };

    enum class Read : uint8_t { NotYet, Done, Failed };

    struct List {
        std::string_view id;  // its entry identifier (kept by the graph)
        Read read = Read::NotYet;
        // The status of its reading: 0, or the code of the open, table or
        // row failure (a list with a row that could not be read gives
        // nothing, though the rows before it are imported).
        int32_t status = 0;
        uint32_t firstRow = 0;
        uint32_t rowCount = 0;
        // The set of lists that reach each other that it belongs to, once a
        // walk has closed it (kNone before).
        uint32_t cycle = kNone;
        // Per view: the memo of its expansion (kNone: none).
        uint32_t memo[kWalkSlots] = {kNone, kNone, kNone};
        Mark marks[kWalkSlots];
    };

    // The list with this identifier, or kNone.
    uint32_t Find(std::string_view id) const;
    // Adds a list not met before.
    uint32_t Add(std::string_view id);
    List& operator[](uint32_t list) { return lists_[list]; }
    const List& operator[](uint32_t list) const { return lists_[list]; }

    // Member rows: appended while a list is read, then kept.
    uint32_t RowCount() const { return static_cast<uint32_t>(rows_.size()); }
    void AppendRow(const uint8_t* bytes, uint32_t size, bool present);
    const MemberRow& Row(uint32_t i) const { return rows_[i]; }
    uint8_t* Bytes(const MemberRow& row) { return bytes_.data() + row.offset; }

    // Memos: a group's member count and its used slots.
    uint32_t SaveMemo(const GroupData& group);
    // The memo as a group (no name) to merge from.
    GroupData Memo(uint32_t memo) const;

    // Cycles and the walks that have members of them on their path.
    uint32_t NewCycle();
    void EnterPath(uint32_t cycle, uint32_t slot, uint32_t walk);
    void LeavePath(uint32_t cycle, uint32_t slot, uint32_t walk);
    bool OnPath(uint32_t cycle, uint32_t slot, uint32_t walk) const;
    // Per view: the expansion of the whole cycle (that of the first of its
    // lists a walk expanded), which every list of it reaches (kNone: none).
    void ShareMemo(uint32_t cycle, uint32_t slot, uint32_t memo);
    uint32_t SharedMemo(uint32_t cycle, uint32_t slot) const;

 private:
    using Key = std::basic_string<char, std::char_traits<char>, BlockAllocator<char>>;
    struct KeyLess {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return a < b; }
    };
    struct PathCount {
        uint32_t walk = 0;
        uint32_t count = 0;
    };
    struct CyclePaths {
        PathCount slots[kWalkSlots];
        uint32_t shared[kWalkSlots] = {kNone, kNone, kNone};
    };

    BlockVector<List> lists_;
    std::map<Key, uint32_t, KeyLess, BlockAllocator<std::pair<const Key, uint32_t>>> ids_;
    BlockVector<MemberRow> rows_;
    BlockVector<uint8_t> bytes_;
    BlockVector<uint32_t> memos_;  // per memo: count, used slots, the slots
    BlockVector<CyclePaths> cycles_;
};

}  // namespace ruxel
