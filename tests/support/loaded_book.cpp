/*
 * Runs a whole provider load for a test, then looks up results directly in the book's arrays
 * instead of through the public getters.
 */
#include "support/loaded_book.h"

#include <gtest/gtest.h>

#include "book/addr_book.h"

namespace ruxel::test {

int32_t LoadAll(AddrBook* book, uint32_t filter) {
    EXPECT_EQ(ruxelSetSendMode(book, filter), RUXEL_OK);
    const char* labels[] = {"Fax", "Home", "Mail"};
    AbSession* session = nullptr;
    EXPECT_EQ(ruxelInitWAB(&session, 3, labels), RUXEL_OK);
    // Returned unchecked so that a test can expect a failure; the session is closed either way.
    const int32_t status = ruxelLoadWAB(session, book);
    EXPECT_EQ(ruxelExitWAB(session), RUXEL_OK);
    return status;
}

const AddrData* View(AddrBook* book, const std::string& name, const std::string& alt) {
    for (uint32_t i = 0; i < book->AddrCount; ++i) {
        const AddrData& a = book->Addresses[i];
        // Points into the book's own array, so it is usable only while that array stays in place.
        if (name == a.Name && alt == a.AltName) return &a;
    }
    return nullptr;
}

std::vector<std::string> MemberNames(AddrBook* book, const std::string& group) {
    for (uint32_t g = 0; g < book->GroupCount; ++g) {
        if (group != book->Groups[g].Name) continue;
        std::vector<std::string> names;
        for (uint32_t m = 0; m < book->Groups[g].MemberCount && m < RUXEL_MAX_GROUP_MEMBERS; ++m) {
            names.emplace_back(book->Addresses[book->Groups[g].Members[m]].Name);
        }
        return names;
    }
    // Differs from the empty list of a group without members.
    return {"<no group " + group + ">"};
}

}  // namespace ruxel::test
