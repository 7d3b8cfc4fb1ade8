// Run with the loader's search path set to a directory that holds the test
// provider as "libwab32.so" (on Windows as "WAB32.DLL"): without a provider
// setting, or with an empty one, the library loads "WAB32.DLL" by that
// platform name; on POSIX systems also with a setting file that is not an
// absolute path or cannot be trusted.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>

#include <cerrno>
#endif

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

#ifndef _WIN32
// The trust rules of the setting file: its directory is open to others on a
// POSIX machine, so a relative name or a file others may write counts as
// none.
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
#else
// On Windows the setting is the machine-wide registry value, which only
// administrators can change: it is used as it stands, a relative name
// resolved by the system's loader, and a library it names that cannot be
// loaded is not replaced by the fallback.
TEST_F(FallbackName, TheRegistryValueIsUsedAsItStands) {
    for (const char* name : {"nosuch.dll", ".\\nosuch.dll", "Z:\\no\\such\\provider.dll"}) {
        SCOPED_TRACE(name);
        P().Reset();
        WriteProviderSetting(name);
        EXPECT_EQ(ruxelCanUseWAB(), RUXEL_E_WAB_LIBRARY_LOAD);
        EXPECT_EQ(P().account.wabOpens, 0);
    }
    // The fallback on the search path is there all along.
    P().Reset();
    RemoveProviderSetting();
    EXPECT_EQ(ruxelCanUseWAB(), RUXEL_OK);
    EXPECT_EQ(P().account.wabOpens, 1);
}
#endif

}  // namespace
