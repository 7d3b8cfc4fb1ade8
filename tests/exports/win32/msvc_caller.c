/* A caller linked the way MSVC's linker links it: by lld-link against
 * ruxelab.lib, with no C runtime at all (its entry point is its own), so
 * that it needs nothing but the DLL. Its exit code is 0 when the calls went
 * through the import table to the DLL and gave what the DLL gives. */
#include "ruxelab.h"

int __cdecl caller_main(void) {
    AddrBook* book = 0;
    AddrData entry;
    AddrData back;
    int32_t count = -1;
    unsigned i;
    char* p = (char*)&entry;
    for (i = 0; i < sizeof entry; ++i) p[i] = 0;
    entry.Name[0] = 'A';
    entry.FaxNumber[0] = '1';
    if (ruxelInitAddrBook(&book) != RUXEL_OK || book == 0) return 1;
    if (ruxelAddAddrData(book, &entry) != RUXEL_OK) return 2;
    if (ruxelGetAddrDataNum(book, &count) != RUXEL_OK || count != 1) return 3;
    if (ruxelGetAddrData(book, 0, &back) != RUXEL_OK || back.Name[0] != 'A') return 4;
    if (ruxelGetAddrData(book, 1, &back) != RUXEL_E_ADDR_INDEX_GET) return 5;
    if (ruxelExitAddrBook(book) != RUXEL_OK) return 6;
    return 0;
}
