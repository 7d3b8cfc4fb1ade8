// Faults the out-of-memory walk found in the store, kept as regular tests.
#include <gtest/gtest.h>

#include <vector>

#include "book/addr_book.h"
#include "platform/platform.h"
#include "support/book_fixture.h"

namespace {

using ruxel::test::MakeAddress;

// A send mode whose member list could not be rebuilt used to stay set, so
// that setting it again returned 0 without a rebuild and the member list
// kept following the old filter. The failed call now changes nothing.
TEST(StoreFindings, ASendModeWhoseRebuildFailsCanBeSetAgain) {
    ruxel::test::BookHandle book;
    const AddrData withFax = MakeAddress("Fax", "0301");
    const AddrData withoutFax = MakeAddress("Mail", "", "m@example.org");
    ASSERT_EQ(ruxelAddAddrData(book, &withFax), RUXEL_OK);
    ASSERT_EQ(ruxelAddAddrData(book, &withoutFax), RUXEL_OK);
    for (const SelectDialData e : {SelectDialData{0, 1}, SelectDialData{1, 1}}) {
        ASSERT_EQ(ruxelAddSelectDialData(book, &e), RUXEL_OK);
    }
    // A third address makes the rebuild grow the member arrays.
    const AddrData third = MakeAddress("Third", "0302");
    ASSERT_EQ(ruxelAddAddrData(book, &third), RUXEL_OK);
    ASSERT_EQ(ruxel::test::Members(book), (std::vector<uint32_t>{0, 1}));

    // The first allocation is a same-size resize of the select-dial list,
    // which is absorbed; the second grows the member marks.
    ruxel::platform::FailNthAllocation(2);
    EXPECT_EQ(ruxelSetSendMode(book, RUXEL_FILTER_FAX), RUXEL_E_ALLOC_MEMBER_MARKS);
    ruxel::platform::FailNthAllocation(0);
    EXPECT_EQ(book.get()->SendFilter, 0u) << "the failed call keeps the old filter";
    EXPECT_EQ(ruxel::test::Members(book), (std::vector<uint32_t>{0, 1}));

    EXPECT_EQ(ruxelSetSendMode(book, RUXEL_FILTER_FAX), RUXEL_OK);
    EXPECT_EQ(ruxel::test::Members(book), (std::vector<uint32_t>{0})) << "rebuilt this time";
}

}  // namespace
