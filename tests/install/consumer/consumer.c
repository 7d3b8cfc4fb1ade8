/* A program of a library user, built against an installed ruxelab: makes a
 * book, adds an address, names a status code and says which version of the
 * headers it was built with. */
#include <ruxelab.h>
#include <stdio.h>
#include <string.h>

int main(void) {
    AddrBook* book = NULL;
    AddrData a;
    int32_t count = -1;
    const char* name;

    if (ruxelInitAddrBook(&book) != RUXEL_OK) return 1;
    memset(&a, 0, sizeof a);
    strcpy(a.Name, "Ada Example");
    strcpy(a.FaxNumber, "+44 20 7946 0001");
    a.SendMode = RUXEL_SEND_FAX;
    if (ruxelAddAddrData(book, &a) != RUXEL_OK || ruxelGetAddrDataNum(book, &count) != RUXEL_OK) {
        return 1;
    }
    name = ruxelStatusName(ruxelGetAddrData(book, 5, &a));
    printf("consumer: %d address, status %s, headers %d.%d.%d\n", count, name,
           RUXELAB_VERSION_MAJOR, RUXELAB_VERSION_MINOR, RUXELAB_VERSION_PATCH);
    ruxelExitAddrBook(book);
    if (RUXELAB_VERSION_NUMBER / 10000 != RUXELAB_VERSION_MAJOR ||
        RUXELAB_VERSION_NUMBER / 100 % 100 != RUXELAB_VERSION_MINOR ||
        RUXELAB_VERSION_NUMBER % 100 != RUXELAB_VERSION_PATCH) {
        return 1;
    }
    return count == 1 && strcmp(name, "RUXEL_E_ADDR_INDEX_GET") == 0 ? 0 : 1;
}
