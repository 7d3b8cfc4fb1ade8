/* A walk through the library from C: make a book, fill it, choose the
 * destinations of one send and list the addresses the send will reach. */
#include <stdio.h>
#include <string.h>

#include "ruxelab.h"

static void add_address(AddrBook* book, const char* name, const char* fax, const char* email,
                        uint16_t mode) {
    AddrData a;
    memset(&a, 0, sizeof a);
    strncpy(a.Name, name, sizeof a.Name - 1);
    strncpy(a.FaxNumber, fax, sizeof a.FaxNumber - 1);
    strncpy(a.Email, email, sizeof a.Email - 1);
    a.SendMode = mode;
    int32_t rc = ruxelAddAddrData(book, &a);
    printf("add address %-16s -> %d\n", name, rc);
}

static void list_book(AddrBook* book) {
    int32_t n = 0, g = 0;
    ruxelGetAddrDataNum(book, &n);
    ruxelGetGroupDataNum(book, &g);
    printf("book: %d addresses, %d groups\n", n, g);
    for (int32_t i = 0; i < n; ++i) {
        AddrData a;
        ruxelGetAddrData(book, (uint32_t)i, &a);
        printf("  [%d] %-16s fax %-18s e-mail %s\n", i, a.Name, a.FaxNumber, a.Email);
    }
    for (int32_t i = 0; i < g; ++i) {
        GroupData grp;
        ruxelGetGroupData(book, (uint32_t)i, &grp);
        printf("  group [%d] %s with %u members\n", i, grp.Name, grp.MemberCount);
    }
}

int main(void) {
    AddrBook* book = NULL;
    if (ruxelInitAddrBook(&book) != RUXEL_OK) {
        fprintf(stderr, "cannot create a book\n");
        return 1;
    }
    add_address(book, "Ada Example", "+44 20 7946 0001", "", RUXEL_SEND_FAX);
    add_address(book, "Bob Sample", "+1 555 0100", "bob@example.org", RUXEL_SEND_EMAIL);
    add_address(book, "Carol Test", "", "carol@example.org", RUXEL_SEND_EMAIL);

    GroupData team;
    memset(&team, 0, sizeof team);
    strcpy(team.Name, "Team");
    team.MemberCount = 2;
    team.Members[0] = 1;
    team.Members[1] = 2;
    printf("add group Team -> %d\n", ruxelAddGroupData(book, &team));
    list_book(book);

    SelectDialData pick = {0, RUXEL_KIND_ADDRESS};
    printf("choose address 0 -> %d\n", ruxelAddSelectDialData(book, &pick));
    pick.Index = 0;
    pick.Kind = RUXEL_KIND_GROUP;
    printf("choose group 0 -> %d\n", ruxelAddSelectDialData(book, &pick));

    printf("send mode fax -> %d\n", ruxelSetSendMode(book, RUXEL_FILTER_FAX));
    int32_t members = 0;
    ruxelGetSelectMemberDataNum(book, &members);
    printf("a fax send reaches %d addresses:", members);
    for (int32_t i = 0; i < members; ++i) {
        SelectMemberData m;
        ruxelGetSelectMemberData(book, (uint32_t)i, &m);
        printf(" %u", m.AddrIndex);
    }
    printf("\n");

    printf("delete address 1 -> %d\n", ruxelDeleteAddrData(book, 1));
    list_book(book);
    printf("exit -> %d\n", ruxelExitAddrBook(book));
    return 0;
}
