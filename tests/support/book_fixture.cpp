/*
 * Builds address and group records for tests and reads a book back through the library's public
 * calls. Each call's status is checked with a non-fatal expectation, so a failure is reported in
 * the running test while the helper still returns a value. The list readers ask for the count
 * first and then fetch index 0 up to count - 1. Counts start at -1, so a count call that fails
 * without writing leads to an empty list.
 */
#include "support/book_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ruxel::test {

AddrData MakeAddress(const std::string& name, const std::string& fax, const std::string& email,
                     uint16_t sendMode, const std::string& device) {
    AddrData a;
    // Zeroing first is what ends the strings: strncpy gets one byte less than the field and adds
    // no terminator when it cuts. In a 4-byte field "abcdef" would become "abc" and the zero left
    // here.
    std::memset(&a, 0, sizeof a);
    std::strncpy(a.Name, name.c_str(), sizeof a.Name - 1);
    std::strncpy(a.FaxNumber, fax.c_str(), sizeof a.FaxNumber - 1);
    std::strncpy(a.Email, email.c_str(), sizeof a.Email - 1);
    std::strncpy(a.DeviceAddress, device.c_str(), sizeof a.DeviceAddress - 1);
    a.SendMode = sendMode;
    return a;
}

GroupData MakeGroup(const std::string& name, const std::vector<uint32_t>& members) {
    GroupData g;
    std::memset(&g, 0, sizeof g);
    std::strncpy(g.Name, name.c_str(), sizeof g.Name - 1);
    // Keeps the full length even when the list is longer than the array; only the first
    // RUXEL_MAX_GROUP_MEMBERS indexes are copied. Readers of the record must apply the cap
    // themselves, as GroupMembers does.
    g.MemberCount = static_cast<uint32_t>(members.size());
    for (std::size_t i = 0; i < members.size() && i < RUXEL_MAX_GROUP_MEMBERS; ++i) {
        g.Members[i] = members[i];
    }
    return g;
}

// A failed init does not stop construction, so the destructor checks for null before it closes the
// book.
BookHandle::BookHandle() { EXPECT_EQ(ruxelInitAddrBook(&book_), RUXEL_OK); }
BookHandle::~BookHandle() {
    if (book_ != nullptr) ruxelExitAddrBook(book_);
}

int32_t AddrCount(AddrBook* book) {
    int32_t n = -1;
    EXPECT_EQ(ruxelGetAddrDataNum(book, &n), RUXEL_OK);
    return n;
}
int32_t GroupCount(AddrBook* book) {
    int32_t n = -1;
    EXPECT_EQ(ruxelGetGroupDataNum(book, &n), RUXEL_OK);
    return n;
}
int32_t SelectDialCount(AddrBook* book) {
    int32_t n = -1;
    EXPECT_EQ(ruxelGetSelectDialDataNum(book, &n), RUXEL_OK);
    return n;
}
int32_t MemberCount(AddrBook* book) {
    int32_t n = -1;
    EXPECT_EQ(ruxelGetSelectMemberDataNum(book, &n), RUXEL_OK);
    return n;
}

std::vector<uint32_t> Members(AddrBook* book) {
    std::vector<uint32_t> out;
    const int32_t n = MemberCount(book);
    for (int32_t i = 0; i < n; ++i) {
        SelectMemberData m{};
        EXPECT_EQ(ruxelGetSelectMemberData(book, static_cast<uint32_t>(i), &m), RUXEL_OK);
        out.push_back(m.AddrIndex);
    }
    return out;
}

std::vector<uint32_t> GroupMembers(AddrBook* book, uint32_t group) {
    GroupData g{};
    EXPECT_EQ(ruxelGetGroupData(book, group, &g), RUXEL_OK);
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < g.MemberCount && i < RUXEL_MAX_GROUP_MEMBERS; ++i) {
        out.push_back(g.Members[i]);
    }
    return out;
}

std::vector<SelectDialData> SelectDial(AddrBook* book) {
    std::vector<SelectDialData> out;
    const int32_t n = SelectDialCount(book);
    for (int32_t i = 0; i < n; ++i) {
        SelectDialData e{};
        EXPECT_EQ(ruxelGetSelectDialData(book, static_cast<uint32_t>(i), &e), RUXEL_OK);
        out.push_back(e);
    }
    return out;
}

std::vector<std::string> AddressNames(AddrBook* book) {
    std::vector<std::string> out;
    const int32_t n = AddrCount(book);
    for (int32_t i = 0; i < n; ++i) {
        AddrData a{};
        EXPECT_EQ(ruxelGetAddrData(book, static_cast<uint32_t>(i), &a), RUXEL_OK);
        out.emplace_back(a.Name);
    }
    return out;
}

}  // namespace ruxel::test
