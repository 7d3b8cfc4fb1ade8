// Reconcile removes empty groups in one pass with the result of removing them
// one by one, and a load of many empty groups takes time in proportion to
// the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "book/addr_book.h"
#include "platform/platform.h"
#include "ruxelab.h"
#include "support/book_fixture.h"
#include "support/test_platform.h"

namespace {

using ruxel::test::BookHandle;

// What a book's groups and select-dial list hold, for comparing.
struct Lists {
    uint32_t addrCount = 0;
    std::vector<GroupData> groups;
    std::vector<SelectDialData> selectDial;
};

bool SameGroup(const GroupData& a, const GroupData& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

::testing::AssertionResult SameLists(const Lists& want, const Lists& got) {
    if (want.groups.size() != got.groups.size()) {
        return ::testing::AssertionFailure()
               << want.groups.size() << " groups wanted, " << got.groups.size() << " got";
    }
    for (std::size_t g = 0; g < want.groups.size(); ++g) {
        if (!SameGroup(want.groups[g], got.groups[g])) {
            return ::testing::AssertionFailure() << "group " << g << " differs";
        }
    }
    if (want.selectDial != got.selectDial) {
        return ::testing::AssertionFailure() << "select-dial lists differ";
    }
    return ::testing::AssertionSuccess();
}

Lists ListsOf(const AddrBook& book) {
    Lists out;
    out.addrCount = book.AddrCount;
    out.groups.assign(book.Groups.Data(), book.Groups.Data() + book.GroupCount);
    out.selectDial.assign(book.SelectDial.Data(), book.SelectDial.Data() + book.SelectDialCount);
    return out;
}

// The removal of references and empty groups as it was done before: every
// empty group removed on its own, each removal renumbering the select-dial
// list and moving the later groups down.
void ReconcileOneByOne(Lists& b) {
    const auto dropEntries = [&](uint32_t kind, uint32_t index) {
        std::vector<SelectDialData> kept;
        for (SelectDialData e : b.selectDial) {
            if (e.Kind == kind && e.Index == index) continue;
            if (e.Kind == kind && e.Index > index) --e.Index;
            kept.push_back(e);
        }
        b.selectDial = kept;
    };
    std::vector<SelectDialData> named;
    for (const SelectDialData& e : b.selectDial) {
        if ((e.Kind == RUXEL_KIND_ADDRESS && e.Index >= b.addrCount) ||
            (e.Kind == RUXEL_KIND_GROUP && e.Index >= b.groups.size())) {
            continue;
        }
        named.push_back(e);
    }
    b.selectDial = named;
    for (GroupData& group : b.groups) {
        for (uint32_t s = 0; s < std::min<uint32_t>(group.MemberCount, RUXEL_MAX_GROUP_MEMBERS);) {
            if (group.Members[s] < b.addrCount) {
                ++s;
                continue;
            }
            const uint32_t used = std::min<uint32_t>(group.MemberCount, RUXEL_MAX_GROUP_MEMBERS);
            std::memmove(&group.Members[s], &group.Members[s + 1],
                         (used - s - 1) * sizeof(uint32_t));
            group.Members[used - 1] = 0;
            // A count past the slots keeps only the slots that are left.
            group.MemberCount = group.MemberCount > used ? used - 1 : group.MemberCount - 1;
        }
    }
    for (uint32_t g = 0; g < b.groups.size();) {
        if (b.groups[g].MemberCount != 0) {
            ++g;
            continue;
        }
        dropEntries(RUXEL_KIND_GROUP, g);
        b.groups.erase(b.groups.begin() + g);
    }
}

// A random book: small counts so that empty groups, dangling members, and
// entries naming nothing, an empty group or a kept one all come up often.
Lists RandomLists(std::mt19937& rng) {
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    Lists b;
    b.addrCount = pick(6);
    const uint32_t groups = pick(12);
    for (uint32_t g = 0; g < groups; ++g) {
        GroupData group{};
        std::snprintf(group.Name, sizeof group.Name, "g%u", g);
        const uint32_t roll = pick(10);
        // Mostly a few members; now and then more than fit the slots.
        group.MemberCount = roll < 4 ? 0 : roll < 9 ? pick(4) : 50 + pick(6);
        for (uint32_t s = 0; s < std::min<uint32_t>(group.MemberCount, RUXEL_MAX_GROUP_MEMBERS);
             ++s) {
            group.Members[s] = pick(b.addrCount + 2);
        }
        b.groups.push_back(group);
    }
    const uint32_t entries = pick(10);
    for (uint32_t i = 0; i < entries; ++i) {
        const uint32_t kind = pick(8) == 0 ? pick(4) : 1 + pick(2);
        b.selectDial.push_back({pick(groups + 3), kind});
    }
    return b;
}

void Install(AddrBook& book, const Lists& b) {
    book.Reset();
    ASSERT_TRUE(book.Addresses.Resize(b.addrCount));
    book.AddrCount = b.addrCount;
    ASSERT_TRUE(book.Groups.Resize(b.groups.size()));
    book.GroupCount = static_cast<uint32_t>(b.groups.size());
    std::copy(b.groups.begin(), b.groups.end(), book.Groups.Data());
    ASSERT_TRUE(book.SelectDial.Resize(b.selectDial.size()));
    book.SelectDialCount = static_cast<uint32_t>(b.selectDial.size());
    std::copy(b.selectDial.begin(), b.selectDial.end(), book.SelectDial.Data());
}

TEST(ReconcileInOnePass, GivesTheResultOfRemovingEmptyGroupsOneByOne) {
    std::mt19937 rng(20240611);
    for (int round = 0; round < 3000; ++round) {
        const Lists start = RandomLists(rng);
        Lists want = start;
        ReconcileOneByOne(want);
        BookHandle book;
        Install(*book.get(), start);
        ASSERT_EQ(book.get()->Reconcile(), RUXEL_OK);
        ASSERT_TRUE(SameLists(want, ListsOf(*book.get()))) << "round " << round;
        EXPECT_EQ(book.get()->Groups.Size(), book.get()->GroupCount);
        EXPECT_EQ(book.get()->SelectDial.Size(), book.get()->SelectDialCount);
    }
}

TEST(ReconcileInOnePass, AFailingAllocationGivesTheSameGroupsAndEntries) {
    // The renumbering table, the shrinks and the member list may each fail:
    // the groups and the select-dial list come out the same every time.
    std::mt19937 rng(7);
    int fallbacks = 0;
    for (int round = 0; round < 300; ++round) {
        Lists start = RandomLists(rng);
        if (start.selectDial.empty()) start.selectDial.push_back({0, RUXEL_KIND_GROUP});
        Lists want = start;
        ReconcileOneByOne(want);
        for (uint64_t n = 1;; ++n) {
            BookHandle book;
            Install(*book.get(), start);
            ruxel::platform::FailNthAllocation(n);
            const int32_t status = book.get()->Reconcile();
            const bool fired = ruxel::platform::TestHooks().failAllocAt == 0;
            ruxel::platform::FailNthAllocation(0);
            EXPECT_TRUE(status == RUXEL_OK || status == RUXEL_E_ALLOC_MEMBER_MARKS ||
                        status == RUXEL_E_ALLOC_MEMBER_LIST)
                << status;
            ASSERT_TRUE(SameLists(want, ListsOf(*book.get())))
                << "round " << round << ", allocation " << n;
            if (!fired) break;
            ++fallbacks;
        }
    }
    EXPECT_GT(fallbacks, 0);
}

// ---- Time against size ---------------------------------------------------

class EmptyGroupLoad : public ::testing::Test {
 protected:
    void SetUp() override {
        dir_ = ruxel::test::MakeTempDir("ruxelab-groups");
        ASSERT_FALSE(dir_.empty());
        const std::string settings = ruxel::platform::JoinPath(dir_, "ruxst04a.ini");
        ruxelSetSettingFile(settings.c_str());
    }
    void TearDown() override {
        ruxelSetSettingFile("");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // A book of n empty GRP blocks and, after them, one group of the one
    // address.
    std::string WriteBook(uint32_t n) {
        const std::string path =
            ruxel::platform::JoinPath(dir_, "book" + std::to_string(n) + ".txt");
        std::ofstream out(path, std::ios::binary);
        out << "BEGIN:GROUP\r\nGNUM:" << n + 1 << "\r\n";
        for (uint32_t i = 0; i < n; ++i) {
            out << "BEGIN:GRP\r\nGN:empty\r\nMEMNUM:0\r\nEND:GRP\r\n";
        }
        out << "BEGIN:GRP\r\nGN:last\r\nMEMNUM:1\r\nMEMBER:0\r\nEND:GRP\r\nEND:GROUP\r\n";
        out << "BEGIN:ADDRESS\r\nANUM:1\r\nBEGIN:VCARD\r\nN:;Ada;;;\r\nTEL;FAX:1\r\n"
               "SEND:1\r\nEND:VCARD\r\nEND:ADDRESS\r\n";
        return path;
    }

    // The shortest of three loads, in seconds.
    double LoadSeconds(const std::string& path) {
        double best = 1e9;
        for (int i = 0; i < 3; ++i) {
            BookHandle book;
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(ruxelLoadAddrBookEx(book, path.c_str(), 0), RUXEL_OK);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            best = std::min(best, took.count());
            EXPECT_EQ(book.get()->GroupCount, 1u);
            if (book.get()->GroupCount == 1) {
                EXPECT_STREQ(book.get()->Groups[0].Name, "last");
            }
        }
        return best;
    }

    std::string dir_;
};

TEST_F(EmptyGroupLoad, TakesTimeInProportionToTheFile) {
    const double small = LoadSeconds(WriteBook(10000));
    const double large = LoadSeconds(WriteBook(100000));
    // Ten times the file: about ten times the time when the load is linear,
    // a hundred times when every removal moves the rest of the groups.
    EXPECT_LT(large / std::max(small, 1e-4), 25.0) << small << " s, " << large << " s";
}

}  // namespace
