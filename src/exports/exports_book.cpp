// Exports of the book's life cycle, addresses, groups, member list and send
// mode. Each checks its handle, then the read-only rule, then forwards.
#include <new>

#include "book/addr_book.h"
#include "exports/export_guard.h"
#include "platform/platform.h"

using ruxel::Guarded;

// Gives C callers a book they hold only as a pointer: ruxelInitAddrBook allocates and constructs
// it, ruxelExitAddrBook destroys and frees it, and the other calls belong between those two. The
// return value carries the status, while records and counts travel through pointers the caller
// supplies. Counts come straight from the book's fields; indexes and records go on unexamined to
// the book's methods, whose status comes back unchanged. Changes to addresses and groups are
// refused on a read-only book, each with a code of its own.
RUXEL_EXPORT int32_t ruxelInitAddrBook(AddrBook** out) {
    if (out == nullptr) return RUXEL_E_NULL_INIT_ADDR_BOOK;
    *out = nullptr;
    // Whatever is thrown inside becomes RUXEL_E_ALLOC_BOOK, and *out, cleared beforehand, is still
    // null then.
    return Guarded(RUXEL_E_ALLOC_BOOK, [&] {
        // The block comes from the platform allocator and the book is built in place, so it has to
        // be released with BlockFree and not with delete.
        void* memory = ruxel::platform::BlockAlloc(sizeof(AddrBook));
        if (memory == nullptr) return RUXEL_E_ALLOC_BOOK;
        AddrBook* book = nullptr;
        try {
            book = new (memory) AddrBook();
        } catch (...) {
            // Placement new does not give the block back when the constructor throws, so it is
            // freed here before the exception goes on to Guarded.
            ruxel::platform::BlockFree(memory);
            throw;
        }
        // Set before *out is written, so the caller receives the handle only once the book is
        // ready. Origin 0 is neither 1 nor 2, the two values ruxelSaveWAB accepts.
        book->SetOrigin(0);
        *out = book;
        return RUXEL_OK;
    });
}

RUXEL_EXPORT int32_t ruxelExitAddrBook(AddrBook* book) {
    if (book == nullptr) return RUXEL_E_NULL_EXIT_ADDR_BOOK;
    // The destructor runs by hand because the block was allocated separately; it must come before
    // BlockFree, while the members still exist. The handle is dead afterwards, and only null is
    // detected.
    book->~AddrBook();
    ruxel::platform::BlockFree(book);
    return RUXEL_OK;
}

RUXEL_EXPORT int32_t ruxelResetAddrBook(AddrBook* book) {
    if (book == nullptr) return RUXEL_E_NULL_RESET_ADDR_BOOK;
    book->Reset();
    return RUXEL_OK;
}

RUXEL_EXPORT int32_t ruxelGetAddrDataNum(AddrBook* book, int32_t* count) {
    // One code covers both pointers, and *count is left untouched when either is null.
    if (book == nullptr || count == nullptr) return RUXEL_E_NULL_GET_ADDR_DATA_NUM;
    *count = static_cast<int32_t>(book->AddrCount);
    return RUXEL_OK;
}

RUXEL_EXPORT int32_t ruxelGetAddrData(AddrBook* book, uint32_t index, AddrData* out) {
    if (book == nullptr || out == nullptr) return RUXEL_E_NULL_GET_ADDR_DATA;
    return book->GetAddress(index, out);
}

RUXEL_EXPORT int32_t ruxelSetAddrData(AddrBook* book, uint32_t index, const AddrData* in) {
    if (book == nullptr || in == nullptr) return RUXEL_E_NULL_SET_ADDR_DATA;
    // Comes after the null test because it dereferences the book. A refused call never reaches
    // SetAddress, so nothing changes.
    if (book->IsReadOnly()) return RUXEL_E_READ_ONLY_SET_ADDR_DATA;
    return book->SetAddress(index, in);
}

RUXEL_EXPORT int32_t ruxelAddAddrData(AddrBook* book, const AddrData* in) {
    if (book == nullptr || in == nullptr) return RUXEL_E_NULL_ADD_ADDR_DATA;
    if (book->IsReadOnly()) return RUXEL_E_READ_ONLY_ADD_ADDR_DATA;
    return book->AddAddress(in);
}

RUXEL_EXPORT int32_t ruxelDeleteAddrData(AddrBook* book, uint32_t index) {
    if (book == nullptr) return RUXEL_E_NULL_DELETE_ADDR_DATA;
    if (book->IsReadOnly()) return RUXEL_E_READ_ONLY_DELETE_ADDR_DATA;
    return book->DeleteAddress(index);
}

RUXEL_EXPORT int32_t ruxelGetGroupDataNum(AddrBook* book, int32_t* count) {
    if (book == nullptr || count == nullptr) return RUXEL_E_NULL_GET_GROUP_DATA_NUM;
    *count = static_cast<int32_t>(book->GroupCount);
    return RUXEL_OK;
}

RUXEL_EXPORT int32_t ruxelGetGroupData(AddrBook* book, uint32_t index, GroupData* out) {
    if (book == nullptr || out == nullptr) return RUXEL_E_NULL_GET_GROUP_DATA;
    return book->GetGroup(index, out);
}

RUXEL_EXPORT int32_t ruxelSetGroupData(AddrBook* book, uint32_t index, const GroupData* in) {
    if (book == nullptr || in == nullptr) return RUXEL_E_NULL_SET_GROUP_DATA;
    if (book->IsReadOnly()) return RUXEL_E_READ_ONLY_SET_GROUP_DATA;
    return book->SetGroup(index, in);
}

RUXEL_EXPORT int32_t ruxelAddGroupData(AddrBook* book, const GroupData* in) {
    if (book == nullptr || in == nullptr) return RUXEL_E_NULL_ADD_GROUP_DATA;
    if (book->IsReadOnly()) return RUXEL_E_READ_ONLY_ADD_GROUP_DATA;
    return book->AddGroup(in);
}

RUXEL_EXPORT int32_t ruxelDeleteGroupData(AddrBook* book, uint32_t index) {
    if (book == nullptr) return RUXEL_E_NULL_DELETE_GROUP_DATA;
    if (book->IsReadOnly()) return RUXEL_E_READ_ONLY_DELETE_GROUP_DATA;
    return book->DeleteGroup(index);
}

// Members can only be counted and read through the exports here; there is no call to set, add or
// delete one.
RUXEL_EXPORT int32_t ruxelGetSelectMemberDataNum(AddrBook* book, int32_t* count) {
    if (book == nullptr || count == nullptr) return RUXEL_E_NULL_GET_SELECT_MEMBER_DATA_NUM;
    *count = static_cast<int32_t>(book->MemberCount);
    return RUXEL_OK;
}

RUXEL_EXPORT int32_t ruxelGetSelectMemberData(AddrBook* book, uint32_t index,
                                              SelectMemberData* out) {
    if (book == nullptr || out == nullptr) return RUXEL_E_NULL_GET_SELECT_MEMBER_DATA;
    return book->GetMember(index, out);
}

RUXEL_EXPORT int32_t ruxelSetSendMode(AddrBook* book, uint32_t mode) {
    if (book == nullptr) return RUXEL_E_NULL_SET_SEND_MODE;
    return book->SetSendMode(mode);
}
