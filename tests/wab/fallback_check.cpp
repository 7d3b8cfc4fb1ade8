// Run with the loader's search path set to a directory that holds the test
// provider as "libwab32.so": without a provider setting, or with the bare
// Windows name in it, the library loads "WAB32.DLL" by that platform name.
#include <gtest/gtest.h>

#include "ruxelab.h"
#include "wab/wab_harness.h"

namespace {

class FallbackName : public wabtest::WabTest {};

TEST_F(FallbackName, WithoutASettingTheDefaultNameIsLoaded) {
    RemoveProviderSetting();
    EXPECT_EQ(ruxelCanUseWAB(), RUXEL_OK);
    EXPECT_EQ(P().account.wabOpens, 1);
    EXPECT_EQ(P().account.loads, P().account.unloads);
    EXPECT_GE(P().account.loads, 1);
}

TEST_F(FallbackName, AnEmptySettingCountsAsNone) {
    WriteProviderSetting("");
    EXPECT_EQ(ruxelCanUseWAB(), RUXEL_OK);
    EXPECT_EQ(P().account.wabOpens, 1);
}

TEST_F(FallbackName, ABareWindowsNameInTheSettingIsMappedToo) {
    WriteProviderSetting("wab32.dll");
    EXPECT_EQ(ruxelCanUseWAB(), RUXEL_OK);
    EXPECT_EQ(P().account.wabOpens, 1);
}

}  // namespace
