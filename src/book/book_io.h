// Loading a book from its address-book file and saving it there, with the
// select-dial list and the expanded destinations kept in the settings file.
#pragma once

#include <cstdint>

#include "book/addr_book.h"

namespace ruxel {

// Empties the book (Origin 0), reads the saved select-dial list, then the
// addresses and groups of the file at path, and reconciles. Load flag 1:
// the file must first open for exclusive writing; flag 2: the file stays
// open for reading until the next save, load or destroy. Any failure leaves
// the book empty with every count 0 and returns the failing status.
int32_t LoadBook(AddrBook& book, const char* path, uint32_t flags);

// Save flag 1 writes the address-book file, flag 2 the select-dial list and
// flag 4 the member list to the settings file. When both files are written
// they are written together: the settings file is put in place only after
// the book file, and a failure of either (before that last rename) leaves
// both as they were. Returns the status of the failure (the book file's
// when it fails, -11104 when the settings file could not be written), else
// 0.
int32_t SaveBook(AddrBook& book, const char* path, uint32_t flags);

// The settings part of a save with flag 2 alone: 0 or -11104.
int32_t SaveSelectDialList(const AddrBook& book);

}  // namespace ruxel
