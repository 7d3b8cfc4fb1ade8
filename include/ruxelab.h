/*
 * ruxelab: address book and destinations of a PC fax application.
 *
 * Plain C interface, usable from C99 and C++. Every function returns a signed
 * 32-bit status (0 success, a negative RUXEL_E_* code on failure) unless its
 * comment says otherwise. Handles are opaque; records are fixed-size plain
 * structures owned by the caller, copied in and out by the library.
 *
 * Text is 8-bit text in the system code page (on Linux: the codeset of the
 * LC_CTYPE locale; the C/POSIX locale counts as UTF-8). A text field of n bytes
 * holds at most n - 1 bytes and a terminating zero.
 *
 * Null pointers: every function that takes a book or connection handle returns
 * its own null code (RUXEL_E_NULL_*) when the handle is null and does nothing
 * else. The same code answers a null required pointer (an out count, a record,
 * a path, an out handle). Exceptions never cross this interface.
 *
 * Threads: a book or a connection is used by one thread at a time; separate
 * books may be used by separate threads at the same time. The last-error
 * value and the settings path are shared by every caller. The path may be
 * set while other threads load or save: each load or save uses the whole
 * path as it was before or after the change, never a mix. The last-error
 * value is that of the latest failed open in any thread.
 *
 * Windows: the library is ruxelab.dll (32-bit), with the import library
 * libruxelab.dll.a. It exports exactly the 47 functions below, by their
 * undecorated names and by ordinals 1 to 47 in ASCII order of the names, in
 * the plain C calling convention (cdecl, the compiler's default; no
 * __stdcall). It needs nothing but Windows' own DLLs (kernel32, advapi32,
 * msvcrt). A caller includes this header (functions are then declared
 * __declspec(dllimport)) and links the import library, or loads the DLL with
 * LoadLibraryA and GetProcAddress by name. On Windows:
 *   - text is in the system's ANSI code page (GetACP()), double-byte code
 *     pages (932, 936, 949, 950) walked with the system's lead-byte tables;
 *   - the last-error value (ruxelGetLastError) is the GetLastError() code of
 *     the failed open, for example 2 for a missing file and 32
 *     (ERROR_SHARING_VIOLATION) for a file another open holds;
 *   - the Windows directory, where ruxst04a.ini and ruxsdial.dat live by
 *     default, is the system's (GetWindowsDirectoryA); the WINDIR variable
 *     is not read;
 *   - the address-book provider library is named by the default value of
 *     the registry key "Software\Microsoft\WAB\DLLPath" under
 *     HKEY_LOCAL_MACHINE, else "WAB32.DLL" on the system's search path;
 *   - a card file's permission step sets an explicit access list: the
 *     file's owner full control, the Users group read, write and delete,
 *     and nobody else the right to change permissions or owner.
 * Programs that link the library statically define RUXELAB_STATIC.
 *
 * Version and ABI: RUXELAB_VERSION_MAJOR, _MINOR, _PATCH and
 * RUXELAB_VERSION_NUMBER (ruxelab_version.h) give the version of these
 * headers. The shared library's SONAME is libruxelab.so.1 for as long as the
 * interface stays compatible: within it no function is removed or changes
 * its parameters, its return values or its calling convention, no record
 * changes its size or the offset, size or meaning of a field, and status
 * codes keep their values; new functions, status codes and values of a field
 * may be added in a minor version. A program built against an earlier 1.x
 * version runs with every later one. Any incompatible change gives the
 * library a new SONAME (libruxelab.so.2) and a new Debian package
 * (libruxelab2), which can be installed next to this one; programs are then
 * rebuilt to move to it.
 */
#ifndef RUXELAB_H
#define RUXELAB_H

#include <stddef.h>
#include <stdint.h>

#include "ruxelab_version.h"

#if defined(_WIN32)
#if defined(RUXELAB_BUILDING)
#define RUXEL_API __declspec(dllexport)
#elif defined(RUXELAB_STATIC)
#define RUXEL_API
#else
#define RUXEL_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define RUXEL_API __attribute__((visibility("default")))
#else
#define RUXEL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------ */
/* Records                                                                  */
/* ------------------------------------------------------------------------ */

/* Bytes of an AddrData that cross the interface (Name through SendMode). */
#define RUXEL_ADDR_PUBLIC_SIZE 804
/* Most member slots of a group and most addresses of a speed-dial slot. */
#define RUXEL_MAX_GROUP_MEMBERS 50
/* Size of the settings-path buffer returned by ruxelSetSettingFile. */
#define RUXEL_PATH_SIZE 260
/* Number of speed-dial slots (0 to 9). */
#define RUXEL_SPEED_DIAL_SLOTS 10

/* One address, 1020 bytes. Only the first 804 bytes cross the interface:
 * the exports read and write Name through SendMode and nothing after. */
typedef struct AddrData {
    char Name[65];
    char Honorific[33];
    char Company[65];
    char Department[65];
    char Title[33];
    char Street[129];
    char City[33];
    char State[33];
    char PostalCode[17];
    char Country[33];
    char WorkPhone[41];
    char HomePhone[41];
    char FaxNumber[41];
    char MobilePhone[41];
    char Email[65];
    char DeviceAddress[65];
    uint16_t LongCall; /* kept with the address, never interpreted */
    uint16_t SendMode; /* RUXEL_SEND_* */
    /* Library-internal part: never copied across the interface. */
    char AltName[200];
    uint8_t Reserved[4];
    uint32_t CheckFlags;   /* RUXEL_CHECK_* of the last check */
    uint32_t TruncFlags;   /* RUXEL_TRUNC_* of the import */
    uint32_t DisplayFlags; /* RUXEL_DISPLAY_ALT_NAME */
} AddrData;

/* AddrData.SendMode values. */
#define RUXEL_SEND_NONE 0
#define RUXEL_SEND_FAX 1
#define RUXEL_SEND_EMAIL 2
#define RUXEL_SEND_DEVICE 3
#define RUXEL_SEND_HOME_FAX 0x0101 /* fax, made from a contact's home fax */

/* AddrData.DisplayFlags: show Name followed by " (AltName)". */
#define RUXEL_DISPLAY_ALT_NAME 0x0001

/* AddrData.TruncFlags: one bit per text field cut on import. */
#define RUXEL_TRUNC_NAME 0x0001
#define RUXEL_TRUNC_HONORIFIC 0x0002
#define RUXEL_TRUNC_COMPANY 0x0004
#define RUXEL_TRUNC_DEPARTMENT 0x0008
#define RUXEL_TRUNC_TITLE 0x0010
#define RUXEL_TRUNC_STREET 0x0020
#define RUXEL_TRUNC_CITY 0x0040
#define RUXEL_TRUNC_STATE 0x0080
#define RUXEL_TRUNC_POSTAL_CODE 0x0100
#define RUXEL_TRUNC_COUNTRY 0x0200
#define RUXEL_TRUNC_WORK_PHONE 0x0400
#define RUXEL_TRUNC_HOME_PHONE 0x0800
#define RUXEL_TRUNC_FAX_NUMBER 0x1000
#define RUXEL_TRUNC_MOBILE_PHONE 0x2000
#define RUXEL_TRUNC_EMAIL 0x4000
#define RUXEL_TRUNC_DEVICE_ADDRESS 0x8000

/* One group, 272 bytes: positions of member addresses in the book. */
typedef struct GroupData {
    char Name[68];
    uint32_t MemberCount;
    uint32_t Members[RUXEL_MAX_GROUP_MEMBERS];
} GroupData;

/* One select-dial entry (a chosen destination), 8 bytes. */
typedef struct SelectDialData {
    uint32_t Index; /* position of the address or group */
    uint32_t Kind;  /* RUXEL_KIND_ADDRESS or RUXEL_KIND_GROUP */
} SelectDialData;

#define RUXEL_KIND_ADDRESS 1
#define RUXEL_KIND_GROUP 2

/* One expanded destination of the member list, 4 bytes. */
typedef struct SelectMemberData {
    uint32_t AddrIndex;
} SelectMemberData;

/* Book send filter (ruxelSetSendMode). */
#define RUXEL_FILTER_FAX 0x0001
#define RUXEL_FILTER_EMAIL 0x0002
#define RUXEL_FILTER_DEVICE 0x0004
#define RUXEL_FILTER_PER_ADDRESS 0x1000

/* Options of a destination check, 16 bytes. */
typedef struct CheckOptions {
    uint32_t Size;            /* bytes the caller filled; normally 16 */
    uint32_t UseSendMode;     /* 0: check fax numbers; else each SendMode */
    uint32_t PrefixLength;    /* added to every fax number's length */
    uint32_t MaxDestinations; /* most destinations that may pass */
} CheckOptions;

/* Result of a destination check, 20 bytes. The sizes are the buffer sizes
 * ruxelGetIllegalMember needs for each whole list (1 for an empty list). */
typedef struct CheckSummary {
    uint32_t Flags; /* RUXEL_SUMMARY_* */
    uint32_t BadAddressSize;
    uint32_t MissingAddressSize;
    uint32_t TooLongSize;
    uint32_t BadGroupNameSize;
} CheckSummary;

#define RUXEL_SUMMARY_BAD_ADDRESS 1
#define RUXEL_SUMMARY_MISSING_ADDRESS 2
#define RUXEL_SUMMARY_TOO_LONG 4
#define RUXEL_SUMMARY_TOO_MANY 8
#define RUXEL_SUMMARY_BAD_GROUP_NAME 16

/* List types of ruxelGetIllegalMember. */
#define RUXEL_LIST_BAD_ADDRESS 0
#define RUXEL_LIST_MISSING_ADDRESS 1
#define RUXEL_LIST_TOO_LONG 2
#define RUXEL_LIST_BAD_GROUP_NAME 3

/* Result word of one checked address (stored in its CheckFlags). */
#define RUXEL_CHECK_FAX_BAD 0x001
#define RUXEL_CHECK_EMAIL_BAD 0x002
#define RUXEL_CHECK_DEVICE_BAD 0x004
#define RUXEL_CHECK_SELECTED_BAD 0x008
#define RUXEL_CHECK_FAX_EMPTY 0x010
#define RUXEL_CHECK_EMAIL_EMPTY 0x020
#define RUXEL_CHECK_DEVICE_EMPTY 0x040
#define RUXEL_CHECK_SELECTED_EMPTY 0x080
#define RUXEL_CHECK_FAX_TOO_LONG 0x100
#define RUXEL_CHECK_EMAIL_CUT 0x200
#define RUXEL_CHECK_DEVICE_CUT 0x400
#define RUXEL_CHECK_SELECTED_TOO_LONG 0x800

/* What a speed-dial slot holds, 76 bytes. */
typedef struct SpeedDialInfo {
    uint32_t Used; /* 1 when the slot holds a destination */
    uint32_t Kind; /* RUXEL_KIND_ADDRESS or RUXEL_KIND_GROUP */
    char GroupName[68];
} SpeedDialInfo;

/* One address of a speed-dial slot: the public part of an AddrData. */
typedef struct SpeedDialData {
    char Name[65];
    char Honorific[33];
    char Company[65];
    char Department[65];
    char Title[33];
    char Street[129];
    char City[33];
    char State[33];
    char PostalCode[17];
    char Country[33];
    char WorkPhone[41];
    char HomePhone[41];
    char FaxNumber[41];
    char MobilePhone[41];
    char Email[65];
    char DeviceAddress[65];
    uint16_t LongCall;
    uint16_t SendMode;
} SpeedDialData;

/* Load flags of ruxelLoadAddrBookEx. */
#define RUXEL_LOAD_TEST_WRITE 1 /* the file must open for exclusive writing */
#define RUXEL_LOAD_HOLD 2       /* keep the file open until the next save */
/* Save flags of ruxelSaveAddrBookEx. */
#define RUXEL_SAVE_BOOK 1      /* write the address-book file */
#define RUXEL_SAVE_DIAL_LIST 2 /* select-dial list to the settings file */
#define RUXEL_SAVE_MEMBERS 4   /* expanded destinations to the settings file */

/* ------------------------------------------------------------------------ */
/* Compile-time layout checks                                               */
/* ------------------------------------------------------------------------ */

#if defined(__cplusplus)
#define RUXEL_LAYOUT_CHECK(cond, name) static_assert(cond, #name)
#else
#define RUXEL_LAYOUT_CHECK(cond, name) typedef char ruxel_layout_##name[(cond) ? 1 : -1]
#endif

RUXEL_LAYOUT_CHECK(sizeof(AddrData) == 1020, addr_size);
RUXEL_LAYOUT_CHECK(offsetof(AddrData, Name) == 0, addr_name);
RUXEL_LAYOUT_CHECK(offsetof(AddrData, Honorific) == 65, addr_honorific);
RUXEL_LAYOUT_CHECK(offsetof(AddrData, Company) == 98, addr_company);
RUXEL_LAYOUT_CHECK(offsetof(AddrData, Department) == 163, addr_department);
RUXEL_LAYOUT_CHECK(offsetof(AddrData, Title) == 228, addr_title);
RUXEL_LAYOUT_CHECK(offsetof(AddrData, Street) == 261, addr_street);
RUXEL_LAYOUT_CHECK(offsetof(AddrData, City) == 390, addr_city);
RUXEL_LAYOUT_CHECK(offsetof(AddrData, State) == 423, addr_state);
RUXEL_LAYOUT_CHECK(offsetof(AddrData, PostalCode) == 456, addr_postal);
RUXEL_LAYOUT_CHECK(offsetof(AddrData, Country) == 473, addr_country);
RUXEL_LAYOUT_CHECK(offsetof(AddrData, WorkPhone) == 506, addr_work_phone);
RUXEL_LAYOUT_CHECK(offsetof(AddrData, HomePhone) == 547, addr_home_phone);
RUXEL_LAYOUT_CHECK(offsetof(AddrData, FaxNumber) == 588, addr_fax);
RUXEL_LAYOUT_CHECK(offsetof(AddrData, MobilePhone) == 629, addr_mobile);
RUXEL_LAYOUT_CHECK(offsetof(AddrData, Email) == 670, addr_email);
RUXEL_LAYOUT_CHECK(offsetof(AddrData, DeviceAddress) == 735, addr_device);
RUXEL_LAYOUT_CHECK(offsetof(AddrData, LongCall) == 800, addr_long_call);
RUXEL_LAYOUT_CHECK(offsetof(AddrData, SendMode) == 802, addr_send_mode);
RUXEL_LAYOUT_CHECK(offsetof(AddrData, AltName) == RUXEL_ADDR_PUBLIC_SIZE, addr_alt_name);
RUXEL_LAYOUT_CHECK(offsetof(AddrData, Reserved) == 1004, addr_reserved);
RUXEL_LAYOUT_CHECK(offsetof(AddrData, CheckFlags) == 1008, addr_check_flags);
RUXEL_LAYOUT_CHECK(offsetof(AddrData, TruncFlags) == 1012, addr_trunc_flags);
RUXEL_LAYOUT_CHECK(offsetof(AddrData, DisplayFlags) == 1016, addr_display_flags);
RUXEL_LAYOUT_CHECK(sizeof(GroupData) == 272, group_size);
RUXEL_LAYOUT_CHECK(offsetof(GroupData, MemberCount) == 68, group_count);
RUXEL_LAYOUT_CHECK(offsetof(GroupData, Members) == 72, group_members);
RUXEL_LAYOUT_CHECK(sizeof(SelectDialData) == 8, select_dial_size);
RUXEL_LAYOUT_CHECK(offsetof(SelectDialData, Kind) == 4, select_dial_kind);
RUXEL_LAYOUT_CHECK(sizeof(SelectMemberData) == 4, select_member_size);
RUXEL_LAYOUT_CHECK(sizeof(CheckOptions) == 16, check_options_size);
RUXEL_LAYOUT_CHECK(offsetof(CheckOptions, UseSendMode) == 4, check_options_mode);
RUXEL_LAYOUT_CHECK(offsetof(CheckOptions, PrefixLength) == 8, check_options_prefix);
RUXEL_LAYOUT_CHECK(offsetof(CheckOptions, MaxDestinations) == 12, check_options_max);
RUXEL_LAYOUT_CHECK(sizeof(CheckSummary) == 20, check_summary_size);
RUXEL_LAYOUT_CHECK(offsetof(CheckSummary, BadAddressSize) == 4, summary_bad);
RUXEL_LAYOUT_CHECK(offsetof(CheckSummary, MissingAddressSize) == 8, summary_missing);
RUXEL_LAYOUT_CHECK(offsetof(CheckSummary, TooLongSize) == 12, summary_too_long);
RUXEL_LAYOUT_CHECK(offsetof(CheckSummary, BadGroupNameSize) == 16, summary_group);
RUXEL_LAYOUT_CHECK(sizeof(SpeedDialInfo) == 76, speed_dial_info_size);
RUXEL_LAYOUT_CHECK(offsetof(SpeedDialInfo, Kind) == 4, speed_dial_info_kind);
RUXEL_LAYOUT_CHECK(offsetof(SpeedDialInfo, GroupName) == 8, speed_dial_info_name);
RUXEL_LAYOUT_CHECK(sizeof(SpeedDialData) == RUXEL_ADDR_PUBLIC_SIZE, speed_dial_data_size);
RUXEL_LAYOUT_CHECK(offsetof(SpeedDialData, FaxNumber) == 588, speed_dial_data_fax);
RUXEL_LAYOUT_CHECK(offsetof(SpeedDialData, SendMode) == 802, speed_dial_data_mode);

/* ------------------------------------------------------------------------ */
/* Status codes                                                             */
/* ------------------------------------------------------------------------ */

/* Every code with its name and a sentence on what it means is in the list of
 * ruxelab_status.h, whose ruxelStatusName and ruxelStatusText look them up. */

#define RUXEL_OK 0
/* Internal: a group to check is out of range; the import's duplicate set
 * cannot allocate its first entry. */
#define RUXEL_E_NOT_FOUND (-2)

/* -11xxx: a file cannot be opened or written. */
#define RUXEL_E_FILE_OPEN (-11101)       /* see ruxelGetLastError */
#define RUXEL_E_WAB_OPEN (-11102)        /* the provider's open entry failed */
#define RUXEL_E_SPEED_DIAL_OPEN (-11103) /* the speed-dial file cannot be opened */
#define RUXEL_E_FILE_WRITE (-11104)      /* a file could not be written completely */

/* -12xxx, -14xxx: reading and the state of the file channel. */
#define RUXEL_E_END_OF_FILE (-12101)
#define RUXEL_E_READ_NOT_OPEN (-14101)
#define RUXEL_E_CLOSE_NOT_OPEN (-14102)
#define RUXEL_E_REWIND_NOT_OPEN (-14103)
#define RUXEL_E_NO_CARD (-14104)
#define RUXEL_E_NO_GROUP (-14105)
#define RUXEL_E_WRITE_NOT_OPEN (-14106)

/* -211xx: memory cannot be allocated. */
#define RUXEL_E_ALLOC_ADDRESSES (-21101)
#define RUXEL_E_ALLOC_GROUPS (-21102)
#define RUXEL_E_ALLOC_MEMBER_MARKS (-21103)
#define RUXEL_E_ALLOC_MEMBER_LIST (-21104)
#define RUXEL_E_ALLOC_SELECT_DIAL (-21105)
/* a list of the destination check cannot grow: the lists lack labels */
#define RUXEL_E_ALLOC_CHECK_LIST (-21106)
#define RUXEL_E_ALLOC_SPEED_DIAL (-21107)
#define RUXEL_E_ALLOC_BOOK (-21108)
#define RUXEL_E_ALLOC_SESSION (-21109)
#define RUXEL_E_ALLOC_SEEN_SET (-21110)
#define RUXEL_E_ALLOC_TAG_LIST (-21111)

/* -221xx: a required handle or pointer was null (one code per export). */
#define RUXEL_E_NULL_INIT_ADDR_BOOK (-22101)
#define RUXEL_E_NULL_EXIT_ADDR_BOOK (-22102)
#define RUXEL_E_NULL_RESET_ADDR_BOOK (-22103)
#define RUXEL_E_NULL_LOAD_ADDR_BOOK (-22104)
#define RUXEL_E_NULL_SAVE_ADDR_BOOK (-22105)
#define RUXEL_E_NULL_GET_ADDR_DATA_NUM (-22106)
#define RUXEL_E_NULL_GET_ADDR_DATA (-22107)
#define RUXEL_E_NULL_SET_ADDR_DATA (-22108)
#define RUXEL_E_NULL_ADD_ADDR_DATA (-22109)
#define RUXEL_E_NULL_DELETE_ADDR_DATA (-22110)
#define RUXEL_E_NULL_GET_GROUP_DATA_NUM (-22111)
#define RUXEL_E_NULL_GET_GROUP_DATA (-22112)
#define RUXEL_E_NULL_SET_GROUP_DATA (-22113)
#define RUXEL_E_NULL_ADD_GROUP_DATA (-22114)
#define RUXEL_E_NULL_DELETE_GROUP_DATA (-22115)
#define RUXEL_E_NULL_SET_SPEED_DIAL (-22117)
#define RUXEL_E_NULL_GET_SPEED_DIAL_DATA_NUM (-22118)
#define RUXEL_E_NULL_GET_SPEED_DIAL_DATA (-22119)
#define RUXEL_E_NULL_GET_SELECT_DIAL_DATA_NUM (-22120)
#define RUXEL_E_NULL_GET_SELECT_DIAL_DATA (-22121)
#define RUXEL_E_NULL_SET_SELECT_DIAL_DATA (-22122)
#define RUXEL_E_NULL_ADD_SELECT_DIAL_DATA (-22123)
#define RUXEL_E_NULL_DELETE_SELECT_DIAL_DATA (-22124)
#define RUXEL_E_NULL_GET_SELECT_MEMBER_DATA_NUM (-22125)
#define RUXEL_E_NULL_GET_SELECT_MEMBER_DATA (-22126)
#define RUXEL_E_NULL_SET_SEND_MODE (-22127)
#define RUXEL_E_NULL_OPEN_MAPI_AB (-22128)
#define RUXEL_E_NULL_LOAD_MAPI_AB (-22129)
#define RUXEL_E_NULL_SAVE_WAB (-22130)
#define RUXEL_E_NULL_LOAD_SPEED_DIAL (-22131)
#define RUXEL_E_NULL_SAVE_SPEED_DIAL (-22132)
#define RUXEL_E_NULL_DELETE_SPEED_DIAL (-22133)
#define RUXEL_E_NULL_GET_SPEED_DIAL_INFO (-22134)
#define RUXEL_E_NULL_EXIT_WAB (-22135)
#define RUXEL_E_NULL_OPEN_WAB (-22136)
#define RUXEL_E_NULL_LOAD_WAB (-22137)
#define RUXEL_E_NULL_CHECK_SELECT_DIAL_DATA (-22138)
#define RUXEL_E_NULL_GET_ILLEGAL_MEMBER (-22139)
#define RUXEL_E_NULL_SAVE_ADDR_BOOK_EX (-22140)
#define RUXEL_E_NULL_INIT_WAB (-22141) /* ruxelInitWAB with a null out pointer */
#define RUXEL_E_NULL_LOAD_ADDR_BOOK_EX (-22149)

/* -301xx: a request the book's state or contents do not allow. */
#define RUXEL_E_ADDR_INDEX_GET (-30101)
#define RUXEL_E_ADDR_INDEX_SET (-30102)
#define RUXEL_E_ADDR_INDEX_DELETE (-30103)
#define RUXEL_E_GROUP_INDEX_GET (-30104)
#define RUXEL_E_GROUP_INDEX_SET (-30105)
#define RUXEL_E_GROUP_INDEX_DELETE (-30106)
#define RUXEL_E_SPEED_DIAL_SLOT_SET (-30107)
#define RUXEL_E_SPEED_DIAL_ADDR_INDEX (-30108)
#define RUXEL_E_SPEED_DIAL_GROUP_INDEX (-30109)
#define RUXEL_E_SPEED_DIAL_SLOT_DELETE (-30110)
#define RUXEL_E_SPEED_DIAL_SLOT_ADD (-30111)
#define RUXEL_E_SPEED_DIAL_FULL (-30112)
#define RUXEL_E_SPEED_DIAL_MEMBER_GET (-30113)
#define RUXEL_E_SPEED_DIAL_SLOT_COUNT (-30114)
#define RUXEL_E_SPEED_DIAL_SLOT_INFO (-30115)
#define RUXEL_E_EXPAND_ADDR_INDEX (-30116)
#define RUXEL_E_EXPAND_GROUP_INDEX (-30117)
#define RUXEL_E_SELECT_DIAL_INDEX_GET (-30118)
#define RUXEL_E_SELECT_DIAL_INDEX_SET (-30119)
#define RUXEL_E_SELECT_DIAL_INDEX_DELETE (-30120)
#define RUXEL_E_MEMBER_INDEX_GET (-30121)
#define RUXEL_E_SESSION_NO_BOOK (-30122)
#define RUXEL_E_IMPORT_NOT_OPEN (-30124)
#define RUXEL_E_ROOT_NOT_CONTAINER (-30125)
#define RUXEL_E_ENTRY_NO_ID (-30126)
#define RUXEL_E_CONTACT_NO_ID (-30127)
#define RUXEL_E_CONTACT_NOT_MAILUSER (-30128)
#define RUXEL_E_CONTACT_NO_OBJECT (-30129)
#define RUXEL_E_CONTACT_NO_PROPS (-30130)
#define RUXEL_E_LIST_NO_ID (-30131)
#define RUXEL_E_LIST_NOT_DISTLIST (-30132)
#define RUXEL_E_PICKER_NOT_OPEN (-30133)
#define RUXEL_E_SPEED_DIAL_SLOT_RESIZE (-30134)
#define RUXEL_E_CHECK_ADDR_INDEX (-30135)
#define RUXEL_E_READ_ONLY_SAVE_ADDR_BOOK (-30136)
#define RUXEL_E_READ_ONLY_SET_ADDR_DATA (-30137)
#define RUXEL_E_READ_ONLY_ADD_ADDR_DATA (-30138)
#define RUXEL_E_READ_ONLY_DELETE_ADDR_DATA (-30139)
/* The same code from the provider functions: the system is one on which the
 * address-book provider is not used. */
#define RUXEL_E_WAB_UNSUPPORTED_SYSTEM RUXEL_E_READ_ONLY_DELETE_ADDR_DATA
#define RUXEL_E_READ_ONLY_SET_GROUP_DATA (-30140)
#define RUXEL_E_READ_ONLY_ADD_GROUP_DATA (-30141)
#define RUXEL_E_READ_ONLY_DELETE_GROUP_DATA (-30142)
#define RUXEL_E_READ_ONLY_SET_SELECT_DIAL_DATA (-30143)
#define RUXEL_E_READ_ONLY_ADD_SELECT_DIAL_DATA (-30144)
#define RUXEL_E_READ_ONLY_DELETE_SELECT_DIAL_DATA (-30145)
#define RUXEL_E_SAVE_WAB_NOT_EXTERNAL (-30146)
#define RUXEL_E_SPEED_DIAL_SLOT_INFO_SET (-30147)
#define RUXEL_E_READ_ONLY_SAVE_ADDR_BOOK_EX (-30150)
#define RUXEL_E_MAPI_UNAVAILABLE (-30151)
#define RUXEL_E_MAPI_CONNECT (-30152)

/* -401xx: a call into the external address-book provider failed. */
#define RUXEL_E_WAB_NO_PAB_ID (-40103)
#define RUXEL_E_WAB_PAB_OPEN (-40104)
#define RUXEL_E_WAB_SEEK (-40106)
#define RUXEL_E_WAB_QUERY_ROWS (-40107)
#define RUXEL_E_WAB_ENTRY_OPEN (-40108)
#define RUXEL_E_WAB_CONTACT_OPEN (-40109)
#define RUXEL_E_WAB_CONTACT_PROPS (-40110)
#define RUXEL_E_WAB_LIST_OPEN (-40111)
#define RUXEL_E_WAB_LIST_TABLE (-40112)
#define RUXEL_E_WAB_LIST_SEEK (-40113)
#define RUXEL_E_WAB_LIST_QUERY_ROWS (-40114)
#define RUXEL_E_WAB_PICKER_NO_PAB_ID (-40115)
#define RUXEL_E_WAB_LIBRARY_LOAD (-40116)
#define RUXEL_E_WAB_NO_ENTRY_POINT (-40117)

/* ruxelOpenWAB: the picker dialog reported failure or was cancelled. */
#define RUXEL_PICKER_CANCELLED 1

/* ------------------------------------------------------------------------ */
/* Functions                                                                */
/* ------------------------------------------------------------------------ */

typedef struct AddrBook AddrBook;
typedef struct AbSession AbSession;

/* Book life cycle. ruxelInitAddrBook stores a new empty book in *out (a null
 * handle and -21108 when it cannot be allocated; -22101 for a null out). */
RUXEL_API int32_t ruxelInitAddrBook(AddrBook** out);
/* Destroys the book; closes its file if a load left it open. */
RUXEL_API int32_t ruxelExitAddrBook(AddrBook* book);
/* Empties addresses, groups, select-dial list and member list. */
RUXEL_API int32_t ruxelResetAddrBook(AddrBook* book);

/* Addresses. Each copies exactly the 804-byte public part of an AddrData. */
RUXEL_API int32_t ruxelGetAddrDataNum(AddrBook* book, int32_t* count);
/* Zero-fills 804 bytes of *out, then copies address index (-30101). */
RUXEL_API int32_t ruxelGetAddrData(AddrBook* book, uint32_t index, AddrData* out);
/* Replaces the public part of an address; the member list is not rebuilt. */
RUXEL_API int32_t ruxelSetAddrData(AddrBook* book, uint32_t index, const AddrData* in);
/* Appends an address; the member list is not rebuilt. */
RUXEL_API int32_t ruxelAddAddrData(AddrBook* book, const AddrData* in);
/* Deletes an address and renumbers every reference to later addresses. */
RUXEL_API int32_t ruxelDeleteAddrData(AddrBook* book, uint32_t index);

/* Groups. A group left without members is removed from the book. */
RUXEL_API int32_t ruxelGetGroupDataNum(AddrBook* book, int32_t* count);
RUXEL_API int32_t ruxelGetGroupData(AddrBook* book, uint32_t index, GroupData* out);
RUXEL_API int32_t ruxelSetGroupData(AddrBook* book, uint32_t index, const GroupData* in);
RUXEL_API int32_t ruxelAddGroupData(AddrBook* book, const GroupData* in);
RUXEL_API int32_t ruxelDeleteGroupData(AddrBook* book, uint32_t index);

/* Member list: the addresses a send will reach. */
RUXEL_API int32_t ruxelGetSelectMemberDataNum(AddrBook* book, int32_t* count);
RUXEL_API int32_t ruxelGetSelectMemberData(AddrBook* book, uint32_t index, SelectMemberData* out);
/* Sets the send filter (RUXEL_FILTER_*) and rebuilds the member list. */
RUXEL_API int32_t ruxelSetSendMode(AddrBook* book, uint32_t mode);

/* Select-dial list: the destinations chosen for one send. */
RUXEL_API int32_t ruxelGetSelectDialDataNum(AddrBook* book, int32_t* count);
RUXEL_API int32_t ruxelGetSelectDialData(AddrBook* book, uint32_t index, SelectDialData* out);
RUXEL_API int32_t ruxelSetSelectDialData(AddrBook* book, uint32_t index, const SelectDialData* in);
RUXEL_API int32_t ruxelAddSelectDialData(AddrBook* book, const SelectDialData* in);
/* Deletes an entry; the member list is kept until the next rebuild. */
RUXEL_API int32_t ruxelDeleteSelectDialData(AddrBook* book, uint32_t index);

/* Loading and saving. Load reads the saved select-dial list from the
 * settings file, then the book file (created empty when missing). A failed
 * load leaves the book empty; a read error of the book file fails it with
 * -11101 (last error: the errno). A missing settings file (or a directory in
 * its place) reads as an empty select-dial list; one that is there but cannot
 * be opened or read fails the load with -11101 (last error: the errno), so
 * that the saved list is not lost by the next save; -21105 when it does not
 * fit in memory. */
RUXEL_API int32_t ruxelLoadAddrBook(AddrBook* book, const char* path);
RUXEL_API int32_t ruxelLoadAddrBookEx(AddrBook* book, const char* path, uint32_t flags);
/* Text fields of the book and vCard files are written as stored, except
 * that each CR LF, lone CR or lone LF inside a field is written as one
 * blank: no field can add or end a line (a multi-line street reads back as
 * one line). Same as ruxelSaveAddrBookEx with flags 3. */
RUXEL_API int32_t ruxelSaveAddrBook(AddrBook* book, const char* path);
/* flags: RUXEL_SAVE_BOOK (line ends in fields as above),
 * RUXEL_SAVE_DIAL_LIST, RUXEL_SAVE_MEMBERS. The settings file is rewritten
 * once per save, atomically and under a lock.
 * When it cannot be written the save still does every other step and then
 * returns -11104 (last error: the errno); a failure of the book file takes
 * precedence. */
RUXEL_API int32_t ruxelSaveAddrBookEx(AddrBook* book, const char* path, uint32_t flags);

/* Single vCard files. Load imports the first card into 804 bytes of *out;
 * a null path or record gives -11101 with the last error EINVAL. A failing
 * open, and a read that fails, give -11101 with the errno as last error and
 * 804 zero bytes. */
RUXEL_API int32_t ruxelLoadVCard(const char* path, AddrData* out);
/* Writes the address as a vCard 2.1 file (a line end inside a field as one
 * blank, as in the book file), replacing the file atomically:
 * -11101 when it cannot be created (last error: the errno; EWOULDBLOCK when
 * another opener holds it), RUXEL_E_FILE_WRITE when the new content cannot be
 * written completely; the previous file then stays whole.
 *
 * Files of cards (vCard and address-book files): opens are refused with
 * -11101 while another opener's sharing forbids them (readers share; a writer
 * shares with nobody), and for paths longer than 259 bytes (ENAMETOOLONG).
 * After every close a file's mode is 0660 (owner and group read and write,
 * others nothing), so the users who share the fax application share the file
 * through its group; a file of another user keeps its mode. A symbolic link,
 * at the end of the path or standing for one of its directories, is followed
 * only when the user or root owns it or nobody but its owner may write its
 * directory (else -11101 with EACCES), and no file is created through a
 * dangling link (ELOOP). */
RUXEL_API int32_t ruxelSaveVCard(const char* path, const AddrData* in);

/* Destination check of one entry (RUXEL_KIND_ADDRESS or RUXEL_KIND_GROUP):
 * clears the lists of the last check, applies the options (the first
 * min(16, Size) bytes of them; the rest stay from earlier checks), checks the
 * entry, stores each checked address's result word in its CheckFlags and
 * fills *summary (summary may be null). Returns 0 whatever the check found,
 * also when the entry names nothing; -22138 for a null book, entry or
 * options; RUXEL_E_ALLOC_CHECK_LIST when a list could not grow (the summary
 * is still filled and its counts include the labels that are missing). */
RUXEL_API int32_t ruxelCheckSelectDialData(AddrBook* book, const SelectDialData* entry,
                                           const CheckOptions* options, CheckSummary* summary);
/* Copies one list of the last check (RUXEL_LIST_*) into buffer: all
 * bufferSize bytes are zeroed, then at most bufferSize - 1 bytes of the list
 * are copied (never part of a character) with each label ending in a zero
 * byte. A list type above 3 leaves the buffer zeroed and returns 0. A null
 * buffer is refused (-22139) unless bufferSize is 0. */
RUXEL_API int32_t ruxelGetIllegalMember(AddrBook* book, uint32_t listType, char* buffer,
                                        uint32_t bufferSize);

/* Speed dial: ten slots per book, saved in "ruxsdial.dat" in the Windows
 * directory as it was when the book was made. The file is opened exclusively
 * (another opener makes the call fail with -11103). Load empties the table
 * first: -11103 when the file is missing, cannot be opened or cannot be read
 * to its end (the table is then empty); -21107 when a slot's members cannot
 * be allocated (the slots read before stay). Save replaces the file atomically:
 * -11103 when it cannot be opened or created, RUXEL_E_FILE_WRITE (last error:
 * the errno) when the new content cannot be written completely; the previous
 * file then stays whole. A text field holding a CR or a line feed is written
 * up to the first of them, so that no field can break the file's lines. */
RUXEL_API int32_t ruxelLoadSpeedDial(AddrBook* book);
RUXEL_API int32_t ruxelSaveSpeedDial(AddrBook* book);
/* Fills a slot with copies of the entry's address or of a group's members
 * (at most 50); every failure leaves the slot empty. A group member that
 * names no address gives -30108. */
RUXEL_API int32_t ruxelSetSpeedDialFromIndexData(AddrBook* book, uint32_t slot,
                                                 const SelectDialData* entry);
RUXEL_API int32_t ruxelDeleteSpeedDial(AddrBook* book, uint32_t slot);
RUXEL_API int32_t ruxelGetSpeedDialDataNum(AddrBook* book, uint32_t slot, int32_t* count);
RUXEL_API int32_t ruxelGetSpeedDialInfo(AddrBook* book, uint32_t slot, SpeedDialInfo* info);
RUXEL_API int32_t ruxelGetSpeedDialData(AddrBook* book, uint32_t slot, uint32_t member,
                                        SpeedDialData* data);

/* External address books. A null connection makes the call use a temporary
 * one. A book filled here is read-only for the change functions.
 *
 * The provider library is named by the first line of "wabpath.cfg" in the
 * configuration directory: $RUXELAB_CONFIG_DIR when set and not empty
 * (ignored by setuid and setgid programs), else the directory fixed at build
 * time (-DRUXELAB_CONFIG_DIR=..., default "/etc/ruxelab"). The file is used
 * only when the file and its directory are owned by root or by the effective
 * user, neither is writable by group or others, and the file is a regular
 * file and not a symbolic link; otherwise it counts as no setting and the
 * last error tells why (EPERM: another owner, EACCES: writable by others or
 * not a regular file, ELOOP: a link). Only an absolute path is accepted: a
 * relative one counts as no setting. Without a setting the bare name
 * "WAB32.DLL" is loaded, as "libwab32.so" from the dynamic loader's own
 * search path; when that fails too the connection gives -40116. The Windows
 * directory (see ruxelSetSettingFile) is never searched for the setting. */
RUXEL_API int32_t ruxelInitWAB(AbSession** out, uint32_t labelCount, const char* const* labels);
RUXEL_API int32_t ruxelExitWAB(AbSession* connection);
/* 0 when the provider can be opened and has a personal address book. */
RUXEL_API int32_t ruxelCanUseWAB(void);
/* Always -30151: no MAPI address book is offered. */
RUXEL_API int32_t ruxelCanUseMapiAB(uint32_t ignored1, uint32_t ignored2);
/* Fills the book with every person and distribution list of the provider.
 * Entries that find no memory are passed over and the import goes on; the
 * result is then the first allocation code (-211xx), not 0. ruxelOpenWAB
 * reports such losses the same way. */
RUXEL_API int32_t ruxelLoadWAB(AbSession* connection, AddrBook* book);
/* Always -30152 (or -22129 for a null book). */
RUXEL_API int32_t ruxelLoadMapiAB(AbSession* connection, AddrBook* book);
/* Lets the user pick recipients; 1 when the dialog fails or is cancelled. */
RUXEL_API int32_t ruxelOpenWAB(AbSession* connection, AddrBook* book, void* ownerWindow,
                               const CheckOptions* options, CheckSummary* summary);
/* Always -30152 (or -22128 for a null book). */
RUXEL_API int32_t ruxelOpenMapiAB(AbSession* connection, AddrBook* book, void* ownerWindow,
                                  const CheckOptions* options, CheckSummary* summary);
/* Keeps the select-dial list of an external book in the settings file;
 * -11104 (last error set) when that file cannot be written. */
RUXEL_API int32_t ruxelSaveWAB(uint32_t ignored, AddrBook* book);

/* Library-wide state. Sets the settings-file path (null or "" restores the
 * default "ruxst04a.ini" in the Windows directory) and returns the address of
 * the 260-byte path buffer, not a status. A path of 260 bytes or more is
 * refused and the buffer keeps its previous content.
 *
 * The Windows directory, which holds "ruxst04a.ini" by default and always
 * "ruxsdial.dat", is the first of:
 *  - $WINDIR when set and not empty (a directory the set-up shares as it
 *    chooses);
 *  - the machine-wide directory fixed at build time
 *    (-DRUXELAB_DEFAULT_WINDIR=..., empty by default), shared by every user
 *    of the machine, which whoever installs the library creates;
 *  - the user's own data directory: $XDG_DATA_HOME/ruxelab when
 *    XDG_DATA_HOME is an absolute path, else $HOME/.local/share/ruxelab
 *    (without an absolute HOME, the home directory of the user database).
 *    The library creates it, and its missing parents, with mode 0700 when a
 *    file in it is first saved; a load never creates it.
 * Setuid and setgid programs ignore these variables.
 *
 * The buffer changes whenever any thread sets the path: read it only while
 * no other thread calls this function. */
RUXEL_API char* ruxelSetSettingFile(const char* path);
/* Returns the last error (errno of a failed file open) and resets it to 0. */
RUXEL_API int32_t ruxelGetLastError(void);

#ifdef __cplusplus
}
#endif

#include "ruxelab_status.h"

#endif /* RUXELAB_H */
