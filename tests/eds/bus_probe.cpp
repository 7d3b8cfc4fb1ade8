// Test helper: asks the library whether the desktop provider can be used,
// then loads it into a new book, and prints both statuses on one line. It
// runs as a child process, so that a test can end it when it waits too long.
#include <cstdio>

#include "ruxelab.h"

int main() {
    const int32_t canUse = ruxelCanUseWAB();
    AddrBook* book = nullptr;
    int32_t load = ruxelInitAddrBook(&book);
    if (load == RUXEL_OK) {
        load = ruxelLoadWAB(nullptr, book);
        ruxelExitAddrBook(book);
    }
    std::printf("%d %d\n", static_cast<int>(canUse), static_cast<int>(load));
    return 0;
}
