// Run by CTest around "wine reg add" and "wine reg delete" in the test's own
// Wine prefix: the provider library is found through the machine-wide
// registry value alone, and without it (and without any WAB32.DLL) the
// connection fails with -40116. Nothing here writes the registry.
#include <gtest/gtest.h>

#include "ruxelab.h"
#include "wab/provider_state.h"

namespace {

wabtest::State& P() { return *RuxelTestProviderState(); }

TEST(Registered, TheMachineWideValueNamesTheProvider) {
    P().Reset();
    EXPECT_EQ(ruxelCanUseWAB(), RUXEL_OK);
    EXPECT_EQ(P().account.wabOpens, 1);
    EXPECT_EQ(P().account.loads, P().account.unloads);
    EXPECT_TRUE(P().Clean()) << P().Describe();
}

TEST(Unregistered, NoValueAndNoWab32DllFailWithLibraryLoad) {
    P().Reset();
    EXPECT_EQ(ruxelCanUseWAB(), RUXEL_E_WAB_LIBRARY_LOAD);
    AddrBook* book = nullptr;
    ASSERT_EQ(ruxelInitAddrBook(&book), RUXEL_OK);
    EXPECT_EQ(ruxelLoadWAB(nullptr, book), RUXEL_E_WAB_LIBRARY_LOAD);
    // The book was emptied and made read-only before the load was tried.
    EXPECT_EQ(ruxelSaveWAB(0, book), RUXEL_OK);
    EXPECT_EQ(ruxelExitAddrBook(book), RUXEL_OK);
    EXPECT_EQ(P().account.wabOpens, 0);
}

}  // namespace
