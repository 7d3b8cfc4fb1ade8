/* A plain C99 program against the public header: creates a book, adds an
 * address and a group, and reads them back through the shared library. */
#include <stdio.h>
#include <string.h>

#include "ruxelab.h"

/* Failed checks are counted instead of ending the run, so one run reports them all, and main turns
   the total into the exit status. */
static int failures = 0;

/* The do/while makes the macro a single statement that takes a semicolon, also in an if without
   braces. Execution goes on after a failed check, so later lines run with whatever state it left. */
#define EXPECT(cond)                                                           \
    do {                                                                       \
        if (!(cond)) {                                                         \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                        \
        }                                                                      \
    } while (0)

int main(void) {
    AddrBook* book = NULL;
    AddrData in, out;
    GroupData group, groupOut;
    int32_t count = -1;
    unsigned char guard[4];

    EXPECT(ruxelInitAddrBook(&book) == RUXEL_OK);
    EXPECT(book != NULL);
    EXPECT(ruxelInitAddrBook(NULL) == RUXEL_E_NULL_INIT_ADDR_BOOK);

    /* Zeroing first leaves every field not set below as an empty string or 0, so the library reads
       no uninitialised bytes. */
    memset(&in, 0, sizeof in);
    strcpy(in.Name, "Ada Example");
    strcpy(in.FaxNumber, "+44 20 7946 0000");
    in.SendMode = RUXEL_SEND_FAX;
    EXPECT(ruxelAddAddrData(book, &in) == RUXEL_OK);
    EXPECT(ruxelGetAddrDataNum(book, &count) == RUXEL_OK && count == 1);

    /* Only the 804-byte public part is written. */
    memset(&out, 0xAB, sizeof out);
    EXPECT(ruxelGetAddrData(book, 0, &out) == RUXEL_OK);
    EXPECT(strcmp(out.Name, "Ada Example") == 0);
    EXPECT(strcmp(out.FaxNumber, "+44 20 7946 0000") == 0);
    EXPECT(out.SendMode == RUXEL_SEND_FAX);
    /* AltName lies past the public part, so its bytes must still hold the 0xAB filler. The copy
       looks at them as unsigned char, because 0xAB held in a signed char would compare unequal. */
    memcpy(guard, out.AltName, sizeof guard);
    EXPECT(guard[0] == 0xAB && guard[3] == 0xAB);
    /* With one address stored, index 1 is the first one past the end. */
    EXPECT(ruxelGetAddrData(book, 1, &out) == RUXEL_E_ADDR_INDEX_GET);

    memset(&group, 0, sizeof group);
    strcpy(group.Name, "Team");
    group.MemberCount = 1;
    /* Members holds address indexes, and 0 is the address added above. */
    group.Members[0] = 0;
    EXPECT(ruxelAddGroupData(book, &group) == RUXEL_OK);
    EXPECT(ruxelGetGroupDataNum(book, &count) == RUXEL_OK && count == 1);
    EXPECT(ruxelGetGroupData(book, 0, &groupOut) == RUXEL_OK);
    EXPECT(strcmp(groupOut.Name, "Team") == 0 && groupOut.MemberCount == 1);

    EXPECT(ruxelGetAddrDataNum(NULL, &count) == RUXEL_E_NULL_GET_ADDR_DATA_NUM);
    EXPECT(ruxelExitAddrBook(book) == RUXEL_OK);
    EXPECT(ruxelExitAddrBook(NULL) == RUXEL_E_NULL_EXIT_ADDR_BOOK);

    if (failures == 0) printf("c abi: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
