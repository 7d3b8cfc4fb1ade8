/* A provider written in plain C from the public plug-in header alone: one
 * personal address book holding one person with a business fax number. It
 * keeps no account; the C++ test provider does that. */
#include <stdlib.h>
#include <string.h>

#include "ruxelab_provider.h"

/* The ids travel without their terminating zero, hence the sizeof minus one wherever they are
   copied or compared. Both are three bytes long, so it is the memcmp in BookOpenEntry that tells
   them apart, not the length. */
static const char kPabId[] = "pab";
static const char kPersonId[] = "ann";

/* The public part must stay the first member: the methods receive a pointer to it and cast it back
   to the whole object. The same holds for Table, Book and Wab. */
typedef struct Entry {
    RuxelProvEntry base;
    uint32_t refs;
    /* Set once by BookOpenEntry. The container answers only EntryGetContentsTable, the person only
       EntryGetProps. */
    int isPerson;
} Entry;

typedef struct Table {
    RuxelProvTable base;
    uint32_t refs;
    /* Counts the queries since the table was made or last rewound; only the query that finds 0
       gets the row. */
    uint32_t next;
} Table;

/* The counter lies inside the object, so the new count is kept in a local before the object is
   freed. Every object starts with one reference and nothing here adds more, so the first release
   frees it. */
static uint32_t Drop(uint32_t* refs, void* object) {
    const uint32_t left = --*refs;
    if (left == 0) free(object);
    return left;
}

static uint32_t TableRelease(RuxelProvTable* self) {
    Table* t = (Table*)self;
    return Drop(&t->refs, t);
}

/* Whatever origin and offset are asked for, the table goes back to its start and reports zero rows
   moved. */
static int32_t TableSeekRow(RuxelProvTable* self, uint32_t origin, int32_t rowCount,
                            int32_t* rowsSought) {
    (void)origin;
    (void)rowCount;
    ((Table*)self)->next = 0;
    if (rowsSought != NULL) *rowsSought = 0;
    return RUXEL_PROV_OK;
}

/* One row naming the person, then the end. Each row's values are one block
 * whose id bytes follow the values. */
static int32_t TableQueryRows(RuxelProvTable* self, int32_t rowCount, uint32_t flags,
                              RuxelRowSet** rows) {
    Table* t = (Table*)self;
    /* Allocated before the position is looked at, because the end is reported as success with an
       empty set; calloc has already made RowCount 0. */
    RuxelRowSet* set = (RuxelRowSet*)calloc(1, RUXEL_ROW_SET_SIZE(1));
    (void)rowCount;
    (void)flags;
    if (set == NULL) return RUXEL_PROV_E_NO_MEMORY;
    /* The first query sees 0 and delivers the person; the second sees 1 and leaves the set empty. */
    if (t->next++ == 0) {
        /* The 8 spare bytes hold the three id bytes; a longer kPersonId must still fit in them. */
        RuxelPropValue* values = (RuxelPropValue*)calloc(1, sizeof(RuxelPropValue) + 8);
        if (values == NULL) {
            free(set);
            return RUXEL_PROV_E_NO_MEMORY;
        }
        memcpy(values + 1, kPersonId, sizeof kPersonId - 1);
        values[0].Tag = PR_ENTRYID;
        values[0].Value.Binary.Count = sizeof kPersonId - 1;
        /* Points into the same block, so freeing the values frees the id too. The row set is a
           block of its own. */
        values[0].Value.Binary.Bytes = (uint8_t*)(values + 1);
        set->RowCount = 1;
        set->Rows[0].ValueCount = 1;
        set->Rows[0].Values = values;
    }
    *rows = set;
    return RUXEL_PROV_OK;
}

/* The initialisers go by position, so their order must match the members in the header. */
static const RuxelProvTableOps kTableOps = {TableRelease, TableSeekRow, TableQueryRows};

static uint32_t EntryRelease(RuxelProvEntry* self) {
    Entry* e = (Entry*)self;
    return Drop(&e->refs, e);
}

static int32_t EntryGetContentsTable(RuxelProvEntry* self, uint32_t flags, RuxelProvTable** table) {
    Table* t;
    (void)flags;
    if (((Entry*)self)->isPerson) return RUXEL_PROV_E_NO_SUPPORT;
    t = (Table*)calloc(1, sizeof *t);
    if (t == NULL) return RUXEL_PROV_E_NO_MEMORY;
    t->base.Ops = &kTableOps;
    t->refs = 1;
    *table = &t->base;
    return RUXEL_PROV_OK;
}

/* Every requested tag: the fax number and the name, the rest missing. */
static int32_t EntryGetProps(RuxelProvEntry* self, const RuxelTagList* tags, uint32_t flags,
                             uint32_t* valueCount, RuxelPropValue** values) {
    static const char kName[] = "Ann";
    static const char kFax[] = "0123";
    /* Both sizes count the terminating zero: 4 for the name and 5 for the number make 9 bytes. */
    const size_t texts = sizeof kName + sizeof kFax;
    RuxelPropValue* out;
    char* text;
    uint32_t i;
    (void)flags;
    if (!((Entry*)self)->isPerson) return RUXEL_PROV_E_NO_SUPPORT;
    /* One block for the caller to free: the values first, then the texts. For two tags the name
       starts right after out[1] and the number 4 bytes later. */
    out = (RuxelPropValue*)calloc(1, tags->Count * sizeof *out + texts);
    if (out == NULL) return RUXEL_PROV_E_NO_MEMORY;
    text = (char*)(out + tags->Count);
    memcpy(text, kName, sizeof kName);
    memcpy(text + sizeof kName, kFax, sizeof kFax);
    for (i = 0; i < tags->Count; ++i) {
        const uint32_t tag = tags->Tags[i];
        out[i].Tag = tag;
        if (tag == PR_DISPLAY_NAME) {
            out[i].Value.Text = text;
        } else if (tag == PR_BUSINESS_FAX_NUMBER) {
            out[i].Value.Text = text + sizeof kName;
        } else {
            /* The property id stays and only the type becomes an error, so the caller can still
               see which property is missing. */
            out[i].Tag = RUXEL_PROP_TAG(RUXEL_PT_ERROR, RUXEL_PROP_ID(tag));
            out[i].Value.Error = RUXEL_PROV_E_NOT_FOUND;
        }
    }
    *valueCount = tags->Count;
    *values = out;
    /* Returned whichever tags were asked for; the tag of each value tells whether it was found. */
    return RUXEL_PROV_W_ERRORS_RETURNED;
}

static const RuxelProvEntryOps kEntryOps = {EntryRelease, EntryGetContentsTable, EntryGetProps};

typedef struct Book {
    RuxelProvAddrBook base;
    uint32_t refs;
} Book;

typedef struct Wab {
    RuxelProvWab base;
    uint32_t refs;
} Wab;

static uint32_t BookRelease(RuxelProvAddrBook* self) {
    Book* b = (Book*)self;
    return Drop(&b->refs, b);
}

static int32_t BookGetPAB(RuxelProvAddrBook* self, uint32_t* idSize, uint8_t** id) {
    /* A heap copy rather than kPabId itself, since the caller gives the id back through
       WabFreeBuffer, which calls free. */
    uint8_t* bytes = (uint8_t*)malloc(sizeof kPabId - 1);
    (void)self;
    if (bytes == NULL) return RUXEL_PROV_E_NO_MEMORY;
    memcpy(bytes, kPabId, sizeof kPabId - 1);
    *idSize = sizeof kPabId - 1;
    *id = bytes;
    return RUXEL_PROV_OK;
}

static int32_t BookOpenEntry(RuxelProvAddrBook* self, uint32_t idSize, const uint8_t* id,
                             const void* iface, uint32_t flags, uint32_t* objectType,
                             RuxelProvEntry** object) {
    Entry* e;
    int isPerson;
    (void)self;
    (void)iface;
    (void)flags;
    /* The size is compared first, so memcmp runs only on ids of the right length. An empty or
       longer id matches neither and ends in not found, with the outputs untouched. */
    if (idSize == sizeof kPabId - 1 && memcmp(id, kPabId, idSize) == 0) {
        isPerson = 0;
    } else if (idSize == sizeof kPersonId - 1 && memcmp(id, kPersonId, idSize) == 0) {
        isPerson = 1;
    } else {
        return RUXEL_PROV_E_NOT_FOUND;
    }
    e = (Entry*)calloc(1, sizeof *e);
    if (e == NULL) return RUXEL_PROV_E_NO_MEMORY;
    e->base.Ops = &kEntryOps;
    e->refs = 1;
    e->isPerson = isPerson;
    *objectType = isPerson ? RUXEL_OBJ_PERSON : RUXEL_OBJ_CONTAINER;
    *object = &e->base;
    return RUXEL_PROV_OK;
}

static int32_t BookAddress(RuxelProvAddrBook* self, void* ownerWindow, const ADRPARM* params,
                           RuxelRowSet** recipients) {
    (void)self;
    (void)ownerWindow;
    (void)params;
    (void)recipients;
    /* Acts like a user who closes the dialog at once; no recipients are written. */
    return RUXEL_PROV_E_CANCELLED;
}

static const RuxelProvAddrBookOps kBookOps = {BookRelease, BookGetPAB, BookOpenEntry, BookAddress};

static uint32_t WabRelease(RuxelProvWab* self) {
    Wab* w = (Wab*)self;
    return Drop(&w->refs, w);
}

static int32_t WabFreeBuffer(RuxelProvWab* self, void* buffer) {
    (void)self;
    /* One free serves ids, values and row sets alike, as all of them come from malloc or calloc. */
    free(buffer);
    return RUXEL_PROV_OK;
}

static const RuxelProvWabOps kWabOps = {WabRelease, WabFreeBuffer};

#ifdef _WIN32
#define PROVIDER_EXPORT __declspec(dllexport)
#else
#define PROVIDER_EXPORT __attribute__((visibility("default")))
#endif
PROVIDER_EXPORT int32_t WABOpen(RuxelProvAddrBook** addrBook, RuxelProvWab** wab, void* params,
                                uint32_t reserved) {
    Book* b = (Book*)calloc(1, sizeof *b);
    Wab* w = (Wab*)calloc(1, sizeof *w);
    (void)params;
    (void)reserved;
    /* Either allocation may have failed alone. Freeing a null pointer does nothing, so both can be
       freed without asking which one it was. */
    if (b == NULL || w == NULL) {
        free(b);
        free(w);
        return RUXEL_PROV_E_NO_MEMORY;
    }
    b->base.Ops = &kBookOps;
    /* Book and WAB object are counted separately and neither points to the other, so the caller
       must release both. */
    b->refs = 1;
    w->base.Ops = &kWabOps;
    w->refs = 1;
    *addrBook = &b->base;
    *wab = &w->base;
    return RUXEL_PROV_OK;
}
