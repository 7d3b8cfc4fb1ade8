/*
 * ruxelab: the names and texts of the status codes.
 *
 * RUXEL_STATUS_LIST is the one list of every status code the library has:
 * its name (the constant in ruxelab.h), its value and one sentence saying
 * what it means. The lookups below, the command-line program's messages and
 * the table in docs/status-codes.md are all made from it, and the unit tests
 * check that it names every status constant of ruxelab.h with its value and
 * every status the library's sources return.
 *
 * A code marked "Internal" is one that a step inside the library returns but
 * that no function of ruxelab.h passes on to its caller.
 *
 * Usable from C99 and C++; included by ruxelab.h.
 */
#ifndef RUXELAB_STATUS_H
#define RUXELAB_STATUS_H

#include <stddef.h>
#include <stdint.h>

/* clang-format off */
#define RUXEL_STATUS_LIST(X) \
    X(RUXEL_OK, 0, "The call succeeded.") \
    X(RUXEL_PICKER_CANCELLED, 1, "The recipient dialog of ruxelOpenWAB reported failure or was cancelled; this is not an error.") \
    X(RUXEL_E_NOT_FOUND, -2, "Internal: a group to check is out of range, or the import's duplicate set cannot allocate its first entry.") \
    X(RUXEL_E_FILE_OPEN, -11101, "The address-book file, a vCard file or the settings file cannot be opened or read in the requested mode; ruxelGetLastError gives the system error.") \
    X(RUXEL_E_WAB_OPEN, -11102, "The open entry point of the address-book provider reported failure; ruxelGetLastError gives the system error the provider left, when it left one.") \
    X(RUXEL_E_SPEED_DIAL_OPEN, -11103, "The speed-dial file cannot be opened, created or read to its end.") \
    X(RUXEL_E_FILE_WRITE, -11104, "A file could not be written completely and its previous content was kept; ruxelGetLastError gives the system error.") \
    X(RUXEL_E_END_OF_FILE, -12101, "Internal: no further line can be read from the file.") \
    X(RUXEL_E_READ_NOT_OPEN, -14101, "Internal: a line was read while no file was open.") \
    X(RUXEL_E_CLOSE_NOT_OPEN, -14102, "Internal: a file was closed while none was open.") \
    X(RUXEL_E_REWIND_NOT_OPEN, -14103, "A file was rewound while none was open.") \
    X(RUXEL_E_NO_CARD, -14104, "Internal: the address-book file holds no further address record.") \
    X(RUXEL_E_NO_GROUP, -14105, "Internal: the address-book file holds no further group record.") \
    X(RUXEL_E_WRITE_NOT_OPEN, -14106, "The whole book was to be written while no file was open.") \
    X(RUXEL_E_ALLOC_ADDRESSES, -21101, "The address array cannot be allocated or resized: out of memory.") \
    X(RUXEL_E_ALLOC_GROUPS, -21102, "The group array cannot be allocated or resized: out of memory.") \
    X(RUXEL_E_ALLOC_MEMBER_MARKS, -21103, "The marks of the member list cannot be allocated or resized: out of memory.") \
    X(RUXEL_E_ALLOC_MEMBER_LIST, -21104, "The member list cannot be allocated or resized: out of memory.") \
    X(RUXEL_E_ALLOC_SELECT_DIAL, -21105, "The select-dial list cannot be allocated or resized: out of memory.") \
    X(RUXEL_E_ALLOC_CHECK_LIST, -21106, "A list of the destination check cannot grow, so it lacks labels: out of memory.") \
    X(RUXEL_E_ALLOC_SPEED_DIAL, -21107, "The addresses of a speed-dial slot cannot be allocated: out of memory.") \
    X(RUXEL_E_ALLOC_BOOK, -21108, "The book cannot be allocated: out of memory.") \
    X(RUXEL_E_ALLOC_SESSION, -21109, "The provider connection cannot be allocated: out of memory.") \
    X(RUXEL_E_ALLOC_SEEN_SET, -21110, "An entry of the import's duplicate set cannot be allocated: out of memory.") \
    X(RUXEL_E_ALLOC_TAG_LIST, -21111, "The property list for reading a contact cannot be allocated: out of memory.") \
    X(RUXEL_E_NULL_INIT_ADDR_BOOK, -22101, "ruxelInitAddrBook was given a null out pointer.") \
    X(RUXEL_E_NULL_EXIT_ADDR_BOOK, -22102, "ruxelExitAddrBook was given a null book.") \
    X(RUXEL_E_NULL_RESET_ADDR_BOOK, -22103, "ruxelResetAddrBook was given a null book.") \
    X(RUXEL_E_NULL_LOAD_ADDR_BOOK, -22104, "ruxelLoadAddrBook was given a null book or path.") \
    X(RUXEL_E_NULL_SAVE_ADDR_BOOK, -22105, "ruxelSaveAddrBook was given a null book or path.") \
    X(RUXEL_E_NULL_GET_ADDR_DATA_NUM, -22106, "ruxelGetAddrDataNum was given a null book or count.") \
    X(RUXEL_E_NULL_GET_ADDR_DATA, -22107, "ruxelGetAddrData was given a null book or record.") \
    X(RUXEL_E_NULL_SET_ADDR_DATA, -22108, "ruxelSetAddrData was given a null book or record.") \
    X(RUXEL_E_NULL_ADD_ADDR_DATA, -22109, "ruxelAddAddrData was given a null book or record.") \
    X(RUXEL_E_NULL_DELETE_ADDR_DATA, -22110, "ruxelDeleteAddrData was given a null book.") \
    X(RUXEL_E_NULL_GET_GROUP_DATA_NUM, -22111, "ruxelGetGroupDataNum was given a null book or count.") \
    X(RUXEL_E_NULL_GET_GROUP_DATA, -22112, "ruxelGetGroupData was given a null book or record.") \
    X(RUXEL_E_NULL_SET_GROUP_DATA, -22113, "ruxelSetGroupData was given a null book or record.") \
    X(RUXEL_E_NULL_ADD_GROUP_DATA, -22114, "ruxelAddGroupData was given a null book or record.") \
    X(RUXEL_E_NULL_DELETE_GROUP_DATA, -22115, "ruxelDeleteGroupData was given a null book.") \
    X(RUXEL_E_NULL_SET_SPEED_DIAL, -22117, "ruxelSetSpeedDialFromIndexData was given a null book or entry.") \
    X(RUXEL_E_NULL_GET_SPEED_DIAL_DATA_NUM, -22118, "ruxelGetSpeedDialDataNum was given a null book or count.") \
    X(RUXEL_E_NULL_GET_SPEED_DIAL_DATA, -22119, "ruxelGetSpeedDialData was given a null book or record.") \
    X(RUXEL_E_NULL_GET_SELECT_DIAL_DATA_NUM, -22120, "ruxelGetSelectDialDataNum was given a null book or count.") \
    X(RUXEL_E_NULL_GET_SELECT_DIAL_DATA, -22121, "ruxelGetSelectDialData was given a null book or record.") \
    X(RUXEL_E_NULL_SET_SELECT_DIAL_DATA, -22122, "ruxelSetSelectDialData was given a null book or record.") \
    X(RUXEL_E_NULL_ADD_SELECT_DIAL_DATA, -22123, "ruxelAddSelectDialData was given a null book or record.") \
    X(RUXEL_E_NULL_DELETE_SELECT_DIAL_DATA, -22124, "ruxelDeleteSelectDialData was given a null book.") \
    X(RUXEL_E_NULL_GET_SELECT_MEMBER_DATA_NUM, -22125, "ruxelGetSelectMemberDataNum was given a null book or count.") \
    X(RUXEL_E_NULL_GET_SELECT_MEMBER_DATA, -22126, "ruxelGetSelectMemberData was given a null book or record.") \
    X(RUXEL_E_NULL_SET_SEND_MODE, -22127, "ruxelSetSendMode was given a null book.") \
    X(RUXEL_E_NULL_OPEN_MAPI_AB, -22128, "ruxelOpenMapiAB was given a null book.") \
    X(RUXEL_E_NULL_LOAD_MAPI_AB, -22129, "ruxelLoadMapiAB was given a null book.") \
    X(RUXEL_E_NULL_SAVE_WAB, -22130, "ruxelSaveWAB was given a null book.") \
    X(RUXEL_E_NULL_LOAD_SPEED_DIAL, -22131, "ruxelLoadSpeedDial was given a null book.") \
    X(RUXEL_E_NULL_SAVE_SPEED_DIAL, -22132, "ruxelSaveSpeedDial was given a null book.") \
    X(RUXEL_E_NULL_DELETE_SPEED_DIAL, -22133, "ruxelDeleteSpeedDial was given a null book.") \
    X(RUXEL_E_NULL_GET_SPEED_DIAL_INFO, -22134, "ruxelGetSpeedDialInfo was given a null book or record.") \
    X(RUXEL_E_NULL_EXIT_WAB, -22135, "ruxelExitWAB was given a null connection.") \
    X(RUXEL_E_NULL_OPEN_WAB, -22136, "ruxelOpenWAB was given a null book.") \
    X(RUXEL_E_NULL_LOAD_WAB, -22137, "ruxelLoadWAB was given a null book.") \
    X(RUXEL_E_NULL_CHECK_SELECT_DIAL_DATA, -22138, "ruxelCheckSelectDialData was given a null book, entry or options.") \
    X(RUXEL_E_NULL_GET_ILLEGAL_MEMBER, -22139, "ruxelGetIllegalMember was given a null book, or a null buffer with a size above 0.") \
    X(RUXEL_E_NULL_SAVE_ADDR_BOOK_EX, -22140, "ruxelSaveAddrBookEx was given a null book or path.") \
    X(RUXEL_E_NULL_INIT_WAB, -22141, "ruxelInitWAB was given a null out pointer.") \
    X(RUXEL_E_NULL_LOAD_ADDR_BOOK_EX, -22149, "ruxelLoadAddrBookEx was given a null book or path.") \
    X(RUXEL_E_ADDR_INDEX_GET, -30101, "ruxelGetAddrData: no address has that position.") \
    X(RUXEL_E_ADDR_INDEX_SET, -30102, "ruxelSetAddrData: no address has that position.") \
    X(RUXEL_E_ADDR_INDEX_DELETE, -30103, "ruxelDeleteAddrData: no address has that position.") \
    X(RUXEL_E_GROUP_INDEX_GET, -30104, "ruxelGetGroupData: no group has that position.") \
    X(RUXEL_E_GROUP_INDEX_SET, -30105, "ruxelSetGroupData: no group has that position.") \
    X(RUXEL_E_GROUP_INDEX_DELETE, -30106, "ruxelDeleteGroupData: no group has that position.") \
    X(RUXEL_E_SPEED_DIAL_SLOT_SET, -30107, "ruxelSetSpeedDialFromIndexData: the slot number is above 9.") \
    X(RUXEL_E_SPEED_DIAL_ADDR_INDEX, -30108, "ruxelSetSpeedDialFromIndexData: the entry names an address that does not exist; the slot is now empty.") \
    X(RUXEL_E_SPEED_DIAL_GROUP_INDEX, -30109, "ruxelSetSpeedDialFromIndexData: the entry names a group that does not exist; the slot is now empty.") \
    X(RUXEL_E_SPEED_DIAL_SLOT_DELETE, -30110, "ruxelDeleteSpeedDial: the slot number is above 9.") \
    X(RUXEL_E_SPEED_DIAL_SLOT_ADD, -30111, "The slot number is above 9 where an address is added to a slot.") \
    X(RUXEL_E_SPEED_DIAL_FULL, -30112, "The speed-dial slot already holds 50 addresses; the slot is now empty.") \
    X(RUXEL_E_SPEED_DIAL_MEMBER_GET, -30113, "ruxelGetSpeedDialData: the slot number is above 9 or the slot has no address at that position.") \
    X(RUXEL_E_SPEED_DIAL_SLOT_COUNT, -30114, "ruxelGetSpeedDialDataNum: the slot number is above 9.") \
    X(RUXEL_E_SPEED_DIAL_SLOT_INFO, -30115, "ruxelGetSpeedDialInfo: the slot number is above 9.") \
    X(RUXEL_E_EXPAND_ADDR_INDEX, -30116, "Internal: an address to expand into the member list does not exist.") \
    X(RUXEL_E_EXPAND_GROUP_INDEX, -30117, "Internal: a group to expand into the member list does not exist.") \
    X(RUXEL_E_SELECT_DIAL_INDEX_GET, -30118, "ruxelGetSelectDialData: the select-dial list has no entry at that position.") \
    X(RUXEL_E_SELECT_DIAL_INDEX_SET, -30119, "ruxelSetSelectDialData: the select-dial list has no entry at that position.") \
    X(RUXEL_E_SELECT_DIAL_INDEX_DELETE, -30120, "ruxelDeleteSelectDialData: the select-dial list has no entry at that position.") \
    X(RUXEL_E_MEMBER_INDEX_GET, -30121, "ruxelGetSelectMemberData: the member list has no entry at that position.") \
    X(RUXEL_E_SESSION_NO_BOOK, -30122, "Internal: the book to connect to the provider is null.") \
    X(RUXEL_E_IMPORT_NOT_OPEN, -30124, "Internal: the provider is not open for the import.") \
    X(RUXEL_E_ROOT_NOT_CONTAINER, -30125, "The root entry of the provider's address book is not a container.") \
    X(RUXEL_E_ENTRY_NO_ID, -30126, "Internal: a provider entry whose type is looked up has no entry identifier.") \
    X(RUXEL_E_CONTACT_NO_ID, -30127, "Internal: a contact's row holds no entry identifier.") \
    X(RUXEL_E_CONTACT_NOT_MAILUSER, -30128, "Internal: an opened contact is not a mail user.") \
    X(RUXEL_E_CONTACT_NO_OBJECT, -30129, "Internal: opening a contact yields no object.") \
    X(RUXEL_E_CONTACT_NO_PROPS, -30130, "Internal: a contact's properties come back empty.") \
    X(RUXEL_E_LIST_NO_ID, -30131, "Internal: a distribution list's row holds no entry identifier.") \
    X(RUXEL_E_LIST_NOT_DISTLIST, -30132, "Internal: an opened distribution list is not a distribution list.") \
    X(RUXEL_E_PICKER_NOT_OPEN, -30133, "Internal: the provider is not open for the recipient picker.") \
    X(RUXEL_E_SPEED_DIAL_SLOT_RESIZE, -30134, "The slot number is above 9 where a slot's addresses are resized.") \
    X(RUXEL_E_CHECK_ADDR_INDEX, -30135, "Internal: an address to check does not exist.") \
    X(RUXEL_E_READ_ONLY_SAVE_ADDR_BOOK, -30136, "ruxelSaveAddrBook: the book was filled from the address-book provider and is read-only.") \
    X(RUXEL_E_READ_ONLY_SET_ADDR_DATA, -30137, "ruxelSetAddrData: the book was filled from the address-book provider and is read-only.") \
    X(RUXEL_E_READ_ONLY_ADD_ADDR_DATA, -30138, "ruxelAddAddrData: the book was filled from the address-book provider and is read-only.") \
    X(RUXEL_E_READ_ONLY_DELETE_ADDR_DATA, -30139, "ruxelDeleteAddrData: the book is read-only; from the provider functions (alias RUXEL_E_WAB_UNSUPPORTED_SYSTEM): the system is one on which the address-book provider is not used.") \
    X(RUXEL_E_READ_ONLY_SET_GROUP_DATA, -30140, "ruxelSetGroupData: the book was filled from the address-book provider and is read-only.") \
    X(RUXEL_E_READ_ONLY_ADD_GROUP_DATA, -30141, "ruxelAddGroupData: the book was filled from the address-book provider and is read-only.") \
    X(RUXEL_E_READ_ONLY_DELETE_GROUP_DATA, -30142, "ruxelDeleteGroupData: the book was filled from the address-book provider and is read-only.") \
    X(RUXEL_E_READ_ONLY_SET_SELECT_DIAL_DATA, -30143, "ruxelSetSelectDialData: the book was filled from the address-book provider and is read-only.") \
    X(RUXEL_E_READ_ONLY_ADD_SELECT_DIAL_DATA, -30144, "ruxelAddSelectDialData: the book was filled from the address-book provider and is read-only.") \
    X(RUXEL_E_READ_ONLY_DELETE_SELECT_DIAL_DATA, -30145, "ruxelDeleteSelectDialData: the book was filled from the address-book provider and is read-only.") \
    X(RUXEL_E_SAVE_WAB_NOT_EXTERNAL, -30146, "ruxelSaveWAB: the book was not filled from the address-book provider.") \
    X(RUXEL_E_SPEED_DIAL_SLOT_INFO_SET, -30147, "The slot number is above 9 where a slot's summary is stored.") \
    X(RUXEL_E_READ_ONLY_SAVE_ADDR_BOOK_EX, -30150, "ruxelSaveAddrBookEx: the book was filled from the address-book provider and is read-only.") \
    X(RUXEL_E_MAPI_UNAVAILABLE, -30151, "No MAPI address book is offered.") \
    X(RUXEL_E_MAPI_CONNECT, -30152, "Connecting to a MAPI address book is not offered.") \
    X(RUXEL_E_WAB_NO_PAB_ID, -40103, "The provider gives no entry identifier for its personal address book.") \
    X(RUXEL_E_WAB_PAB_OPEN, -40104, "The provider's personal address book cannot be opened.") \
    X(RUXEL_E_WAB_SEEK, -40106, "The provider's contents table cannot be positioned at its start.") \
    X(RUXEL_E_WAB_QUERY_ROWS, -40107, "Rows cannot be read from the provider's contents table.") \
    X(RUXEL_E_WAB_ENTRY_OPEN, -40108, "Internal: a provider entry cannot be opened to look up its type.") \
    X(RUXEL_E_WAB_CONTACT_OPEN, -40109, "Internal: a contact of the provider cannot be opened.") \
    X(RUXEL_E_WAB_CONTACT_PROPS, -40110, "Internal: a contact's properties cannot be fetched from the provider.") \
    X(RUXEL_E_WAB_LIST_OPEN, -40111, "Internal: a distribution list of the provider cannot be opened.") \
    X(RUXEL_E_WAB_LIST_TABLE, -40112, "Internal: a distribution list's contents table cannot be obtained.") \
    X(RUXEL_E_WAB_LIST_SEEK, -40113, "Internal: a distribution list's contents table cannot be positioned at its start.") \
    X(RUXEL_E_WAB_LIST_QUERY_ROWS, -40114, "Internal: rows cannot be read from a distribution list's contents table.") \
    X(RUXEL_E_WAB_PICKER_NO_PAB_ID, -40115, "The recipient picker gets no entry identifier for the provider's personal address book.") \
    X(RUXEL_E_WAB_LIBRARY_LOAD, -40116, "The address-book provider library cannot be loaded.") \
    X(RUXEL_E_WAB_NO_ENTRY_POINT, -40117, "The address-book provider library has no open entry point.")

/* Other names of a code of the list: A(alias, name). */
#define RUXEL_STATUS_ALIASES(A) \
    A(RUXEL_E_WAB_UNSUPPORTED_SYSTEM, RUXEL_E_READ_ONLY_DELETE_ADDR_DATA)
/* clang-format on */

#ifdef __cplusplus
extern "C" {
#endif

/* The texts that ruxelStatusName and ruxelStatusText give for a value that
 * is not a status code of this library: neither ever returns a null pointer,
 * so printf("%s", ruxelStatusText(rc)) is always safe. */
#define RUXEL_STATUS_UNKNOWN_NAME "unknown status"
/* The macro expands to a string literal, so the pointer a caller receives has static storage: it
   stays valid for the life of the program and must be neither freed nor written to. Compare it by
   content with strcmp, not by address, because the same literal used in two translation units may
   have two addresses. No sentence in RUXEL_STATUS_LIST equals this one, and it must stay that way
   for the comparison to tell an unknown value from a known one. The number itself is not part of
   the text, so a message that needs it has to print the status separately. */
#define RUXEL_STATUS_UNKNOWN_TEXT "This value is not a status code of ruxelab."

/* The name of a status code ("RUXEL_E_FILE_OPEN" for -11101), or
 * RUXEL_STATUS_UNKNOWN_NAME for a value that is not one. */
static inline const char* ruxelStatusName(int32_t status) {
    /* The status values become the case labels here, so two list entries with the same value would
       not compile. This is why a second name for a value belongs in RUXEL_STATUS_ALIASES and not
       in the list. An alias therefore never comes back from this lookup: passing
       RUXEL_E_WAB_UNSUPPORTED_SYSTEM, which stands for -30139, yields
       "RUXEL_E_READ_ONLY_DELETE_ADDR_DATA". The order of the entries has no effect on the result,
       and the gaps between the values need no entry of their own. */
    switch (status) {
/* Turns one list entry into one case. The # operator takes the argument as it is spelled and does
   not expand it first, so the result is the constant's name even where that name is itself a macro
   for a number. Passing the name through a further macro layer before the # would lose this. The
   parameters must keep the order of the list entries (name, value, text), although the text goes
   unused here. The closing semicolon belongs to the macro because the list puts no separator
   between its entries. */
#define RUXEL_STATUS_NAME_CASE(name, value, text) \
    case value:                                   \
        return #name;
        /* The list is expanded at this point with the macro above as its X, so the entry for
           -11101 becomes: case -11101: return "RUXEL_E_FILE_OPEN"; and likewise for the others.
           Each case returns at once, so none falls through into the next. The helper macro has to
           be defined before this line and can be dropped right after it, which keeps its name out
           of the sources that include this header. The whole expansion counts as one source line,
           so a compiler error about a single entry may be reported here. */
        RUXEL_STATUS_LIST(RUXEL_STATUS_NAME_CASE)
#undef RUXEL_STATUS_NAME_CASE
        default:
            /* Reached by any value without an entry, for example 2, or -22116, which lies in a gap
               between -22115 and -22117. Do not pass a provider's RUXEL_PROV_ results to this
               function: they are a separate set of numbers that partly overlaps this one.
               RUXEL_PROV_E_FAIL (-1) would end here, but RUXEL_PROV_E_NOT_FOUND (-2) would come
               back as "RUXEL_E_NOT_FOUND", and the warning RUXEL_PROV_W_ERRORS_RETURNED (1) as
               "RUXEL_PICKER_CANCELLED". */
            return RUXEL_STATUS_UNKNOWN_NAME;
    }
}

/* One sentence on what a status code means, or RUXEL_STATUS_UNKNOWN_TEXT for
 * a value that is not a status code of this library. */
static inline const char* ruxelStatusText(int32_t status) {
    /* Built from the same list as the switch in ruxelStatusName, so both functions know exactly
       the same values, and a new list entry reaches both without a change here. The lookup
       allocates nothing and keeps no state, so it can run on several threads at once and also
       while an out-of-memory status is being reported. Since an alias shares its value with a
       listed name, one sentence has to serve both: the text for -30139 covers the read-only book
       as well as the unsupported system. */
    switch (status) {
/* Uses the same three parameters as the macro for the names, but returns the text and leaves the
   name unused. The text must be a string literal, since the caller keeps the returned pointer
   without owning it; a pointer to a temporary buffer would not outlive the call. Commas inside the
   quotes do not split the macro's arguments, so a sentence may contain them, as several in the
   list do. A quotation mark or a backslash within a sentence has to be escaped as in any other
   literal. */
#define RUXEL_STATUS_TEXT_CASE(name, value, text) \
    case value:                                   \
        return text;
        /* For the entry RUXEL_E_SPEED_DIAL_FULL this produces a case for -30112 that returns the
           sentence about the slot already holding 50 addresses, and for RUXEL_OK a case for 0 that
           returns "The call succeeded." The two results that are not errors, 0 and 1, are handled
           like the negative codes, so a caller may look up a status without testing its sign
           first. Rewording a sentence in the list changes what is returned here but leaves the
           names and values alone, so code should branch on the status and not on its text. */
        RUXEL_STATUS_LIST(RUXEL_STATUS_TEXT_CASE)
#undef RUXEL_STATUS_TEXT_CASE
        default:
            /* Taken for the same values for which ruxelStatusName gives its own unknown text, so
               the two results can be printed side by side without contradicting each other. With
               this branch each path through the switch returns a string; without it, a value
               outside the list would run off the end of a function that has to return a pointer,
               and using that result would be undefined. Keep the branch even when the list seems
               complete, because the argument can be any 32-bit number. */
            return RUXEL_STATUS_UNKNOWN_TEXT;
    }
}

#ifdef __cplusplus
}
#endif

#endif /* RUXELAB_STATUS_H */
