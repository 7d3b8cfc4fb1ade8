/* A program of a library user, built against an installed ruxelab: makes a
 * book, adds an address and names a status code. */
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
    printf("consumer: %d address, status %s\n", count, name);
    ruxelExitAddrBook(book);
    return count == 1 && strcmp(name, "RUXEL_E_ADDR_INDEX_GET") == 0 ? 0 : 1;
}
