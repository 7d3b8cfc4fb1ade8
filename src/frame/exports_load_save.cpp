// Exports of loading and saving a book.
#include "book/addr_book.h"
#include "frame/export_guard.h"

// The four calls test their pointers first, and each has its own code for a null one, so the code
// tells which call refused but not which argument. The two saves then ask the book whether it is
// read-only.
RUXEL_EXPORT int32_t ruxelLoadAddrBook(AddrBook* book, const char* path) {
    if (book == nullptr || path == nullptr) return RUXEL_E_NULL_LOAD_ADDR_BOOK;
    return ruxel::kNotBuiltYet;
}

RUXEL_EXPORT int32_t ruxelLoadAddrBookEx(AddrBook* book, const char* path, uint32_t flags) {
    (void)flags;
    if (book == nullptr || path == nullptr) return RUXEL_E_NULL_LOAD_ADDR_BOOK_EX;
    return ruxel::kNotBuiltYet;
}

RUXEL_EXPORT int32_t ruxelSaveAddrBook(AddrBook* book, const char* path) {
    if (book == nullptr || path == nullptr) return RUXEL_E_NULL_SAVE_ADDR_BOOK;
    // Has to follow the null test, since it calls through book.
    if (book->IsReadOnly()) return RUXEL_E_READ_ONLY_SAVE_ADDR_BOOK;
    return ruxel::kNotBuiltYet;
}

RUXEL_EXPORT int32_t ruxelSaveAddrBookEx(AddrBook* book, const char* path, uint32_t flags) {
    (void)flags;
    if (book == nullptr || path == nullptr) return RUXEL_E_NULL_SAVE_ADDR_BOOK_EX;
    // With a null path and a read-only book, the null code above wins.
    if (book->IsReadOnly()) return RUXEL_E_READ_ONLY_SAVE_ADDR_BOOK_EX;
    return ruxel::kNotBuiltYet;
}
