// The destination check over a book's own arrays: one address, one group
// with its members, and the whole check run behind ruxelCheckSelectDialData.
#pragma once

#include <cstdint>

#include "ruxelab.h"

struct AddrBook;

namespace ruxel {

// Checks address index with the book's checker: 0, or -30135 (checking
// nothing) when the index is not below AddrCount. Pass or fail is dropped.
int32_t CheckAddressAt(AddrBook& book, uint32_t index);

// Checks group index: its name, then its members in order. Members past the
// 50 slots are only counted. The walk stops at the first member that names
// no address and returns that -30135. -2 (checking nothing) when the index
// is not below GroupCount; otherwise 0.
int32_t CheckGroupAt(AddrBook& book, uint32_t index);

// One check run: Reset, SetOptions, the entry (Kind 1 an address, 2 a group,
// any other nothing), FillSummary (summary may be null). Returns 0, or
// RUXEL_E_ALLOC_CHECK_LIST when a label could not be kept (the summary is
// filled all the same and describes the lists as they are).
int32_t RunCheck(AddrBook& book, const SelectDialData& entry, const CheckOptions& options,
                 CheckSummary* summary);

}  // namespace ruxel
