/*
 * Searches a row's values in order, by whole tag or by property number alone, and takes the entry
 * identifier from them.
 */
#include "wab/provider_refs.h"

namespace ruxel {

const RuxelPropValue* FindValue(const RuxelRow& row, uint32_t tag) {
    if (row.Values == nullptr) return nullptr;
    for (uint32_t i = 0; i < row.ValueCount; ++i) {
        if (row.Values[i].Tag == tag) return &row.Values[i];
    }
    return nullptr;
}

const RuxelPropValue* FindValueById(const RuxelRow& row, uint32_t tag) {
    if (row.Values == nullptr) return nullptr;
    for (uint32_t i = 0; i < row.ValueCount; ++i) {
        if (RUXEL_PROP_ID(row.Values[i].Tag) == RUXEL_PROP_ID(tag)) return &row.Values[i];
    }
    return nullptr;
}

EntryId RowEntryId(const RuxelRow& row) {
    EntryId id;
    // The exact tag matters: a value with the same number but another type does not hold Binary.
    // The bytes stay the row's, so the row must outlive the result.
    const RuxelPropValue* value = FindValue(row, PR_ENTRYID);
    if (value != nullptr) {
        id.size = value->Value.Binary.Count;
        id.bytes = value->Value.Binary.Bytes;
    }
    return id;
}

}  // namespace ruxel
