/*
 * ruxelab_provider.h: the plug-in interface of an address-book provider.
 *
 * ruxelab fills a book from an external address book (ruxelLoadWAB) and lets
 * the user pick recipients in the provider's own dialog (ruxelOpenWAB). The
 * provider is a shared library that ruxelab loads at run time; this header is
 * everything needed to write one. It is plain C (C99) and also compiles as
 * C++.
 *
 * Finding the provider
 * --------------------
 * On POSIX systems the provider setting is the text file "wabpath.cfg" in
 * the configuration directory: $RUXELAB_CONFIG_DIR when it is set to an
 * absolute path (read through secure_getenv, so set-user-ID and other
 * secure-execution programs ignore it), else the directory fixed when ruxelab
 * was built, "/etc/ruxelab" by default. The directory and the file are used
 * only when each belongs to root or to the effective user and neither is
 * writable by group or others, and the file is a regular file opened without
 * following a symbolic link; otherwise the setting counts as none and
 * ruxelGetLastError gives the reason (EPERM another owner, EACCES writable by
 * others or not a regular file, ELOOP a link). A missing directory or file
 * is no setting and no error.
 *
 * The file's first line (a CR, LF or NUL ends it) is the provider library.
 * It counts only when it is an absolute path of fewer than 260 bytes, which
 * is passed to dlopen; an empty line, a relative path or a longer line counts
 * as no setting. Without a setting ruxelab loads the built-in fallback name
 * "WAB32.DLL", mapped to the platform's naming as "libwab32.so" and looked
 * up on the dynamic loader's usual search path; that bare name is the only
 * one ever searched for.
 *
 * On Windows the setting is the default value of the registry key
 * "Software\Microsoft\WAB\DLLPath" under HKEY_LOCAL_MACHINE (see
 * ruxelab.h).
 *
 * The library must export RUXEL_PROVIDER_ENTRY_NAME ("WABOpen") with C
 * linkage, of the type RuxelWabOpenFunction.
 *
 * Objects and references
 * ----------------------
 * Every object is a structure whose first member points to a table of
 * operations; each operation receives the object itself first. Every object
 * handed to ruxelab carries one reference for it, which ruxelab drops with the
 * object's Release. WABOpen hands out two objects: the address book and the
 * WAB object. OpenEntry hands out one entry object (a container, a person, a
 * distribution list or any other kind, told by the object type), and
 * GetContentsTable one table. ruxelab releases every object it was given on
 * every path, also after a failure, and never uses an object after releasing
 * it. ruxelab releases the address book and the WAB object last of all, after
 * every buffer has been given back, and unloads the library afterwards.
 *
 * Buffers
 * -------
 * Every buffer the provider hands out is given back with the WAB object's
 * FreeBuffer, which frees the buffer together with all its parts:
 *   - GetPAB: the entry identifier;
 *   - GetProps: the array of values, whose texts and byte strings are parts
 *     of it;
 *   - QueryRows: the row set, and separately each row's array of values (its
 *     texts and byte strings being parts of that array);
 *   - Address: the recipient list, laid out and given back like a row set.
 * ruxelab gives back each row's values first and then the row set itself. It
 * calls FreeBuffer only with buffers the provider handed out, once each.
 *
 * Status results
 * --------------
 * Every operation returns a signed 32-bit status: 0 is success and a negative
 * value a failure. GetProps may also return a positive warning
 * (RUXEL_PROV_W_ERRORS_RETURNED) when some properties are missing; ruxelab
 * takes every non-negative result of GetProps as success. On failure an
 * operation stores nothing in its out arguments (ruxelab sets them to null or
 * 0 before each call and gives back whatever non-null object or buffer it
 * finds there afterwards).
 *
 * Threads: ruxelab calls a provider on the caller's thread only, and never
 * from two threads at a time for one connection.
 */
#ifndef RUXELAB_PROVIDER_H
#define RUXELAB_PROVIDER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------ */
/* Status results                                                           */
/* ------------------------------------------------------------------------ */

#define RUXEL_PROV_OK 0
/* GetProps: success, but at least one value has the error type. */
#define RUXEL_PROV_W_ERRORS_RETURNED 1
/* Failures a provider may report; any negative value is a failure. */
#define RUXEL_PROV_E_FAIL (-1)
#define RUXEL_PROV_E_NOT_FOUND (-2)
#define RUXEL_PROV_E_NO_MEMORY (-3)
#define RUXEL_PROV_E_NO_SUPPORT (-4)
#define RUXEL_PROV_E_CANCELLED (-5) /* Address: the user cancelled */

/* ------------------------------------------------------------------------ */
/* Properties                                                               */
/* ------------------------------------------------------------------------ */

/* A property tag is the property number shifted left by 16, plus its type. */
#define RUXEL_PROP_TAG(type, id) ((((uint32_t)(id)) << 16) | ((uint32_t)(type)))
#define RUXEL_PROP_TYPE(tag) (((uint32_t)(tag)) & 0xFFFFu)
#define RUXEL_PROP_ID(tag) (((uint32_t)(tag)) >> 16)

/* Property types. */
#define RUXEL_PT_LONG 0x0003u    /* Value.Long: signed 32-bit integer */
#define RUXEL_PT_ERROR 0x000Au   /* Value.Error: the property is missing */
#define RUXEL_PT_STRING8 0x001Eu /* Value.Text: 8-bit text, zero-terminated */
#define RUXEL_PT_UNICODE 0x001Fu /* Value.WideText: UTF-16, zero-terminated */
#define RUXEL_PT_BINARY 0x0102u  /* Value.Binary: byte count and bytes */

/* Properties of table rows and recipient lists. */
#define PR_ENTRYID 0x0FFF0102u        /* entry identifier (byte string) */
#define PR_RECIPIENT_TYPE 0x0C150003u /* well of a chosen recipient: MAPI_TO.. */

/* Properties ruxelab asks a person for, in the 8-bit text form. A provider
 * may answer any of them in the wide form (type RUXEL_PT_UNICODE) instead,
 * or with the error type when the person lacks it. */
#define PR_DISPLAY_NAME 0x3001001Eu /* also the name of a distribution list */
#define PR_EMAIL_ADDRESS 0x3003001Eu
#define PR_BUSINESS_TELEPHONE_NUMBER 0x3A08001Eu
#define PR_HOME_TELEPHONE_NUMBER 0x3A09001Eu
#define PR_COMPANY_NAME 0x3A16001Eu
#define PR_TITLE 0x3A17001Eu
#define PR_DEPARTMENT_NAME 0x3A18001Eu
#define PR_MOBILE_TELEPHONE_NUMBER 0x3A1C001Eu
#define PR_BUSINESS_FAX_NUMBER 0x3A24001Eu
#define PR_HOME_FAX_NUMBER 0x3A25001Eu
#define PR_BUSINESS_ADDRESS_COUNTRY 0x3A26001Eu
#define PR_BUSINESS_ADDRESS_CITY 0x3A27001Eu
#define PR_BUSINESS_ADDRESS_STATE_OR_PROVINCE 0x3A28001Eu
#define PR_BUSINESS_ADDRESS_STREET 0x3A29001Eu
#define PR_BUSINESS_ADDRESS_POSTAL_CODE 0x3A2A001Eu
#define PR_DISPLAY_NAME_PREFIX 0x3A45001Eu
#define PR_HOME_ADDRESS_CITY 0x3A59001Eu
#define PR_HOME_ADDRESS_COUNTRY 0x3A5A001Eu
#define PR_HOME_ADDRESS_POSTAL_CODE 0x3A5B001Eu
#define PR_HOME_ADDRESS_STATE_OR_PROVINCE 0x3A5C001Eu
#define PR_HOME_ADDRESS_STREET 0x3A5D001Eu

/* A byte string: Count bytes at Bytes. */
typedef struct RuxelBinary {
    uint32_t Count;
    uint8_t* Bytes;
} RuxelBinary;

/* The value of one property, chosen by the type in its tag. */
typedef union RuxelPropUnion {
    int32_t Long;       /* RUXEL_PT_LONG */
    int32_t Error;      /* RUXEL_PT_ERROR: the provider's reason */
    char* Text;         /* RUXEL_PT_STRING8 */
    uint16_t* WideText; /* RUXEL_PT_UNICODE */
    RuxelBinary Binary; /* RUXEL_PT_BINARY */
    int64_t Align;      /* at least 8 bytes */
} RuxelPropUnion;

/* One property: its tag, 32 bits of padding and the value. */
typedef struct RuxelPropValue {
    uint32_t Tag;
    uint32_t Pad;
    RuxelPropUnion Value;
} RuxelPropValue;

/* A list of property tags: Count tags follow. */
typedef struct RuxelTagList {
    uint32_t Count;
    uint32_t Tags[1];
} RuxelTagList;
#define RUXEL_TAG_LIST_SIZE(n) (offsetof(RuxelTagList, Tags) + (size_t)(n) * sizeof(uint32_t))

/* One row of a table, or one entry of a recipient list. */
typedef struct RuxelRow {
    uint32_t Reserved;
    uint32_t ValueCount;
    RuxelPropValue* Values; /* a buffer of its own */
} RuxelRow;

/* A row set or recipient list: RowCount rows follow. */
typedef struct RuxelRowSet {
    uint32_t RowCount;
    RuxelRow Rows[1];
} RuxelRowSet;
#define RUXEL_ROW_SET_SIZE(n) (offsetof(RuxelRowSet, Rows) + (size_t)(n) * sizeof(RuxelRow))

/* ------------------------------------------------------------------------ */
/* Constants of the operations                                              */
/* ------------------------------------------------------------------------ */

/* Object types reported by OpenEntry. */
#define RUXEL_OBJ_CONTAINER 4u /* an address-book container */
#define RUXEL_OBJ_PERSON 6u    /* a person (mail user) */
#define RUXEL_OBJ_DISTLIST 8u  /* a distribution list */

/* OpenEntry flag: open with the best access the provider allows. */
#define MAPI_BEST_ACCESS 0x00000010u

/* GetContentsTable flag that ruxelab tries first on the personal address
 * book. Its meaning is the provider's; a provider that does not know it
 * refuses, and ruxelab asks again with 0. */
#define RUXEL_CONTENTS_EXTENDED 0x00100000u

/* SeekRow origin: the first row. */
#define RUXEL_SEEK_BEGINNING 0u

/* Dialog flag and well recipient types of the address dialog. */
#define DIALOG_MODAL 0x00000001u
#define MAPI_TO 1u
#define MAPI_CC 2u
#define MAPI_BCC 3u

/* The address dialog's parameter block. ruxelab fills the container, the
 * flags, the wells and their titles and types, and zeroes every other
 * member (the provider's defaults apply to them). */
typedef struct ADRPARM {
    uint32_t ContainerIdSize;      /* container shown: its identifier */
    const uint8_t* ContainerId;    /* (the personal address book) */
    uint32_t Flags;                /* DIALOG_MODAL */
    uint32_t WellCount;            /* number of wells: 2 or 3 */
    uint32_t FocusedWell;          /* 0: the first */
    const char* const* WellTitles; /* WellCount zero-terminated titles */
    const uint32_t* WellTypes;     /* WellCount types: MAPI_TO, ... */
    const char* Caption;           /* zero: the provider's caption */
    const char* NewEntryTitle;     /* zero */
    const char* WellsTitle;        /* zero */
    uint32_t HelpContext;          /* zero */
    const char* HelpFile;          /* zero */
    void* Callback;                /* zero */
    void* CallbackContext;         /* zero */
    const void* Restriction;       /* zero */
} ADRPARM;

/* ------------------------------------------------------------------------ */
/* Objects                                                                  */
/* ------------------------------------------------------------------------ */

typedef struct RuxelProvAddrBook RuxelProvAddrBook;
typedef struct RuxelProvWab RuxelProvWab;
typedef struct RuxelProvEntry RuxelProvEntry;
typedef struct RuxelProvTable RuxelProvTable;

/* The address book. */
typedef struct RuxelProvAddrBookOps {
    /* Drops one reference; returns the references left. */
    uint32_t (*Release)(RuxelProvAddrBook* self);
    /* The entry identifier of the personal address book, in a buffer. */
    int32_t (*GetPAB)(RuxelProvAddrBook* self, uint32_t* idSize, uint8_t** id);
    /* Opens an entry by its identifier. ruxelab passes a null interface and
     * MAPI_BEST_ACCESS, and receives the object type (RUXEL_OBJ_*) and the
     * object, which it releases. */
    int32_t (*OpenEntry)(RuxelProvAddrBook* self, uint32_t idSize, const uint8_t* id,
                         const void* iface, uint32_t flags, uint32_t* objectType,
                         RuxelProvEntry** object);
    /* Runs the modal address dialog. On entry *recipients holds the list of
     * the previous confirmed dialog of the connection, or null; it stays
     * ruxelab's. On success (0) the provider gives that list back (as
     * FreeBuffer would, the rows' values and the list) and stores the list of
     * what the wells hold, or null when they are empty; each entry holds
     * PR_ENTRYID, PR_DISPLAY_NAME and PR_RECIPIENT_TYPE (the well's type).
     * ruxelab then owns the new list. On any other result *recipients must
     * be left as it was. */
    int32_t (*Address)(RuxelProvAddrBook* self, void* ownerWindow, const ADRPARM* params,
                       RuxelRowSet** recipients);
} RuxelProvAddrBookOps;

struct RuxelProvAddrBook {
    const RuxelProvAddrBookOps* Ops;
};

/* The WAB object: gives back buffers. */
typedef struct RuxelProvWabOps {
    uint32_t (*Release)(RuxelProvWab* self);
    /* Frees a buffer the provider handed out, with all its parts. */
    int32_t (*FreeBuffer)(RuxelProvWab* self, void* buffer);
} RuxelProvWabOps;

struct RuxelProvWab {
    const RuxelProvWabOps* Ops;
};

/* An opened entry. A container and a distribution list answer
 * GetContentsTable, a person answers GetProps; other operations on an entry
 * return RUXEL_PROV_E_NO_SUPPORT. */
typedef struct RuxelProvEntryOps {
    uint32_t (*Release)(RuxelProvEntry* self);
    /* The table of the entries it holds; each row has at least PR_ENTRYID
     * and PR_DISPLAY_NAME, in the provider's order. */
    int32_t (*GetContentsTable)(RuxelProvEntry* self, uint32_t flags, RuxelProvTable** table);
    /* One value per requested tag, in the order of the request; a missing
     * property comes back with the type RUXEL_PT_ERROR. ruxelab passes
     * flags 0. */
    int32_t (*GetProps)(RuxelProvEntry* self, const RuxelTagList* tags, uint32_t flags,
                        uint32_t* valueCount, RuxelPropValue** values);
} RuxelProvEntryOps;

struct RuxelProvEntry {
    const RuxelProvEntryOps* Ops;
};

/* A contents table. */
typedef struct RuxelProvTableOps {
    uint32_t (*Release)(RuxelProvTable* self);
    /* Moves to origin + rowCount; ruxelab passes RUXEL_SEEK_BEGINNING, 0 and
     * a null rowsSought. */
    int32_t (*SeekRow)(RuxelProvTable* self, uint32_t origin, int32_t rowCount,
                       int32_t* rowsSought);
    /* The next rows, at most rowCount of them (ruxelab asks for 1 and passes
     * flags 0); at the end a row set with no row, or null. ruxelab handles
     * every row of the set it receives. */
    int32_t (*QueryRows)(RuxelProvTable* self, int32_t rowCount, uint32_t flags,
                         RuxelRowSet** rows);
} RuxelProvTableOps;

struct RuxelProvTable {
    const RuxelProvTableOps* Ops;
};

/* ------------------------------------------------------------------------ */
/* Entry point                                                              */
/* ------------------------------------------------------------------------ */

/* Name of the function every provider library exports. */
#define RUXEL_PROVIDER_ENTRY_NAME "WABOpen"

/* Opens the provider: stores the address book and the WAB object, one
 * reference each. ruxelab passes a null parameter block and 0, and treats
 * any result but 0 as a failure, after which it releases whatever objects
 * were stored. A provider that fails may leave the system error that says
 * why in errno (GetLastError on Windows): ruxelab clears it before the call
 * and, when it is set after a failure, makes it the last error
 * (ruxelGetLastError). */
typedef int32_t (*RuxelWabOpenFunction)(RuxelProvAddrBook** addrBook, RuxelProvWab** wab,
                                        void* params, uint32_t reserved);

#ifdef __cplusplus
}
#endif

#endif /* RUXELAB_PROVIDER_H */
