// ruxelSaveSpeedDial and ruxelLoadSpeedDial on "ruxsdial.dat" in a
// temporary Windows directory: the bytes on disk, the round trip through the
// exports, exclusive opening, and failures that keep the previous file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "book/addr_book.h"
#include "common/text.h"
#include "platform/file.h"
#include "platform/platform.h"
#include "speeddial/speed_dial_expect.h"
#include "speeddial/windir_scope.h"
#include "support/book_fixture.h"

namespace {

using ruxel::test::BookHandle;
using ruxel::test::DataFile;
using ruxel::test::ReadBytes;
using ruxel::test::WindirScope;

// Saves and loads the speed-dial table through the exported calls against a real file in a
// temporary directory. A test points the Windows directory there first and makes its book
// afterwards, because the book takes the file's path when it is made. FillBook gives the table
// known content, and the result is checked as raw bytes against two_slots.dat or as slots read
// back from the table. Failures are injected through platform hooks that live outside the book, so
// a test that sets one also clears it.
void WriteFile(const std::string& path, const std::string& bytes) {
    // Binary mode keeps "\r\n" and "\n" as given on Windows, where text mode would change them.
    // The stream closes on return, so the exclusive open that follows is not refused.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Counts the names directly in the directory, so a temporary file left behind shows up whatever it
// is called.
std::size_t EntriesIn(const std::string& dir) {
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        (void)e;
        ++n;
    }
    return n;
}

// The book whose slots 0 and 3 make two_slots.dat: Ann by herself in slot
// 0, the group Team (Ann, Bob) in slot 3.
void FillBook(AddrBook* book) {
    // Title, City, MobilePhone and LongCall are filled although the file does not keep them; the
    // round trip can then show that they come back as zero.
    AddrData ann{};
    ruxel::StoreText(ann.Name, "Ann Lee");
    ruxel::StoreText(ann.Honorific, "Dr");
    ruxel::StoreText(ann.Company, "ACME");
    ruxel::StoreText(ann.Title, "Boss");
    ruxel::StoreText(ann.City, "Town");
    ruxel::StoreText(ann.MobilePhone, "0170");
    ruxel::StoreText(ann.FaxNumber, "+1 555 0100");
    ruxel::StoreText(ann.Email, "ann@acme.example");
    ann.LongCall = 1;
    // The constant is 257, or 0x0101; the file gets the low byte, 1.
    ann.SendMode = RUXEL_SEND_HOME_FAX;
    // SendMode stays 0 here, which is written as 0 but read back as 1.
    AddrData bob{};
    ruxel::StoreText(bob.Name, "Bob");
    ruxel::StoreText(bob.Department, "Sales");
    ruxel::StoreText(bob.Email, "bob@x.y");
    ruxel::StoreText(bob.DeviceAddress, "fax@dev.example(FAX#12)");
    // The addresses go in first because the group names them by index: Ann is 0 and Bob is 1.
    ASSERT_EQ(ruxelAddAddrData(book, &ann), RUXEL_OK);
    ASSERT_EQ(ruxelAddAddrData(book, &bob), RUXEL_OK);
    GroupData team = ruxel::test::MakeGroup("Team", {0, 1});
    ASSERT_EQ(ruxelAddGroupData(book, &team), RUXEL_OK);
    // Both selections have index 0, but the kind picks the list: address 0 is Ann, group 0 is
    // Team.
    const SelectDialData address{0, RUXEL_KIND_ADDRESS};
    const SelectDialData group{0, RUXEL_KIND_GROUP};
    ASSERT_EQ(ruxelSetSpeedDialFromIndexData(book, 0, &address), RUXEL_OK);
    ASSERT_EQ(ruxelSetSpeedDialFromIndexData(book, 3, &group), RUXEL_OK);
}

TEST(SpeedDialFile, SaveWritesTheExactFileInTheWindowsDirectory) {
    WindirScope windir;
    BookHandle book;
    FillBook(book);
    ASSERT_EQ(ruxelSaveSpeedDial(book), RUXEL_OK);
    EXPECT_EQ(ReadBytes(windir.SpeedDialFile()), ReadBytes(DataFile("two_slots.dat")));
    EXPECT_EQ(EntriesIn(windir.dir()), 1u);  // no temporary file left
}

TEST(SpeedDialFile, RoundTripThroughTheExports) {
    WindirScope windir;
    {
        // This book is gone before the second one is made, so what the second one loads can come
        // only from the file.
        BookHandle book;
        FillBook(book);
        ASSERT_EQ(ruxelSaveSpeedDial(book), RUXEL_OK);
    }
    BookHandle book;
    // Something in a slot that the file does not hold: the load empties it.
    AddrData x = ruxel::test::MakeAddress("x", "1");
    // The second book knows no Ann or Bob, so a load that looked its members up in the address
    // list would fail the checks below.
    ASSERT_EQ(ruxelAddAddrData(book, &x), RUXEL_OK);
    const SelectDialData e{0, RUXEL_KIND_ADDRESS};
    ASSERT_EQ(ruxelSetSpeedDialFromIndexData(book, 7, &e), RUXEL_OK);

    ASSERT_EQ(ruxelLoadSpeedDial(book), RUXEL_OK);
    SpeedDialInfo info{};
    int32_t n = -1;
    ASSERT_EQ(ruxelGetSpeedDialInfo(book, 7, &info), RUXEL_OK);
    EXPECT_EQ(info.Used, 0u);
    ASSERT_EQ(ruxelGetSpeedDialInfo(book, 3, &info), RUXEL_OK);
    EXPECT_EQ(info.Used, 1u);
    EXPECT_EQ(info.Kind, 2u);
    EXPECT_STREQ(info.GroupName, "Team");
    ASSERT_EQ(ruxelGetSpeedDialDataNum(book, 3, &n), RUXEL_OK);
    EXPECT_EQ(n, 2);

    // Left without a value because the memcmp below relies on the call writing every byte of it.
    SpeedDialData ann;
    ASSERT_EQ(ruxelGetSpeedDialData(book, 0, 0, &ann), RUXEL_OK);
    SpeedDialData expected{};
    ruxel::StoreText(expected.Name, "Ann Lee");
    ruxel::StoreText(expected.Honorific, "Dr");
    ruxel::StoreText(expected.Company, "ACME");
    ruxel::StoreText(expected.FaxNumber, "+1 555 0100");
    ruxel::StoreText(expected.Email, "ann@acme.example");
    expected.SendMode = 1;  // 257 was written as its low byte
    // Title, City, MobilePhone and LongCall are not kept by the file.
    EXPECT_EQ(std::memcmp(&ann, &expected, sizeof ann), 0);
    SpeedDialData bob;
    ASSERT_EQ(ruxelGetSpeedDialData(book, 3, 1, &bob), RUXEL_OK);
    EXPECT_STREQ(bob.Name, "Bob");
    EXPECT_STREQ(bob.Department, "Sales");
    EXPECT_STREQ(bob.DeviceAddress, "fax@dev.example(FAX#12)");
    EXPECT_EQ(bob.SendMode, 1);  // written 0, read back as 1
}

TEST(SpeedDialFile, EmptyTableGivesAnEmptyFile) {
    WindirScope windir;
    // Old content is there first, so a save that skipped writing an empty table would be noticed.
    WriteFile(windir.SpeedDialFile(), "old content\n");
    BookHandle book;
    ASSERT_EQ(ruxelSaveSpeedDial(book), RUXEL_OK);
    EXPECT_TRUE(std::filesystem::exists(windir.SpeedDialFile()));
    EXPECT_EQ(ReadBytes(windir.SpeedDialFile()), "");
    // An empty file is a valid table and loads with OK, unlike a missing file, which gives the
    // open error.
    EXPECT_EQ(ruxelLoadSpeedDial(book), RUXEL_OK);
}

TEST(SpeedDialFile, NoFileGivesAnEmptyTable) {
    WindirScope windir;
    BookHandle book;
    // Slots 0 and 3 are filled so that the loop sees the failed load empty them.
    FillBook(book);
    EXPECT_EQ(ruxelLoadSpeedDial(book), RUXEL_E_SPEED_DIAL_OPEN);
    for (uint32_t slot = 0; slot < 10; ++slot) {
        SpeedDialInfo info{};
        int32_t n = -1;
        EXPECT_EQ(ruxelGetSpeedDialInfo(book, slot, &info), RUXEL_OK);
        EXPECT_EQ(info.Used, 0u);
        EXPECT_EQ(ruxelGetSpeedDialDataNum(book, slot, &n), RUXEL_OK);
        EXPECT_EQ(n, 0);
    }
    // A load must not create the file it failed to find.
    EXPECT_FALSE(std::filesystem::exists(windir.SpeedDialFile()));
}

TEST(SpeedDialFile, AFileThatCannotBeOpenedOrCreated) {
    WindirScope windir;
    // The path names a directory.
    std::filesystem::create_directory(windir.SpeedDialFile());
    {
        BookHandle book;
        FillBook(book);
        // The save comes before the load because even a failed load empties the table, and the
        // save should have something to write.
        EXPECT_EQ(ruxelSaveSpeedDial(book), RUXEL_E_SPEED_DIAL_OPEN);
        EXPECT_EQ(ruxelLoadSpeedDial(book), RUXEL_E_SPEED_DIAL_OPEN);
        EXPECT_EQ(book.get()->speedDial.MemberCount(3), 0u);
    }
    // The Windows directory does not exist.
    WindirScope::Point(windir.dir() + "/missing");
    BookHandle book;
    FillBook(book);
    EXPECT_EQ(ruxelSaveSpeedDial(book), RUXEL_E_SPEED_DIAL_OPEN);
    // A save does not create the missing directory.
    EXPECT_FALSE(std::filesystem::exists(windir.dir() + "/missing"));
    // The table itself is unchanged by a failed save.
    EXPECT_EQ(book.get()->speedDial.MemberCount(3), 2u);
}

TEST(SpeedDialFile, TheFileIsOpenedExclusively) {
    WindirScope windir;
    const std::string old = ReadBytes(DataFile("two_slots.dat"));
    WriteFile(windir.SpeedDialFile(), old);
    BookHandle book;
    AddrData x = ruxel::test::MakeAddress("x", "1");
    ASSERT_EQ(ruxelAddAddrData(book, &x), RUXEL_OK);
    const SelectDialData e{0, RUXEL_KIND_ADDRESS};
    // Slot 1 is not used in two_slots.dat, so a save that got through would change the bytes, and
    // a refused load can be seen to empty it.
    ASSERT_EQ(ruxelSetSpeedDialFromIndexData(book, 1, &e), RUXEL_OK);
    {
        // Another reader holds the file: neither a load nor a save may open it.
        ruxel::platform::File other;
        // Even a reader that allows sharing blocks both calls, since they ask for the file
        // exclusively.
        ASSERT_EQ(other.Open(windir.SpeedDialFile().c_str(), ruxel::platform::FileMode::ReadShared),
                  0);
        EXPECT_EQ(ruxelSaveSpeedDial(book), RUXEL_E_SPEED_DIAL_OPEN);
        EXPECT_EQ(ruxelLoadSpeedDial(book), RUXEL_E_SPEED_DIAL_OPEN);
        EXPECT_EQ(book.get()->speedDial.Info(1).Used, 0u);
    }
    // Read after the scope has closed the other handle; the refused save left the old bytes alone.
    EXPECT_EQ(ReadBytes(windir.SpeedDialFile()), old);
    // Released, the file loads.
    EXPECT_EQ(ruxelLoadSpeedDial(book), RUXEL_OK);
    EXPECT_EQ(book.get()->speedDial.MemberCount(3), 2u);
}

TEST(SpeedDialFile, AFailedWriteKeepsThePreviousFileWhole) {
    WindirScope windir;
    // One slot, number 5 in the file and index 4 in the table, without members. FillBook never
    // produces this text, so finding it again proves that the old file survived.
    const std::string old = "SS\r\nIS\r\nNO=5\r\nNUM=0\r\nTY=1\r\nIE\r\nSE\r\n";
    // A save passes through each of these steps, and a failure in any of them must give the same
    // status and leave the old file.
    const ruxel::platform::FileOp ops[] = {
        ruxel::platform::FileOp::Write, ruxel::platform::FileOp::Flush,
        ruxel::platform::FileOp::Sync, ruxel::platform::FileOp::Rename};
    for (ruxel::platform::FileOp op : ops) {
        SCOPED_TRACE(static_cast<int>(op));
        // Written anew in each round, so that one round's damage cannot carry over into the next.
        WriteFile(windir.SpeedDialFile(), old);
        BookHandle book;
        FillBook(book);
        ruxel::platform::FailNthFileOp(op, 1, ENOSPC);
        // The status is kept so that the hook can be cleared before the checks and no failure
        // stays pending for the next round.
        const int32_t status = ruxelSaveSpeedDial(book);
        ruxel::platform::ClearFileOpFailures();
        EXPECT_EQ(status, RUXEL_E_FILE_WRITE);
        // The status says only that writing failed; the system's own error code is kept
        // separately.
        EXPECT_EQ(ruxelGetLastError(), ENOSPC);
        EXPECT_EQ(ReadBytes(windir.SpeedDialFile()), old);
        // One entry means that the temporary file was removed after the failure, also when the
        // rename was the step that failed.
        EXPECT_EQ(EntriesIn(windir.dir()), 1u);
    }
    // Without the failure the same save goes through.
    BookHandle book;
    FillBook(book);
    EXPECT_EQ(ruxelSaveSpeedDial(book), RUXEL_OK);
    EXPECT_EQ(ReadBytes(windir.SpeedDialFile()), ReadBytes(DataFile("two_slots.dat")));
}

#ifndef _WIN32
// The speed-dial file is not a card file: loading and saving keep its mode.
TEST(SpeedDialFile, TheFileKeepsItsMode) {
    WindirScope windir;
    BookHandle book;
    FillBook(book);
    ASSERT_EQ(ruxelSaveSpeedDial(book), RUXEL_OK);
    namespace fs = std::filesystem;
    // Set by hand after the first save. The next save replaces the file by a rename, so it has to
    // carry this mode over to the new file.
    fs::permissions(windir.SpeedDialFile(), fs::perms(0644));
    ASSERT_EQ(ruxelLoadSpeedDial(book), RUXEL_OK);
    EXPECT_EQ(fs::status(windir.SpeedDialFile()).permissions(), fs::perms(0644));
    ASSERT_EQ(ruxelSaveSpeedDial(book), RUXEL_OK);
    EXPECT_EQ(fs::status(windir.SpeedDialFile()).permissions(), fs::perms(0644));
}
#endif

TEST(SpeedDialFile, AFailedWriteOfANewFileLeavesNoFile) {
    WindirScope windir;
    BookHandle book;
    FillBook(book);
    ruxel::platform::FailNthFileOp(ruxel::platform::FileOp::Write, 1, ENOSPC);
    EXPECT_EQ(ruxelSaveSpeedDial(book), RUXEL_E_FILE_WRITE);
    ruxel::platform::ClearFileOpFailures();
    // Zero entries rules out both a partly written target and a leftover temporary file.
    EXPECT_EQ(EntriesIn(windir.dir()), 0u);
}

TEST(SpeedDialFile, AReadErrorLeavesTheTableEmpty) {
    WindirScope windir;
    WriteFile(windir.SpeedDialFile(), ReadBytes(DataFile("two_slots.dat")));
    BookHandle book;
    // The table holds three members beforehand, so the zero total below comes from the failed
    // load.
    FillBook(book);
    // The file opens, but its first read fails; the load reports this with the same code as a
    // failed open.
    ruxel::platform::FailNthFileOp(ruxel::platform::FileOp::Read, 1, EIO);
    EXPECT_EQ(ruxelLoadSpeedDial(book), RUXEL_E_SPEED_DIAL_OPEN);
    ruxel::platform::ClearFileOpFailures();
    EXPECT_EQ(ruxel::test::TotalMembers(book.get()->speedDial), 0u);
    EXPECT_EQ(book.get()->speedDial.Info(0).Used, 0u);
}

TEST(SpeedDialFile, ASlotThatCannotBeAllocatedStopsTheLoad) {
    WindirScope windir;
    WriteFile(windir.SpeedDialFile(), ReadBytes(DataFile("two_slots.dat")));
    BookHandle book;
    // Set after the book is made, so the count starts with the load: the first allocation is slot
    // 0's array.
    ruxel::platform::FailNthAllocation(2);  // slot 3's member array
    EXPECT_EQ(ruxelLoadSpeedDial(book), RUXEL_E_ALLOC_SPEED_DIAL);
    ruxel::platform::FailNthAllocation(0);
    // Slot 0, read before the failure, stays, and slot 3 is all zero. An open or read error
    // empties the whole table instead.
    ruxel::test::ExpectSlots(book.get()->speedDial, {{0, 1, 1, "", 1, {"Ann Lee"}}});
    // The file was closed: it can be opened again at once.
    EXPECT_EQ(ruxelLoadSpeedDial(book), RUXEL_OK);
}

TEST(SpeedDialFile, ThePathIsFixedWhenTheBookIsMade) {
    WindirScope windir;
    BookHandle book;
    FillBook(book);
    // Nothing exists at this path, so a save that looked the directory up again would fail with
    // the open error.
    WindirScope::Point(windir.dir() + "/elsewhere");
    EXPECT_EQ(ruxelSaveSpeedDial(book), RUXEL_OK);
    EXPECT_EQ(book.get()->speedDial.Path(), windir.SpeedDialFile());
    EXPECT_EQ(ReadBytes(windir.SpeedDialFile()), ReadBytes(DataFile("two_slots.dat")));
}

}  // namespace
