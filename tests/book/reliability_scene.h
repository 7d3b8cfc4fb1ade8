// What the reliability tests of loading and saving share: books of any size
// in two distinguishable versions, the files a book is saved to, and a view
// of everything a book holds that can be compared as a whole.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "book/addr_book.h"
#include "common/text.h"
#include "ruxelab.h"
#include "settings/settings_env.h"
#include "support/book_fixture.h"

namespace ruxel::test {

// Fills an empty book: `addresses` addresses whose texts carry the version
// letter, groups of up to ten members, a select-dial list of three entries
// and two speed-dial slots. Books of one size have the same counts in every
// version, so that their settings files keep one layout.
inline void FillVersion(AddrBook* book, char version, uint32_t addresses) {
    const std::string v(1, version);
    for (uint32_t i = 0; i < addresses; ++i) {
        const std::string n = std::to_string(i);
        AddrData a;
        std::memset(&a, 0, sizeof a);
        StoreText(a.Name, "Version " + v + " Person " + n);
        StoreText(a.Company, "Company " + v + n);
        StoreText(a.Street, n + " Long Road, Building " + v);
        StoreText(a.City, "City " + v);
        StoreText(a.FaxNumber, "+49 30 " + n + (version == 'A' ? "1" : "2"));
        StoreText(a.Email, "person" + n + "." + v + "@example.org");
        a.SendMode = static_cast<uint16_t>(1 + i % 3);
        ASSERT_EQ(ruxelAddAddrData(book, &a), RUXEL_OK);
    }
    for (uint32_t g = 0; g * 10 < addresses && g < 20; ++g) {
        GroupData group;
        std::memset(&group, 0, sizeof group);
        StoreText(group.Name, "Group " + v + std::to_string(g));
        for (uint32_t m = g * 10; m < addresses && m < g * 10 + 10; ++m) {
            group.Members[group.MemberCount++] = m;
        }
        ASSERT_EQ(ruxelAddGroupData(book, &group), RUXEL_OK);
    }
    const uint32_t last = addresses == 0 ? 0 : addresses - 1;
    for (const SelectDialData e :
         {SelectDialData{0, RUXEL_KIND_GROUP}, SelectDialData{last, RUXEL_KIND_ADDRESS},
          SelectDialData{version == 'A' ? 1u : 2u, RUXEL_KIND_ADDRESS}}) {
        ASSERT_EQ(ruxelAddSelectDialData(book, &e), RUXEL_OK);
    }
    const SelectDialData slot0{version == 'A' ? 0u : 1u, RUXEL_KIND_ADDRESS};
    const SelectDialData slot1{0, RUXEL_KIND_GROUP};
    ASSERT_EQ(ruxelSetSpeedDialFromIndexData(book, 0, &slot0), RUXEL_OK);
    ASSERT_EQ(ruxelSetSpeedDialFromIndexData(book, version == 'A' ? 1 : 4, &slot1), RUXEL_OK);
}

// Everything a book holds through the exports (public parts only),
// comparable as a whole.
struct BookView {
    std::vector<std::string> addresses;
    std::vector<std::string> groups;
    std::vector<std::string> selectDial;
    std::vector<uint32_t> members;
    std::vector<std::string> speedDial;
    bool operator==(const BookView&) const = default;
};

inline BookView View(AddrBook* book) {
    BookView v;
    int32_t n = 0;
    EXPECT_EQ(ruxelGetAddrDataNum(book, &n), RUXEL_OK);
    for (int32_t i = 0; i < n; ++i) {
        AddrData a;
        EXPECT_EQ(ruxelGetAddrData(book, static_cast<uint32_t>(i), &a), RUXEL_OK);
        v.addresses.emplace_back(reinterpret_cast<const char*>(&a), RUXEL_ADDR_PUBLIC_SIZE);
    }
    EXPECT_EQ(ruxelGetGroupDataNum(book, &n), RUXEL_OK);
    for (int32_t i = 0; i < n; ++i) {
        GroupData g;
        EXPECT_EQ(ruxelGetGroupData(book, static_cast<uint32_t>(i), &g), RUXEL_OK);
        v.groups.emplace_back(reinterpret_cast<const char*>(&g), sizeof g);
    }
    EXPECT_EQ(ruxelGetSelectDialDataNum(book, &n), RUXEL_OK);
    for (int32_t i = 0; i < n; ++i) {
        SelectDialData e;
        EXPECT_EQ(ruxelGetSelectDialData(book, static_cast<uint32_t>(i), &e), RUXEL_OK);
        v.selectDial.emplace_back(reinterpret_cast<const char*>(&e), sizeof e);
    }
    EXPECT_EQ(ruxelGetSelectMemberDataNum(book, &n), RUXEL_OK);
    for (int32_t i = 0; i < n; ++i) {
        SelectMemberData m;
        EXPECT_EQ(ruxelGetSelectMemberData(book, static_cast<uint32_t>(i), &m), RUXEL_OK);
        v.members.push_back(m.AddrIndex);
    }
    for (uint32_t slot = 0; slot < RUXEL_SPEED_DIAL_SLOTS; ++slot) {
        SpeedDialInfo info;
        EXPECT_EQ(ruxelGetSpeedDialInfo(book, slot, &info), RUXEL_OK);
        std::string text(reinterpret_cast<const char*>(&info), sizeof info);
        int32_t count = 0;
        EXPECT_EQ(ruxelGetSpeedDialDataNum(book, slot, &count), RUXEL_OK);
        for (int32_t m = 0; m < count; ++m) {
            SpeedDialData d;
            EXPECT_EQ(ruxelGetSpeedDialData(book, slot, static_cast<uint32_t>(m), &d), RUXEL_OK);
            text.append(reinterpret_cast<const char*>(&d), sizeof d);
        }
        v.speedDial.push_back(text);
    }
    return v;
}

// The book part of a view (without the speed-dial table).
inline BookView WithoutSpeedDial(BookView v) {
    v.speedDial.clear();
    return v;
}

inline std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replacement files that a save left behind in dir.
inline std::vector<std::string> LeftoverTemporaries(const std::string& dir) {
    std::vector<std::string> out;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return out;
    while (const dirent* e = readdir(d)) {
        if (std::strncmp(e->d_name, ".ruxelab-", 9) == 0) out.emplace_back(e->d_name);
    }
    closedir(d);
    return out;
}

// A book of version A saved to every file (book, settings, speed dial, a
// vCard of address cardA), then changed to version B in memory (the card to
// save next is address cardB), so that every save writes a new version of
// its file and every load visibly replaces the book.
struct SavedScene {
    TempWindir windir;
    BookHandle book;
    std::string bookFile = windir.Path("book.txt");
    std::string cardFile = windir.Path("card.vcf");
    std::string speedDialFile = windir.Path("ruxsdial.dat");
    AddrData card{};

    SavedScene(uint32_t addresses, uint32_t cardA, uint32_t cardB) {
        FillVersion(book, 'A', addresses);
        EXPECT_EQ(ruxelSaveAddrBookEx(book, bookFile.c_str(), 7), RUXEL_OK);
        EXPECT_EQ(ruxelSaveSpeedDial(book), RUXEL_OK);
        EXPECT_EQ(ruxelGetAddrData(book, cardA, &card), RUXEL_OK);
        EXPECT_EQ(ruxelSaveVCard(cardFile.c_str(), &card), RUXEL_OK);
        EXPECT_EQ(ruxelResetAddrBook(book), RUXEL_OK);
        for (uint32_t slot = 0; slot < RUXEL_SPEED_DIAL_SLOTS; ++slot) {
            ruxelDeleteSpeedDial(book, slot);
        }
        FillVersion(book, 'B', addresses);
        EXPECT_EQ(ruxelGetAddrData(book, cardB, &card), RUXEL_OK);
    }
    // Book, settings, speed-dial and vCard file, in that order.
    std::vector<std::string> Files() const {
        return {FileBytes(bookFile), FileBytes(windir.SettingsPath()), FileBytes(speedDialFile),
                FileBytes(cardFile)};
    }
};

}  // namespace ruxel::test
