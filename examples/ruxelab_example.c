/* The road of a typical use, from C: load the address book (or create it on
 * the first run), show it, choose the destinations of one send, set the send
 * mode, list the addresses the send will reach, check the destinations and
 * print what cannot be used, and save the book together
 * with the destinations for the sending component. Finally the files the
 * save wrote are shown.
 *
 * The files live in the Windows directory ($WINDIR); without it, in the
 * current directory. Run it through scripts/run-example.sh. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ruxelab.h"

#define BOOK_FILE "ruxbook.txt"
#define SETTINGS_FILE "ruxst04a.ini"

/* ---- Filling a new book ------------------------------------------------ */

static void copy_text(char* field, size_t size, const char* text) {
    strncpy(field, text, size - 1);
    field[size - 1] = '\0';
}

static void add_address(AddrBook* book, const char* name, const char* company, const char* fax,
                        const char* email, uint16_t mode) {
    AddrData a;
    memset(&a, 0, sizeof a); /* a caller's record is always 1020 bytes */
    copy_text(a.Name, sizeof a.Name, name);
    copy_text(a.Company, sizeof a.Company, company);
    copy_text(a.FaxNumber, sizeof a.FaxNumber, fax);
    copy_text(a.Email, sizeof a.Email, email);
    a.SendMode = mode;
    printf("  add address %-14s -> %d\n", name, ruxelAddAddrData(book, &a));
}

static void fill_new_book(AddrBook* book) {
    GroupData team;
    printf("the book is empty: filling it\n");
    add_address(book, "Ada Example", "Example Ltd", "+44 20 7946 0001", "", RUXEL_SEND_FAX);
    add_address(book, "Bob Sample", "Sample Inc", "+1 555 0100", "bob@example.org",
                RUXEL_SEND_EMAIL);
    add_address(book, "Carol Test", "", "", "carol@example.org", RUXEL_SEND_EMAIL);
    add_address(book, "Dan Demo", "Demo GmbH", "+49 30 1234567", "", RUXEL_SEND_FAX);

    memset(&team, 0, sizeof team);
    copy_text(team.Name, sizeof team.Name, "Team");
    team.MemberCount = 3;
    team.Members[0] = 1;
    team.Members[1] = 2;
    team.Members[2] = 3;
    printf("  add group Team          -> %d\n", ruxelAddGroupData(book, &team));
}

/* ---- Showing the book and the send ------------------------------------- */

static void list_book(AddrBook* book) {
    int32_t n = 0, g = 0, i;
    ruxelGetAddrDataNum(book, &n);
    ruxelGetGroupDataNum(book, &g);
    printf("book: %d addresses, %d groups\n", n, g);
    for (i = 0; i < n; ++i) {
        AddrData a;
        ruxelGetAddrData(book, (uint32_t)i, &a);
        printf("  [%d] %-14s fax %-18s e-mail %s\n", i, a.Name, a.FaxNumber, a.Email);
    }
    for (i = 0; i < g; ++i) {
        GroupData grp;
        uint32_t m;
        ruxelGetGroupData(book, (uint32_t)i, &grp);
        printf("  group [%d] %s:", i, grp.Name);
        for (m = 0; m < grp.MemberCount && m < RUXEL_MAX_GROUP_MEMBERS; ++m) {
            printf(" %u", grp.Members[m]);
        }
        printf("\n");
    }
}

static void list_select_dial(AddrBook* book, const char* title) {
    int32_t n = 0, i;
    ruxelGetSelectDialDataNum(book, &n);
    printf("%s: %d entries", title, n);
    for (i = 0; i < n; ++i) {
        SelectDialData e;
        ruxelGetSelectDialData(book, (uint32_t)i, &e);
        printf(" %s %u", e.Kind == RUXEL_KIND_GROUP ? "group" : "address", e.Index);
    }
    printf("\n");
}

static void list_members(AddrBook* book) {
    int32_t n = 0, i;
    ruxelGetSelectMemberDataNum(book, &n);
    printf("the send reaches %d addresses:\n", n);
    for (i = 0; i < n; ++i) {
        SelectMemberData m;
        AddrData a;
        ruxelGetSelectMemberData(book, (uint32_t)i, &m);
        ruxelGetAddrData(book, m.AddrIndex, &a);
        printf("  %d: [%u] %s, fax %s\n", i + 1, m.AddrIndex, a.Name, a.FaxNumber);
    }
}

/* ---- Choosing the destinations ----------------------------------------- */

static void choose(AddrBook* book, uint32_t index, uint32_t kind) {
    SelectDialData pick;
    pick.Index = index;
    pick.Kind = kind;
    printf("  choose %s %u -> %d\n", kind == RUXEL_KIND_GROUP ? "group" : "address", index,
           ruxelAddSelectDialData(book, &pick));
}

static void choose_destinations(AddrBook* book) {
    int32_t n = 0;
    /* The list saved by the last run comes back with the book; this send
     * starts afresh. */
    ruxelGetSelectDialDataNum(book, &n);
    while (n-- > 0) ruxelDeleteSelectDialData(book, 0);
    printf("choosing the destinations:\n");
    choose(book, 0, RUXEL_KIND_ADDRESS);
    choose(book, 0, RUXEL_KIND_GROUP);
}

/* ---- Checking the send ------------------------------------------------- */

static void print_list(AddrBook* book, uint32_t type, uint32_t size, const char* title) {
    /* The list holds its labels separated by zero bytes. */
    char* buffer;
    uint32_t pos = 0;
    if (size <= 1) return;
    buffer = (char*)malloc(size);
    if (buffer == NULL) return;
    if (ruxelGetIllegalMember(book, type, buffer, size) == RUXEL_OK) {
        printf("    %s:", title);
        while (pos < size && buffer[pos] != '\0') {
            printf(" \"%s\"", buffer + pos);
            pos += (uint32_t)strlen(buffer + pos) + 1;
        }
        printf("\n");
    }
    free(buffer);
}

static void check_send(AddrBook* book) {
    CheckOptions options;
    int32_t n = 0, i;
    options.Size = sizeof options;
    options.UseSendMode = 0; /* a fax send: every address needs its fax number */
    options.PrefixLength = 0;
    options.MaxDestinations = 50;
    ruxelGetSelectDialDataNum(book, &n);
    printf("checking the send:\n");
    for (i = 0; i < n; ++i) {
        SelectDialData e;
        CheckSummary summary;
        ruxelGetSelectDialData(book, (uint32_t)i, &e);
        ruxelCheckSelectDialData(book, &e, &options, &summary);
        printf("  %s %u: summary flags %u\n", e.Kind == RUXEL_KIND_GROUP ? "group" : "address",
               e.Index, summary.Flags);
        print_list(book, RUXEL_LIST_BAD_ADDRESS, summary.BadAddressSize, "unusable numbers");
        print_list(book, RUXEL_LIST_MISSING_ADDRESS, summary.MissingAddressSize, "no fax number");
        print_list(book, RUXEL_LIST_TOO_LONG, summary.TooLongSize, "too long");
        print_list(book, RUXEL_LIST_BAD_GROUP_NAME, summary.BadGroupNameSize, "bad group names");
    }
}

/* ---- The files the save wrote ------------------------------------------ */

static void show_file(const char* path) {
    char line[512];
    FILE* f = fopen(path, "rb");
    printf("---- %s\n", path);
    if (f == NULL) {
        printf("  (cannot be read)\n");
        return;
    }
    while (fgets(line, sizeof line, f) != NULL) {
        line[strcspn(line, "\r\n")] = '\0';
        printf("  %s\n", line);
    }
    fclose(f);
}

int main(void) {
    char bookPath[RUXEL_PATH_SIZE];
    char settingsPath[RUXEL_PATH_SIZE];
    const char* dir = getenv("WINDIR");
    AddrBook* book = NULL;
    int32_t n = 0, rc;

    if (dir == NULL || dir[0] == '\0') {
        /* No Windows directory: keep both files in the current directory. */
        dir = ".";
        ruxelSetSettingFile("./" SETTINGS_FILE);
    }
    snprintf(bookPath, sizeof bookPath, "%s/%s", dir, BOOK_FILE);
    snprintf(settingsPath, sizeof settingsPath, "%s/%s", dir, SETTINGS_FILE);

    if (ruxelInitAddrBook(&book) != RUXEL_OK) {
        fprintf(stderr, "cannot create a book\n");
        return 1;
    }

    /* 1. Load the book; a missing file is created empty. */
    rc = ruxelLoadAddrBookEx(book, bookPath, 0);
    printf("load %s -> %d\n", bookPath, rc);
    if (rc != RUXEL_OK) {
        fprintf(stderr, "cannot load the book (system error %d)\n", ruxelGetLastError());
        ruxelExitAddrBook(book);
        return 1;
    }
    ruxelGetAddrDataNum(book, &n);
    if (n == 0) fill_new_book(book);

    /* 2. Show it, with the destinations chosen by the last run. */
    list_book(book);
    list_select_dial(book, "saved select-dial list");

    /* 3. Choose the destinations of this send and the send mode. */
    choose_destinations(book);
    list_select_dial(book, "select-dial list");
    printf("send mode fax -> %d\n", ruxelSetSendMode(book, RUXEL_FILTER_FAX));

    /* 4. The addresses the send will reach, and what cannot be used. */
    list_members(book);
    check_send(book);

    /* 5. Save the book, the select-dial list and the destinations. */
    rc = ruxelSaveAddrBookEx(book, bookPath,
                             RUXEL_SAVE_BOOK | RUXEL_SAVE_DIAL_LIST | RUXEL_SAVE_MEMBERS);
    printf("save with flags 7 -> %d\n", rc);
    if (rc != RUXEL_OK) fprintf(stderr, "save failed (system error %d)\n", ruxelGetLastError());

    /* 6. What the save left for the next run and for the sending component. */
    show_file(bookPath);
    show_file(settingsPath);

    printf("exit -> %d\n", ruxelExitAddrBook(book));
    return rc == RUXEL_OK ? 0 : 1;
}
