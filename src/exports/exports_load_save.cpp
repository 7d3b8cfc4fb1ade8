// Exports of loading and saving a book.
#include "book/addr_book.h"
#include "book/book_io.h"
#include "exports/export_guard.h"

using ruxel::Guarded;

// Loads and saves a book through LoadBook and SaveBook, with the plain exports supplying fixed
// flags and the Ex forms passing on the caller's. Only the saves ask whether the book is
// read-only.
RUXEL_EXPORT int32_t ruxelLoadAddrBook(AddrBook* book, const char* path) {
    if (book == nullptr || path == nullptr) return RUXEL_E_NULL_LOAD_ADDR_BOOK;
    return Guarded(RUXEL_E_ALLOC_ADDRESSES, [&] { return ruxel::LoadBook(*book, path, 0); });
}

RUXEL_EXPORT int32_t ruxelLoadAddrBookEx(AddrBook* book, const char* path, uint32_t flags) {
    if (book == nullptr || path == nullptr) return RUXEL_E_NULL_LOAD_ADDR_BOOK_EX;
    return Guarded(RUXEL_E_ALLOC_ADDRESSES, [&] { return ruxel::LoadBook(*book, path, flags); });
}

RUXEL_EXPORT int32_t ruxelSaveAddrBook(AddrBook* book, const char* path) {
    if (book == nullptr || path == nullptr) return RUXEL_E_NULL_SAVE_ADDR_BOOK;
    // Tested before SaveBook is entered, so a refused save never gets as far as the path.
    if (book->IsReadOnly()) return RUXEL_E_READ_ONLY_SAVE_ADDR_BOOK;
    // An exception here, even one from running out of memory, is reported as a write failure.
    return Guarded(RUXEL_E_FILE_WRITE, [&] {
        return ruxel::SaveBook(*book, path, RUXEL_SAVE_BOOK | RUXEL_SAVE_DIAL_LIST);
    });
}

RUXEL_EXPORT int32_t ruxelSaveAddrBookEx(AddrBook* book, const char* path, uint32_t flags) {
    if (book == nullptr || path == nullptr) return RUXEL_E_NULL_SAVE_ADDR_BOOK_EX;
    if (book->IsReadOnly()) return RUXEL_E_READ_ONLY_SAVE_ADDR_BOOK_EX;
    return Guarded(RUXEL_E_FILE_WRITE, [&] { return ruxel::SaveBook(*book, path, flags); });
}
