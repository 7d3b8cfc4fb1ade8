// The anchor of a book load: a reader written for exactly the cards this
// library saves, as tight as it can be. The file is mapped (pages populated
// in one call), walked once with memchr per line, and each line dispatched
// on its property name into fresh, 2 MiB-aligned arrays of the same
// 1020-byte address records and 272-byte group records a load fills.
// Nothing else: no code pages, no NULs, no truncation, no sharing lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ruxelab.h"

namespace ruxel::bench {

struct TightBook {
    AddrData* addresses = nullptr;
    uint32_t addrCount = 0;
    GroupData* groups = nullptr;
    uint32_t groupCount = 0;
    std::size_t addrBytes = 0;
    std::size_t groupBytes = 0;
};

// Reads the book file at path into book (which must be empty). False when
// the file cannot be mapped or the arrays cannot be had.
bool TightLoad(const std::string& path, TightBook& book);
// Gives the arrays back.
void TightFree(TightBook& book);

// Compares the records of a loaded library book with the tight reader's,
// through ruxelGetAddrData / ruxelGetGroupData and whole records. Returns
// an empty text when they are the same byte for byte, else what differs.
std::string CompareWithLibrary(AddrBook* library, const TightBook& tight);

}  // namespace ruxel::bench
