// What the speed-dial tests compare: the slots of a table that are not all
// zero, each with its info and the names of its members.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "speeddial/speed_dial_table.h"

namespace ruxel::test {

struct SlotView {
    uint32_t slot;
    uint32_t used;
    uint32_t kind;
    std::string group;
    uint32_t count;
    // Names of the first members; members past these must be all zero.
    std::vector<std::string> names;
};

inline bool AllZero(const void* p, std::size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) {
        if (b[i] != 0) return false;
    }
    return true;
}

// Every slot of the table matches its view, and the slots without a view
// are all zero.
inline void ExpectSlots(const SpeedDialTable& table, const std::vector<SlotView>& views) {
    for (uint32_t slot = 0; slot < SpeedDialTable::kSlotCount; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        const SlotView* view = nullptr;
        for (const SlotView& v : views) {
            if (v.slot == slot) view = &v;
        }
        const SpeedDialInfo& info = table.Info(slot);
        if (view == nullptr) {
            EXPECT_TRUE(AllZero(&info, sizeof info));
            EXPECT_EQ(table.MemberCount(slot), 0u);
            EXPECT_EQ(table.Members(slot), nullptr);
            continue;
        }
        EXPECT_EQ(info.Used, view->used);
        EXPECT_EQ(info.Kind, view->kind);
        EXPECT_EQ(std::string(info.GroupName), view->group);
        EXPECT_TRUE(AllZero(info.GroupName + view->group.size(),
                            sizeof info.GroupName - view->group.size()));
        ASSERT_EQ(table.MemberCount(slot), view->count);
        const AddrData* members = table.Members(slot);
        if (view->count == 0) {
            EXPECT_EQ(members, nullptr);
            continue;
        }
        ASSERT_NE(members, nullptr);
        for (uint32_t m = 0; m < view->count; ++m) {
            if (m < view->names.size()) {
                EXPECT_EQ(std::string(members[m].Name), view->names[m]) << "member " << m;
            } else {
                EXPECT_TRUE(AllZero(&members[m], sizeof members[m])) << "member " << m;
            }
        }
    }
}

inline uint64_t TotalMembers(const SpeedDialTable& table) {
    uint64_t n = 0;
    for (uint32_t slot = 0; slot < SpeedDialTable::kSlotCount; ++slot) n += table.MemberCount(slot);
    return n;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline std::string DataFile(const std::string& name) {
    return std::string(RUXELAB_TEST_DATA) + "/speeddial/" + name;
}

}  // namespace ruxel::test
