/*
 * Tests two pieces of state the library keeps between calls: the settings path in its fixed
 * buffer, and the last error.
 */
#include "common/library_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ruxelab.h"

namespace {

class SettingsPathTest : public ::testing::Test {
 protected:
    // The path outlives a test, so it is put back to the default before the next one runs.
    void TearDown() override { ruxelSetSettingFile(""); }
};

TEST_F(SettingsPathTest, CopiesThePathAndReturnsTheBuffer) {
    char* buffer = ruxelSetSettingFile("/tmp/some/ruxst04a.ini");
    ASSERT_NE(buffer, nullptr);
    EXPECT_STREQ(buffer, "/tmp/some/ruxst04a.ini");
    EXPECT_EQ(buffer, ruxel::Library().settingsPath);
    // The rest of the 260 bytes is zero.
    for (std::size_t i = std::strlen(buffer); i < RUXEL_PATH_SIZE; ++i) ASSERT_EQ(buffer[i], 0);
}

TEST_F(SettingsPathTest, NullAndEmptyRestoreTheDefault) {
    ruxelSetSettingFile("/tmp/a.ini");
    EXPECT_STREQ(ruxelSetSettingFile(nullptr), "");
    ruxelSetSettingFile("/tmp/a.ini");
    EXPECT_STREQ(ruxelSetSettingFile(""), "");
}

TEST_F(SettingsPathTest, APathThatDoesNotFitIsRefusedWhole) {
    ruxelSetSettingFile("/tmp/kept.ini");
    // With its terminator, a path of 259 characters fills the 260 bytes exactly; one of 260 needs
    // 261, and the earlier path stays.
    const std::string fits(259, 'a');
    EXPECT_EQ(std::string(ruxelSetSettingFile(fits.c_str())), fits);
    ruxelSetSettingFile("/tmp/kept.ini");
    const std::string tooLong(260, 'b');
    EXPECT_STREQ(ruxelSetSettingFile(tooLong.c_str()), "/tmp/kept.ini");
}

// Reading clears the value. The first check needs that no earlier test in the process left an
// error unread.
TEST(LastError, ReturnsTheValueOnceThenZero) {
    EXPECT_EQ(ruxelGetLastError(), 0);
    ruxel::SetLastError(2);
    EXPECT_EQ(ruxelGetLastError(), 2);
    EXPECT_EQ(ruxelGetLastError(), 0);
}

}  // namespace
