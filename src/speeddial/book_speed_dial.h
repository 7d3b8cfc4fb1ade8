// Filling a speed-dial slot from the book's own arrays.
#pragma once

#include <cstdint>

#include "ruxelab.h"

struct AddrBook;

namespace ruxel {

// Fills slot from the entry: Kind 1 copies that address, Kind 2 copies every
// member address of that group (and keeps its name), any other Kind leaves
// the slot empty and returns 0. The slot is emptied first, so every failure
// leaves it empty: -30107 (slot of 10 or more; then nothing changes),
// -30108 (address index out of range, also for a group member that names no
// address), -30109 (group index out of range), -30112 (a 51st member is
// due), -21107 (out of memory).
int32_t SetFromIndexData(AddrBook& book, uint32_t slot, const SelectDialData& entry);

}  // namespace ruxel
