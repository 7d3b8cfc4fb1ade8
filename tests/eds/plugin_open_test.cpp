// The plug-in loaded by the library through the provider setting, on a
// machine whose session bus cannot be reached: the provider cannot be
// opened, and the library says so instead of filling an empty book.
#include <gtest/gtest.h>

#include "book/addr_book.h"
#include "eds_harness.h"
#include "support/book_fixture.h"

namespace {

TEST(PluginOpen, WithoutASessionBusTheProviderCannotBeOpened) {
    edstest::PluginSetting setting;
    setting.env().Set("DBUS_SESSION_BUS_ADDRESS",
                      std::string("unix:path=/nonexistent/ruxelab-no-bus"));
    EXPECT_EQ(ruxelCanUseWAB(), RUXEL_E_WAB_OPEN);
    ruxel::test::BookHandle book;
    EXPECT_EQ(edstest::LoadAll(book, RUXEL_FILTER_EMAIL), RUXEL_E_WAB_OPEN);
    EXPECT_EQ(book.get()->AddrCount, 0u);
}

}  // namespace
