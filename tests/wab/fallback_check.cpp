// Run with the loader's search path set to a directory that holds the test
// provider as "libwab32.so": without a provider setting, with a setting that
// is not an absolute path, or with one that cannot be trusted, the library
// loads "WAB32.DLL" by that platform name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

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

TEST_F(FallbackName, ANameThatIsNoAbsolutePathCountsAsNone) {
    // Names the loader or the current directory would resolve to nothing:
    // the fallback is loaded instead.
    for (const char* name : {"libnosuchwab.so", "nosuch.dll", "./libnosuchwab.so"}) {
        SCOPED_TRACE(name);
        P().Reset();
        WriteProviderSetting(name);
        EXPECT_EQ(ruxelCanUseWAB(), RUXEL_OK);
        EXPECT_EQ(P().account.wabOpens, 1);
    }
}

TEST_F(FallbackName, AnUntrustedSettingCountsAsNoneAndSaysWhy) {
    WriteProviderSetting("/no/such/provider.so");
    ASSERT_EQ(chmod(SettingPath().c_str(), 0666), 0);
    ruxelGetLastError();
    EXPECT_EQ(ruxelCanUseWAB(), RUXEL_OK);
    EXPECT_EQ(P().account.wabOpens, 1);
    EXPECT_EQ(ruxelGetLastError(), EACCES);
    // Trusted again, the setting is used: its library does not exist.
    ASSERT_EQ(chmod(SettingPath().c_str(), 0644), 0);
    EXPECT_EQ(ruxelCanUseWAB(), RUXEL_E_WAB_LIBRARY_LOAD);
    EXPECT_EQ(ruxelGetLastError(), 0);
}

}  // namespace
