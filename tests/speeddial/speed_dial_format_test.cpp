// The speed-dial file's text: the exact bytes written, the round trip, each
// reading rule from a hand-written file, and hostile input.
#include "speeddial/speed_dial_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/text.h"
#include "platform/platform.h"
#include "speeddial/speed_dial_expect.h"
#include "speeddial/speed_dial_table.h"

namespace {

using ruxel::SpeedDialTable;
using ruxel::test::DataFile;
using ruxel::test::ExpectSlots;
using ruxel::test::ReadBytes;
using ruxel::test::SlotView;

AddrData Record(const char* name) {
    AddrData a{};
    ruxel::StoreText(a.Name, name);
    return a;
}

// The table that two_slots.dat holds: an address in slot 0 and a group of
// two in slot 3, with fields that the file does not keep filled as well.
void FillTwoSlots(SpeedDialTable& table) {
    AddrData ann{};
    ruxel::StoreText(ann.Name, "Ann Lee");
    ruxel::StoreText(ann.Honorific, "Dr");
    ruxel::StoreText(ann.Company, "ACME");
    ruxel::StoreText(ann.Title, "Boss");
    ruxel::StoreText(ann.Street, "1 Road");
    ruxel::StoreText(ann.WorkPhone, "555");
    ruxel::StoreText(ann.FaxNumber, "+1 555 0100");
    ruxel::StoreText(ann.Email, "ann@acme.example");
    ruxel::StoreText(ann.AltName, "alt");
    ann.LongCall = 3;
    ann.SendMode = RUXEL_SEND_HOME_FAX;
    ann.CheckFlags = 0x49;
    ann.TruncFlags = 0x1000;
    AddrData bob{};
    ruxel::StoreText(bob.Name, "Bob");
    ruxel::StoreText(bob.Department, "Sales");
    ruxel::StoreText(bob.Email, "bob@x.y");
    ruxel::StoreText(bob.DeviceAddress, "fax@dev.example(FAX#12)");
    bob.SendMode = 0;

    ASSERT_EQ(table.AddMember(0, ann), RUXEL_OK);
    ASSERT_EQ(table.SetInfo(0, SpeedDialInfo{1, 1, {}}), RUXEL_OK);
    ASSERT_EQ(table.AddMember(3, ann), RUXEL_OK);
    ASSERT_EQ(table.AddMember(3, bob), RUXEL_OK);
    SpeedDialInfo group{1, 2, {}};
    ruxel::StoreText(group.GroupName, "Team");
    ASSERT_EQ(table.SetInfo(3, group), RUXEL_OK);
}

TEST(SpeedDialWriter, ExactBytesOfAnAddressSlotAndAGroupSlot) {
    SpeedDialTable table;
    FillTwoSlots(table);
    EXPECT_EQ(table.Compose(), ReadBytes(DataFile("two_slots.dat")));
}

TEST(SpeedDialWriter, EmptyTableAndUnusedSlots) {
    SpeedDialTable table;
    EXPECT_EQ(table.Compose(), "");
    // Members without Used are not written.
    ASSERT_EQ(table.AddMember(2, Record("x")), RUXEL_OK);
    EXPECT_EQ(table.Compose(), "");
}

TEST(SpeedDialWriter, KeysOnlyWhenNotEmptyAndSendModeLowByte) {
    SpeedDialTable table;
    AddrData a{};
    a.SendMode = 0x0203;
    ASSERT_EQ(table.AddMember(9, a), RUXEL_OK);
    // Kind 1 never writes GN; Kind 2 with an empty name neither.
    SpeedDialInfo info{1, 1, {}};
    ruxel::StoreText(info.GroupName, "ignored");
    ASSERT_EQ(table.SetInfo(9, info), RUXEL_OK);
    ASSERT_EQ(table.SetInfo(8, SpeedDialInfo{1, 2, {}}), RUXEL_OK);
    EXPECT_EQ(table.Compose(),
              "SS\r\nIS\r\nNO=9\r\nNUM=0\r\nTY=2\r\nIE\r\nSE\r\n"
              "SS\r\nIS\r\nNO=10\r\nNUM=1\r\nTY=1\r\nIE\r\nMS\r\nSND=3\r\nME\r\nSE\r\n");
}

TEST(SpeedDialWriter, ALineFeedInAValueCannotForgeLines) {
    SpeedDialTable table;
    AddrData a = Record("Eve\nSE\nSS\nIS\nNO=2");
    ASSERT_EQ(table.AddMember(0, a), RUXEL_OK);
    ASSERT_EQ(table.SetInfo(0, SpeedDialInfo{1, 1, {}}), RUXEL_OK);
    const std::string bytes = table.Compose();
    EXPECT_NE(bytes.find("\r\nNAM=Eve\r\nSND=0\r\n"), std::string::npos) << bytes;
    SpeedDialTable back;
    ASSERT_EQ(back.Parse(bytes), RUXEL_OK);
    ExpectSlots(back, {{0, 1, 1, "", 1, {"Eve"}}});
}

TEST(SpeedDialReader, RoundTripKeepsTheStoredFieldsOnly) {
    SpeedDialTable table;
    FillTwoSlots(table);
    SpeedDialTable back;
    ASSERT_EQ(back.Parse(table.Compose()), RUXEL_OK);
    ExpectSlots(back, {{0, 1, 1, "", 1, {"Ann Lee"}}, {3, 1, 2, "Team", 2, {"Ann Lee", "Bob"}}});

    // The eight stored fields come back; every other byte is zero.
    AddrData expected{};
    ruxel::StoreText(expected.Name, "Ann Lee");
    ruxel::StoreText(expected.Honorific, "Dr");
    ruxel::StoreText(expected.Company, "ACME");
    ruxel::StoreText(expected.FaxNumber, "+1 555 0100");
    ruxel::StoreText(expected.Email, "ann@acme.example");
    expected.SendMode = 1;  // 257 is written as its low byte
    EXPECT_EQ(std::memcmp(&back.Members(0)[0], &expected, sizeof expected), 0);
    EXPECT_EQ(std::memcmp(&back.Members(3)[0], &expected, sizeof expected), 0);
    const AddrData& bob = back.Members(3)[1];
    EXPECT_STREQ(bob.Department, "Sales");
    EXPECT_STREQ(bob.DeviceAddress, "fax@dev.example(FAX#12)");
    EXPECT_EQ(bob.SendMode, 1);  // written 0, read back as 1
    // Written again, the bytes are the same but for the send mode read as 1.
    std::string written = table.Compose();
    written.replace(written.find("SND=0"), 5, "SND=1");
    EXPECT_EQ(back.Compose(), written);
}

struct FileCase {
    const char* file;
    std::vector<SlotView> slots;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.file; }

class ReadingRules : public testing::TestWithParam<FileCase> {};

TEST_P(ReadingRules, HandWrittenFile) {
    SpeedDialTable table;
    // Something in every slot first: Parse empties the table.
    for (uint32_t slot = 0; slot < 10; ++slot) {
        ASSERT_EQ(table.AddMember(slot, Record("old")), RUXEL_OK);
        ASSERT_EQ(table.SetInfo(slot, SpeedDialInfo{1, 1, {}}), RUXEL_OK);
    }
    ASSERT_EQ(table.Parse(ReadBytes(DataFile(GetParam().file))), RUXEL_OK);
    ExpectSlots(table, GetParam().slots);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadingRules,
    testing::Values(
        FileCase{"two_slots.dat",
                 {{0, 1, 1, "", 1, {"Ann Lee"}}, {3, 1, 2, "Team", 2, {"Ann Lee", "Bob"}}}},
        // NUM decides the member count, not the member blocks.
        FileCase{"num_more_than_members.dat", {{1, 1, 2, "G", 3, {"One"}}}},
        FileCase{"num_fewer_than_members.dat", {{0, 1, 1, "", 1, {"One"}}}},
        // NO of 0, above 10, negative or no number drops the block.
        FileCase{"slot_number_out_of_range.dat", {{9, 1, 1, "", 1, {"Ten"}}}},
        // NUM above 50 or negative becomes 50.
        FileCase{"num_out_of_range.dat",
                 {{0, 1, 1, "", 50, {"A"}}, {1, 1, 1, "", 50, {}}, {2, 1, 1, "", 50, {}}}},
        // TY 0 unused, 1 and 2 used with that Kind, others change nothing.
        FileCase{"type_values.dat",
                 {{0, 0, 0, "", 1, {"Seven"}}, {1, 0, 0, "", 1, {}}, {2, 1, 2, "Kept", 0, {}}}},
        // Marker lines are compared whole and case-sensitively.
        FileCase{"markers_compared_whole.dat", {{5, 1, 1, "", 1, {"Six"}}}},
        // A missing IE swallows the member blocks after it.
        FileCase{"missing_info_end.dat", {{0, 1, 1, "", 2, {}}}},
        // Missing ME and SE, and no line end on the last line.
        FileCase{"missing_member_end.dat", {{2, 1, 1, "", 1, {"Last"}}}},
        // A later block with the same NO replaces the slot; the last NO wins.
        FileCase{"duplicate_slot.dat", {{1, 1, 1, "", 1, {"C"}}, {4, 1, 1, "", 1, {"Five"}}}},
        FileCase{"member_values.dat",
                 {{0,
                   1,
                   1,
                   "",
                   5,
                   {"Name=With=Equals", "Zero", "NotANumber", "NoSendMode", "HomeFax"}}}},
        // A member block before the info block is skipped line by line (its
        // missing ME does not hide the IS), and lines outside a slot too.
        FileCase{"member_outside_info.dat", {{0, 1, 1, "", 1, {"Real"}}}}));

TEST(SpeedDialReader, MemberKeysAndSendModes) {
    SpeedDialTable table;
    ASSERT_EQ(table.Parse(ReadBytes(DataFile("member_values.dat"))), RUXEL_OK);
    ASSERT_EQ(table.MemberCount(0), 5u);
    const AddrData* m = table.Members(0);
    EXPECT_STREQ(m[0].Honorific, "Prof");
    EXPECT_STREQ(m[0].Company, "Co");
    EXPECT_STREQ(m[0].Department, "Dept");
    EXPECT_STREQ(m[0].FaxNumber, "+49 (0)30 1234");
    EXPECT_STREQ(m[0].Email, "a@b.c");
    EXPECT_STREQ(m[0].DeviceAddress, "d@e.f");
    EXPECT_EQ(m[0].SendMode, 2);
    EXPECT_EQ(m[1].SendMode, 1);    // SND=0
    EXPECT_EQ(m[2].SendMode, 1);    // SND=abc
    EXPECT_EQ(m[3].SendMode, 0);    // no SND
    EXPECT_EQ(m[4].SendMode, 257);  // stored as 16 bits
}

TEST(SpeedDialReader, LongValuesAreCutToTheKeptLengths) {
    SpeedDialTable table;
    ASSERT_EQ(table.Parse(ReadBytes(DataFile("long_values.dat"))), RUXEL_OK);
    EXPECT_EQ(std::string(table.Info(0).GroupName), std::string(64, 'g'));
    const AddrData& a = table.Members(0)[0];
    EXPECT_EQ(std::string(a.Name), std::string(64, 'n'));
    EXPECT_EQ(std::string(a.Honorific), std::string(32, 'p'));
    EXPECT_EQ(std::string(a.Company), std::string(64, 'c'));
    EXPECT_EQ(std::string(a.Department), std::string(64, 'd'));
    EXPECT_EQ(std::string(a.FaxNumber), std::string(40, '1'));
    EXPECT_EQ(std::string(a.Email), std::string(60, 'e'));
    EXPECT_EQ(std::string(a.DeviceAddress), std::string(60, 'v'));
    EXPECT_TRUE(ruxel::test::AllZero(a.Email + 60, 5));
}

TEST(SpeedDialReader, CutsNeverSplitACharacter) {
    ruxel::platform::OverrideCodePage(ruxel::platform::CodePage::ShiftJis);
    // 59 bytes, then a double-byte character across the 60-byte limit.
    const std::string email = std::string(59, 'e') + "\x82\xA0";
    SpeedDialTable table;
    ASSERT_EQ(table.Parse("SS\nIS\nNO=1\nNUM=1\nTY=1\nIE\nMS\nEML=" + email + "\nME\nSE\n"),
              RUXEL_OK);
    EXPECT_EQ(std::string(table.Members(0)[0].Email), std::string(59, 'e'));
    ruxel::platform::ClearCodePageOverride();
}

TEST(SplitKeyLine, FirstEqualsSignByCharacters) {
    std::string_view key, value;
    ruxel::SplitKeyLine("NAM=a=b", key, value);
    EXPECT_EQ(key, "NAM");
    EXPECT_EQ(value, "a=b");
    ruxel::SplitKeyLine("NAM", key, value);
    EXPECT_EQ(key, "NAM");
    EXPECT_EQ(value, "");
    ruxel::SplitKeyLine("=x", key, value);
    EXPECT_EQ(key, "");
    EXPECT_EQ(value, "x");
    ruxel::platform::OverrideCodePage(ruxel::platform::CodePage::ShiftJis);
    // 0x81 0x3D is one character whose second byte is "=".
    ruxel::SplitKeyLine("\x81=K=v", key, value);
    EXPECT_EQ(key, "\x81=K");
    EXPECT_EQ(value, "v");
    ruxel::platform::ClearCodePageOverride();
}

TEST(SpeedDialReader, ASlotThatCannotBeAllocatedStopsTheRead) {
    SpeedDialTable table;
    ruxel::platform::FailNthAllocation(2);  // slot 1's array
    EXPECT_EQ(
        table.Parse(ReadBytes(DataFile("two_slots.dat")) + "SS\nIS\nNO=6\nNUM=1\nTY=1\nIE\nSE\n"),
        RUXEL_E_ALLOC_SPEED_DIAL);
    ruxel::platform::FailNthAllocation(0);
    // Slot 0 read before stays; slot 3 failed and is empty; slot 5 never read.
    ExpectSlots(table, {{0, 1, 1, "", 1, {"Ann Lee"}}});
}

// ---- Hostile input -------------------------------------------------------

TEST(SpeedDialReader, HostileFilesStayWithinTenSlotsOfFifty) {
    std::vector<std::string> files;
    // Thousands of slot blocks with the largest member count.
    std::string many;
    for (int i = 0; i < 5000; ++i) {
        many += "SS\nIS\nNO=" + std::to_string(i % 12) + "\nNUM=-1\nTY=2\nIE\n";
        for (int m = 0; m < 3; ++m) many += "MS\nNAM=m\nME\n";
        many += "SE\n";
    }
    files.push_back(many);
    // NO repeated within one block, and member blocks far beyond NUM.
    std::string repeated = "SS\nIS\n";
    for (int i = 0; i < 10000; ++i) repeated += "NO=" + std::to_string(i) + "\n";
    repeated += "NO=1\nNUM=50\nTY=1\nIE\n";
    for (int i = 0; i < 10000; ++i) repeated += "MS\nNAM=x\nME\n";
    files.push_back(repeated);
    // A multi-megabyte line in every position.
    const std::string huge(4 << 20, 'A');
    files.push_back("SS\nIS\nNO=1\nNUM=1\nTY=1\nGN=" + huge + "\nIE\nMS\nNAM=" + huge + "\n" +
                    huge + "\nME\n" + huge);
    files.push_back(huge + "=" + huge);
    // Every byte value, and random bytes with markers mixed in.
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    files.push_back(bytes + "\nSS\nIS\nNO=1\nNUM=2\n" + bytes + "\nIE\nMS\n" + bytes);
    std::mt19937 rng(12345);
    const char* pieces[] = {"SS\n",     "SE\n",   "IS\n", "IE\n", "MS\n", "ME\n", "NO=3\n",
                            "NUM=50\n", "TY=2\n", "NAM=", "=",    "\r\n", "\n",   "\r"};
    for (int f = 0; f < 20; ++f) {
        std::string s;
        for (int i = 0; i < 20000; ++i) {
            if (rng() % 3 == 0) {
                s += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
            } else {
                s.push_back(static_cast<char>(rng() & 0xFF));
            }
        }
        files.push_back(s);
    }

    for (const std::string& file : files) {
        SpeedDialTable table;
        EXPECT_EQ(table.Parse(file), RUXEL_OK);
        EXPECT_LE(ruxel::test::TotalMembers(table), 500u);
        for (uint32_t slot = 0; slot < 10; ++slot) {
            EXPECT_LE(table.MemberCount(slot), 50u);
            EXPECT_LE(std::strlen(table.Info(slot).GroupName), 64u);
        }
        // Whatever was read can be written; after one round (send modes
        // become their low byte, 0 becomes 1) the bytes are stable.
        SpeedDialTable back;
        EXPECT_EQ(back.Parse(table.Compose()), RUXEL_OK);
        const std::string once = back.Compose();
        SpeedDialTable again;
        EXPECT_EQ(again.Parse(once), RUXEL_OK);
        EXPECT_EQ(again.Compose(), once);
    }
}

}  // namespace
