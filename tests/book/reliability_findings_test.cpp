// Faults the out-of-memory and failing-file walks found in the store and the
// load and save sequences, kept as regular tests.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "book/addr_book.h"
#include "platform/platform.h"
#include "settings/settings_env.h"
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

// A settings file that is there but cannot be read used to read as an empty
// select-dial list: the load reported success without the saved list, and
// the next save wrote the empty list over it. The load now fails and the
// file keeps the list.
TEST(StoreFindings, ASettingsFileThatCannotBeReadFailsTheLoad) {
    ruxel::test::TempWindir windir;
    const std::string path = windir.Path("book.txt");
    ruxel::test::BookHandle saved;
    for (const char* name : {"One", "Two"}) {
        const AddrData a = MakeAddress(name, "0301");
        ASSERT_EQ(ruxelAddAddrData(saved, &a), RUXEL_OK);
    }
    const SelectDialData entry{1, RUXEL_KIND_ADDRESS};
    ASSERT_EQ(ruxelAddSelectDialData(saved, &entry), RUXEL_OK);
    ASSERT_EQ(ruxelSaveAddrBook(saved, path.c_str()), RUXEL_OK);

    const std::string settings = ruxel::test::ReadBytes(windir.SettingsPath());
    ASSERT_NE(settings.find("LIST=1"), std::string::npos);

    // The first read of the settings file fails.
    ruxel::test::BookHandle book;
    ruxel::platform::FailNthFileOp(ruxel::platform::FileOp::Read, 1, EIO);
    EXPECT_EQ(ruxelLoadAddrBook(book, path.c_str()), RUXEL_E_FILE_OPEN);
    ruxel::platform::ClearFileOpFailures();
    EXPECT_EQ(ruxelGetLastError(), EIO);
    EXPECT_EQ(ruxel::test::AddrCount(book), 0);
    EXPECT_EQ(ruxel::test::SelectDialCount(book), 0);
    EXPECT_EQ(ruxel::test::ReadBytes(windir.SettingsPath()), settings);

    // Read again, it is all there.
    EXPECT_EQ(ruxelLoadAddrBook(book, path.c_str()), RUXEL_OK);
    EXPECT_EQ(ruxel::test::SelectDial(book), (std::vector<SelectDialData>{entry}));

    // A missing settings file still reads as an empty list.
    std::filesystem::remove(windir.SettingsPath());
    EXPECT_EQ(ruxelLoadAddrBook(book, path.c_str()), RUXEL_OK);
    EXPECT_EQ(ruxel::test::AddrCount(book), 2);
    EXPECT_EQ(ruxel::test::SelectDialCount(book), 0);
}

// A speed-dial file that cannot be written completely reports -11104 with
// the errno as the last-error value, as every other file does.
TEST(StoreFindings, AFailedSpeedDialSaveSetsTheLastError) {
    ruxel::test::TempWindir windir;
    ruxel::test::BookHandle book;
    const AddrData a = MakeAddress("One", "0301");
    ASSERT_EQ(ruxelAddAddrData(book, &a), RUXEL_OK);
    const SelectDialData entry{0, RUXEL_KIND_ADDRESS};
    ASSERT_EQ(ruxelSetSpeedDialFromIndexData(book, 0, &entry), RUXEL_OK);
    ruxel::platform::FailNthFileOp(ruxel::platform::FileOp::Rename, 1, ENOSPC);
    EXPECT_EQ(ruxelSaveSpeedDial(book), RUXEL_E_FILE_WRITE);
    ruxel::platform::ClearFileOpFailures();
    EXPECT_EQ(ruxelGetLastError(), ENOSPC);
}

}  // namespace
