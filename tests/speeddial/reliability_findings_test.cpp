// Inputs the fuzzers found faults with, kept as regular tests (the inputs
// themselves are also in the fuzz corpus, which every build replays).
#include <gtest/gtest.h>

#include <string>

#include "speeddial/speed_dial_table.h"

namespace {

using ruxel::SpeedDialTable;

// A key line without "=" has an empty value that points nowhere; storing it
// once handed a null source to memmove (undefined behaviour, caught by
// UndefinedBehaviorSanitizer). It must read as an empty field and leave the
// rest of the block alone.
TEST(SpeedDialFindings, AKeyWithoutEqualsSignReadsAsAnEmptyValue) {
    const std::string file =
        "SS\r\nIS\r\nNO=3\r\nNUM=1\r\nTY=2\r\nGN\r\nIE\r\n"
        "MS\r\nNAM=Keep\r\nNAM\r\nFAX=0301234\r\nEML\r\nSND=2\r\nME\r\nSE\r\n";
    SpeedDialTable table;
    ASSERT_EQ(table.Parse(file), RUXEL_OK);
    EXPECT_EQ(table.Info(2).Used, 1u);
    EXPECT_EQ(table.Info(2).Kind, static_cast<uint32_t>(RUXEL_KIND_GROUP));
    EXPECT_STREQ(table.Info(2).GroupName, "");
    ASSERT_EQ(table.MemberCount(2), 1u);
    const AddrData& m = table.Members(2)[0];
    EXPECT_STREQ(m.Name, "") << "the later empty NAM replaces the first";
    EXPECT_STREQ(m.FaxNumber, "0301234");
    EXPECT_STREQ(m.Email, "");
    EXPECT_EQ(m.SendMode, RUXEL_SEND_EMAIL);
}

}  // namespace
