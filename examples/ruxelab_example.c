/* ruxelab_example: one fax send prepared from C, told in words.
 *
 * The road of a typical use: load an address book (a new one is created
 * empty), fill it, choose the destinations of one send, set the send mode,
 * list the addresses the send reaches and why, check the destinations and
 * say what cannot be used, and save the book together with what the sending
 * component needs: the settings file's select-dial list and one numbered
 * section per destination.
 *
 * Every file lives in a temporary directory of its own (under $TMPDIR, else
 * /tmp), which is removed at the end unless --keep is given. The example
 * does not use speed dial, so nothing is written to the library's Windows
 * directory. */
#ifndef _WIN32
#define _POSIX_C_SOURCE 200809L /* mkdtemp */
#endif

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ruxelab.h"

#define BOOK_FILE "book.txt"
#define SETTINGS_FILE "ruxst04a.ini"
/* Room for the longest line of the settings file: its select-dial list. */
#define LINE_SIZE 10240
/* Room for the name of an address or a group. */
#define NAME_SIZE 80

/* ---- The temporary directory: the only part that differs by system ---- */

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#define DIR_SEP "\\"

/* Creates a new directory in the user's temporary directory. */
static int make_work_dir(char* dir, size_t size) {
    char base[MAX_PATH + 1];
    DWORD n = GetTempPathA((DWORD)sizeof base, base);
    unsigned attempt;
    if (n == 0 || n >= sizeof base) return -1;
    for (attempt = 0; attempt < 100; ++attempt) {
        int w = snprintf(dir, size, "%sruxelab-example-%lu-%u", base,
                         (unsigned long)GetCurrentProcessId(), attempt);
        if (w < 0 || (size_t)w >= size) return -1;
        if (CreateDirectoryA(dir, NULL)) return 0;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return -1;
    }
    return -1;
}

static int remove_work_dir(const char* dir) { return RemoveDirectoryA(dir) ? 0 : -1; }
#else
#include <unistd.h>
#define DIR_SEP "/"

/* Creates a new directory, readable by this user only, under $TMPDIR. */
static int make_work_dir(char* dir, size_t size) {
    const char* base = getenv("TMPDIR");
    int w;
    if (base == NULL || base[0] == '\0') base = "/tmp";
    w = snprintf(dir, size, "%s/ruxelab-example-XXXXXX", base);
    if (w < 0 || (size_t)w >= size) return -1;
    return mkdtemp(dir) != NULL ? 0 : -1;
}

static int remove_work_dir(const char* dir) { return rmdir(dir); }
#endif

/* ---- Failures in words ------------------------------------------------- */

static int report(const char* what, int32_t rc) {
    int32_t system = ruxelGetLastError();
    fprintf(stderr, "ruxelab_example: %s failed: %s (%d): %s", what, ruxelStatusName(rc), rc,
            ruxelStatusText(rc));
    if (system != 0) fprintf(stderr, " (system error %d)", system);
    fprintf(stderr, "\n");
    return 1;
}

/* ---- Filling a new book ------------------------------------------------ */

static void copy_text(char* field, size_t size, const char* text) {
    strncpy(field, text, size - 1);
    field[size - 1] = '\0';
}

/* The addresses of the new book. The last one has a number typed as words:
 * it has text, so the send takes it, and the check then tells that it cannot
 * be dialled. */
typedef struct Person {
    const char* name;
    const char* company;
    const char* fax;
    const char* email;
    uint16_t mode;
} Person;

static const Person people[] = {
    {"Ada Example", "Example Ltd", "+44 20 7946 0001", "", RUXEL_SEND_FAX},
    {"Bob Sample", "Sample Inc", "+1 555 0100", "bob@example.org", RUXEL_SEND_FAX},
    {"Carol Test", "", "", "carol@example.org", RUXEL_SEND_EMAIL},
    {"Dan Demo", "Demo GmbH", "+49 30 1234567", "", RUXEL_SEND_FAX},
    {"Eve Typo", "", "0800-FAXME", "", RUXEL_SEND_FAX},
};

static int fill_book(AddrBook* book) {
    GroupData team;
    int32_t rc;
    size_t i;
    for (i = 0; i < sizeof people / sizeof people[0]; ++i) {
        AddrData a;
        memset(&a, 0, sizeof a); /* a caller's record is always 1020 bytes */
        copy_text(a.Name, sizeof a.Name, people[i].name);
        copy_text(a.Company, sizeof a.Company, people[i].company);
        copy_text(a.FaxNumber, sizeof a.FaxNumber, people[i].fax);
        copy_text(a.Email, sizeof a.Email, people[i].email);
        a.SendMode = people[i].mode;
        rc = ruxelAddAddrData(book, &a);
        if (rc != RUXEL_OK) return report("adding an address", rc);
    }

    /* Members are positions of addresses in the book. */
    memset(&team, 0, sizeof team);
    copy_text(team.Name, sizeof team.Name, "Team");
    team.MemberCount = 4;
    team.Members[0] = 1;
    team.Members[1] = 2;
    team.Members[2] = 3;
    team.Members[3] = 4;
    rc = ruxelAddGroupData(book, &team);
    return rc == 0 ? 0 : report("adding the group", rc);
}

/* ---- Showing the book -------------------------------------------------- */

static void address_name(AddrBook* book, uint32_t index, char* name, size_t size) {
    AddrData a;
    if (ruxelGetAddrData(book, index, &a) != RUXEL_OK) a.Name[0] = '\0';
    copy_text(name, size, a.Name[0] != '\0' ? a.Name : "(no name)");
}

static void group_name(AddrBook* book, uint32_t index, char* name, size_t size) {
    GroupData g;
    if (ruxelGetGroupData(book, index, &g) != RUXEL_OK) g.Name[0] = '\0';
    copy_text(name, size, g.Name[0] != '\0' ? g.Name : "(no name)");
}

static const char* plural(int32_t n) { return n == 1 ? "" : "s"; }

static void show_book(AddrBook* book) {
    int32_t n = 0, g = 0, i;
    ruxelGetAddrDataNum(book, &n);
    ruxelGetGroupDataNum(book, &g);
    printf("The book holds %d address%s and %d group%s:\n", n, n == 1 ? "" : "es", g, plural(g));
    for (i = 0; i < n; ++i) {
        AddrData a;
        ruxelGetAddrData(book, (uint32_t)i, &a);
        printf("  [%d] %-12s ", i, a.Name);
        if (a.FaxNumber[0] != '\0') {
            printf("fax %s", a.FaxNumber);
        } else {
            printf("no fax number");
        }
        if (a.Email[0] != '\0') printf(", e-mail %s", a.Email);
        printf("\n");
    }
    for (i = 0; i < g; ++i) {
        GroupData grp;
        uint32_t m;
        ruxelGetGroupData(book, (uint32_t)i, &grp);
        printf("  group [%d] %s, members:", i, grp.Name);
        for (m = 0; m < grp.MemberCount && m < RUXEL_MAX_GROUP_MEMBERS; ++m) {
            char name[NAME_SIZE];
            address_name(book, grp.Members[m], name, sizeof name);
            printf("%s %s", m == 0 ? "" : ",", name);
        }
        printf("\n");
    }
}

/* ---- Choosing the destinations ----------------------------------------- */

static int choose(AddrBook* book, uint32_t kind, uint32_t index) {
    SelectDialData pick;
    char name[NAME_SIZE];
    int32_t rc;
    pick.Index = index;
    pick.Kind = kind;
    rc = ruxelAddSelectDialData(book, &pick);
    if (rc != RUXEL_OK) return report("choosing a destination", rc);
    if (kind == RUXEL_KIND_GROUP) {
        group_name(book, index, name, sizeof name);
        printf("  group %s\n", name);
    } else {
        address_name(book, index, name, sizeof name);
        printf("  address %s\n", name);
    }
    return 0;
}

/* ---- Who the send reaches, and why ------------------------------------- */

static int is_member(AddrBook* book, uint32_t index) {
    int32_t n = 0, i;
    ruxelGetSelectMemberDataNum(book, &n);
    for (i = 0; i < n; ++i) {
        SelectMemberData m;
        if (ruxelGetSelectMemberData(book, (uint32_t)i, &m) == RUXEL_OK && m.AddrIndex == index) {
            return 1;
        }
    }
    return 0;
}

/* One address named by a chosen destination: directly (group NULL) or as a
 * member of a group. told marks the addresses already explained. */
static void explain_address(AddrBook* book, uint32_t index, const char* group,
                            unsigned char* told) {
    AddrData a;
    if (ruxelGetAddrData(book, index, &a) != RUXEL_OK) return;
    if (told[index]) {
        if (group != NULL) {
            printf("  %s is named again as a member of group %s;", a.Name, group);
        } else {
            printf("  %s is chosen again on its own;", a.Name);
        }
        printf(" the send still reaches each address only once.\n");
        return;
    }
    told[index] = 1;
    if (is_member(book, index)) {
        if (group != NULL) {
            printf("  %s is reached as a member of group %s.\n", a.Name, group);
        } else {
            printf("  %s is reached because it was chosen on its own.\n", a.Name);
        }
    } else if (a.FaxNumber[0] == '\0') {
        if (group != NULL) {
            printf("  %s, a member of group %s, is left out", a.Name, group);
        } else {
            printf("  %s is left out", a.Name);
        }
        printf(" because the send mode asks for fax numbers and this address has none.\n");
    } else {
        printf("  %s is left out by the send mode.\n", a.Name);
    }
}

static int explain_members(AddrBook* book) {
    int32_t addresses = 0, entries = 0, members = 0, i;
    unsigned char* told;
    ruxelGetAddrDataNum(book, &addresses);
    ruxelGetSelectDialDataNum(book, &entries);
    ruxelGetSelectMemberDataNum(book, &members);
    told = (unsigned char*)calloc((size_t)addresses + 1, 1);
    if (told == NULL) {
        fprintf(stderr, "ruxelab_example: out of memory\n");
        return 1;
    }
    printf(
        "The library expands the %d chosen destinations into the member list: the send\n"
        "reaches %d of the %d addresses.\n",
        entries, members, addresses);
    for (i = 0; i < entries; ++i) {
        SelectDialData e;
        ruxelGetSelectDialData(book, (uint32_t)i, &e);
        if (e.Kind == RUXEL_KIND_GROUP) {
            GroupData g;
            uint32_t m;
            if (ruxelGetGroupData(book, e.Index, &g) != RUXEL_OK) continue;
            for (m = 0; m < g.MemberCount && m < RUXEL_MAX_GROUP_MEMBERS; ++m) {
                explain_address(book, g.Members[m], g.Name, told);
            }
        } else if (e.Kind == RUXEL_KIND_ADDRESS) {
            explain_address(book, e.Index, NULL, told);
        }
    }
    free(told);
    return 0;
}

/* ---- What the destination check found ---------------------------------- */

/* Prints one list of the last check: its labels stand one after another,
 * each ending in a zero byte. */
static int print_findings(AddrBook* book, uint32_t type, uint32_t size, const char* before,
                          const char* after) {
    char* buffer;
    uint32_t pos = 0;
    int32_t rc;
    if (size <= 1) return 0;
    buffer = (char*)malloc(size);
    if (buffer == NULL) {
        fprintf(stderr, "ruxelab_example: out of memory\n");
        return 1;
    }
    rc = ruxelGetIllegalMember(book, type, buffer, size);
    if (rc != RUXEL_OK) {
        free(buffer);
        return report("fetching a list of the check", rc);
    }
    while (pos < size && buffer[pos] != '\0') {
        printf("    %s%s%s\n", before, buffer + pos, after);
        pos += (uint32_t)strlen(buffer + pos) + 1;
    }
    free(buffer);
    return 0;
}

static int check_entry(AddrBook* book, const SelectDialData* e, const CheckOptions* options) {
    CheckSummary s;
    char name[NAME_SIZE];
    int32_t rc = ruxelCheckSelectDialData(book, e, options, &s);
    if (rc != RUXEL_OK) return report("checking a destination", rc);
    if (e->Kind == RUXEL_KIND_GROUP) {
        group_name(book, e->Index, name, sizeof name);
        printf("  group %s:", name);
    } else {
        address_name(book, e->Index, name, sizeof name);
        printf("  address %s:", name);
    }
    if (s.Flags == 0) {
        printf(" nothing found, it can be used.\n");
        return 0;
    }
    printf("\n");
    if (print_findings(book, RUXEL_LIST_MISSING_ADDRESS, s.MissingAddressSize, "",
                       " has no fax number.") != 0 ||
        print_findings(book, RUXEL_LIST_BAD_ADDRESS, s.BadAddressSize, "",
                       " has a fax number that cannot be dialled: only digits, blanks"
                       " and + - ( ) * ! # may stand in it.") != 0 ||
        print_findings(book, RUXEL_LIST_TOO_LONG, s.TooLongSize, "",
                       " has a fax number longer than 40 characters, or one cut on"
                       " import.") != 0 ||
        print_findings(book, RUXEL_LIST_BAD_GROUP_NAME, s.BadGroupNameSize, "The group name ",
                       " holds [, ] or ;.") != 0) {
        return 1;
    }
    if (s.Flags & RUXEL_SUMMARY_TOO_MANY) {
        printf("    More than %u destinations would pass.\n", (unsigned)options->MaxDestinations);
    }
    return 0;
}

static int check_send(AddrBook* book) {
    CheckOptions options;
    int32_t n = 0, i;
    options.Size = sizeof options;
    options.UseSendMode = 0; /* a fax send: every address needs its fax number */
    options.PrefixLength = 0;
    options.MaxDestinations = 50;
    printf(
        "The check looks at one chosen destination at a time and tests the fax number\n"
        "of every address it names, also of those the send mode left out:\n");
    ruxelGetSelectDialDataNum(book, &n);
    for (i = 0; i < n; ++i) {
        SelectDialData e;
        ruxelGetSelectDialData(book, (uint32_t)i, &e);
        if (check_entry(book, &e, &options) != 0) return 1;
    }
    printf("An application shows these findings to the user before the send goes out.\n");
    return 0;
}

/* ---- What the save handed to the sending component --------------------- */

static int same_name(const char* a, const char* b) {
    while (*a != '\0' && tolower((unsigned char)*a) == tolower((unsigned char)*b)) {
        ++a;
        ++b;
    }
    return *a == '\0' && *b == '\0';
}

typedef void (*KeyVisit)(const char* key, const char* value, void* context);

/* Calls visit for each key of one section of the settings file; names match
 * without regard to case, as in every INI file. */
static int visit_section(const char* path, const char* section, KeyVisit visit, void* context) {
    static char line[LINE_SIZE];
    int inside = 0;
    FILE* f = fopen(path, "rb");
    if (f == NULL) return -1;
    while (fgets(line, sizeof line, f) != NULL) {
        char* eq;
        line[strcspn(line, "\r\n")] = '\0';
        if (line[0] == '[') {
            char* end = strchr(line, ']');
            if (end != NULL) *end = '\0';
            inside = same_name(line + 1, section);
        } else if (inside && (eq = strchr(line, '=')) != NULL) {
            *eq = '\0';
            visit(line, eq + 1, context);
        }
    }
    fclose(f);
    return 0;
}

typedef struct KeyLookup {
    const char* key;
    char* value;
    size_t size;
} KeyLookup;

static void take_value(const char* key, const char* value, void* context) {
    KeyLookup* lookup = (KeyLookup*)context;
    if (same_name(key, lookup->key)) copy_text(lookup->value, lookup->size, value);
}

static void read_value(const char* path, const char* section, const char* key, char* value,
                       size_t size) {
    KeyLookup lookup;
    lookup.key = key;
    lookup.value = value;
    lookup.size = size;
    value[0] = '\0';
    visit_section(path, section, take_value, &lookup);
}

static void print_key(const char* key, const char* value, void* context) {
    int* count = (int*)context;
    printf("%s%s=%s", (*count)++ == 0 ? "" : ", ", key, value);
}

static void describe_settings(AddrBook* book, const char* path) {
    static char list[LINE_SIZE];
    char num[32], section[24];
    char* piece;
    long count, i;
    int first = 1;

    read_value(path, "DIALLIST", "LIST", list, sizeof list);
    printf("  %s, which the sending component reads:\n", path);
    printf(
        "    [DIALLIST] LIST=%s is the select-dial list, which the next load reads\n"
        "    back (a group's entry has bit 28, 268435456, added):\n     ",
        list);
    for (piece = strtok(list, ";"); piece != NULL; piece = strtok(NULL, ";")) {
        /* Bit 28 marks a group; the rest is the position in the book. */
        long entry = strtol(piece, NULL, 10);
        char name[NAME_SIZE];
        if (entry & 0x10000000L) {
            group_name(book, (uint32_t)(entry & ~0x10000000L), name, sizeof name);
            printf("%s group %ld (%s)", first ? "" : ",", entry & ~0x10000000L, name);
        } else {
            address_name(book, (uint32_t)entry, name, sizeof name);
            printf("%s address %ld (%s)", first ? "" : ",", entry, name);
        }
        first = 0;
    }
    printf(".\n");

    read_value(path, "DIALLIST", "Num", num, sizeof num);
    count = strtol(num, NULL, 10);
    printf(
        "    [DIALLIST] Num=%ld is the number of destinations of the send, one numbered\n"
        "    section each, with the keys that have text:\n",
        count);
    for (i = 1; i <= count; ++i) {
        int keys = 0;
        snprintf(section, sizeof section, "%ld", i);
        printf("      [%ld] ", i);
        visit_section(path, section, print_key, &keys);
        printf("\n");
    }
}

/* ---- The whole road ---------------------------------------------------- */

static int run(const char* bookPath, const char* settingsPath) {
    AddrBook* book = NULL;
    AddrBook* again = NULL;
    int32_t rc, n = 0, g = 0, entries = 0;
    int failed = 0;

    /* 1. Load the book; a missing file is created empty. */
    rc = ruxelInitAddrBook(&book);
    if (rc != RUXEL_OK) return report("creating a book", rc);
    rc = ruxelLoadAddrBookEx(book, bookPath, 0);
    if (rc != RUXEL_OK) {
        ruxelExitAddrBook(book);
        return report("loading the book", rc);
    }
    printf("\n1. The address book\n");
    printf("Loaded %s: the file did not exist, so the library created it empty.\n", bookPath);
    if (fill_book(book) != 0) {
        ruxelExitAddrBook(book);
        return 1;
    }
    show_book(book);

    /* 2. The destinations of this send and its send mode. */
    printf("\n2. The destinations chosen for this send (the select-dial list)\n");
    failed = choose(book, RUXEL_KIND_ADDRESS, 0) || choose(book, RUXEL_KIND_GROUP, 0) ||
             choose(book, RUXEL_KIND_ADDRESS, 3);
    if (!failed) {
        rc = ruxelSetSendMode(book, RUXEL_FILTER_FAX);
        if (rc != RUXEL_OK) failed = report("setting the send mode", rc);
    }
    if (!failed) {
        printf(
            "The send mode is fax (RUXEL_FILTER_FAX): the send reaches only addresses\n"
            "that have a fax number.\n");

        /* 3. The addresses the send reaches, and 4. what cannot be used. */
        printf("\n3. Who the send reaches, and why\n");
        failed = explain_members(book);
    }
    if (!failed) {
        printf("\n4. What the destination check found\n");
        failed = check_send(book);
    }

    /* 5. Save the book, the select-dial list and the destinations. */
    if (!failed) {
        printf("\n5. What the save wrote and handed to the sending component\n");
        rc = ruxelSaveAddrBookEx(book, bookPath,
                                 RUXEL_SAVE_BOOK | RUXEL_SAVE_DIAL_LIST | RUXEL_SAVE_MEMBERS);
        if (rc != RUXEL_OK) failed = report("saving the book", rc);
    }
    if (!failed) {
        ruxelGetAddrDataNum(book, &n);
        ruxelGetGroupDataNum(book, &g);
        printf("Saved with RUXEL_SAVE_BOOK | RUXEL_SAVE_DIAL_LIST | RUXEL_SAVE_MEMBERS:\n");
        printf("  %s holds the %d addresses and %d group%s.\n", bookPath, n, g, plural(g));
        describe_settings(book, settingsPath);
    }
    ruxelExitAddrBook(book);
    if (failed) return 1;

    /* 6. What the next run finds. */
    printf("\n6. What the next run finds\n");
    rc = ruxelInitAddrBook(&again);
    if (rc != RUXEL_OK) return report("creating a book", rc);
    rc = ruxelLoadAddrBookEx(again, bookPath, 0);
    if (rc != RUXEL_OK) {
        ruxelExitAddrBook(again);
        return report("loading the book again", rc);
    }
    ruxelGetAddrDataNum(again, &n);
    ruxelGetGroupDataNum(again, &g);
    ruxelGetSelectDialDataNum(again, &entries);
    printf(
        "Loading the book again gives back %d addresses, %d group%s and, from the settings\n"
        "file, the %d chosen destinations.\n",
        n, g, plural(g), entries);
    ruxelExitAddrBook(again);
    return 0;
}

static void usage(FILE* to) {
    fprintf(to,
            "usage: ruxelab_example [--keep] [--help]\n"
            "\n"
            "Prepares one fax send with the ruxelab library and says in words what each\n"
            "step did: which addresses the send reaches and why, what the destination check\n"
            "found, and what the save handed to the sending component.\n"
            "\n"
            "Its files (the address book and the settings file) are written to a new\n"
            "temporary directory under $TMPDIR (else /tmp), never to the current one.\n"
            "\n"
            "  --keep   keep the temporary directory and its files at the end\n"
            "  --help   show this text\n");
}

int main(int argc, char** argv) {
    char dir[RUXEL_PATH_SIZE];
    char bookPath[RUXEL_PATH_SIZE];
    char settingsPath[RUXEL_PATH_SIZE];
    int keep = 0, i, status, w1, w2;

    for (i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            usage(stdout);
            return 0;
        }
        if (strcmp(argv[i], "--keep") == 0) {
            keep = 1;
        } else {
            fprintf(stderr, "ruxelab_example: unknown option '%s'\n", argv[i]);
            usage(stderr);
            return 2;
        }
    }

    if (make_work_dir(dir, sizeof dir) != 0) {
        fprintf(stderr, "ruxelab_example: cannot create a temporary directory\n");
        return 1;
    }
    w1 = snprintf(bookPath, sizeof bookPath, "%s" DIR_SEP BOOK_FILE, dir);
    w2 = snprintf(settingsPath, sizeof settingsPath, "%s" DIR_SEP SETTINGS_FILE, dir);
    if (w1 < 0 || (size_t)w1 >= sizeof bookPath || w2 < 0 || (size_t)w2 >= sizeof settingsPath) {
        fprintf(stderr, "ruxelab_example: the temporary directory's path is too long\n");
        remove_work_dir(dir);
        return 1;
    }

    printf("ruxelab example: one fax send, prepared step by step.\n");
    printf("Its files are in the temporary directory %s:\n", dir);
    printf("  the address book %s\n", bookPath);
    printf("  the settings file %s (set with ruxelSetSettingFile)\n", settingsPath);

    /* The settings file goes where the example says, not to its default
     * place in the Windows directory. The library refuses a path that does
     * not fit its buffer, and keeps the old one. */
    if (strcmp(ruxelSetSettingFile(settingsPath), settingsPath) != 0) {
        fprintf(stderr, "ruxelab_example: the library refused the settings path\n");
        status = 1;
    } else {
        status = run(bookPath, settingsPath);
    }

    printf("\n");
    if (keep) {
        printf("--keep: the files stay in %s.\n", dir);
        return status;
    }
    remove(bookPath);
    remove(settingsPath);
    if (remove_work_dir(dir) != 0) {
        fprintf(stderr,
                "ruxelab_example: cannot remove %s: it holds files the example did"
                " not write\n",
                dir);
        return 1;
    }
    printf("Removed %s, %s and the directory %s.\n", BOOK_FILE, SETTINGS_FILE, dir);
    return status;
}
