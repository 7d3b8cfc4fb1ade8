#include "provider_buffers.h"

#include <cstdlib>
#include <cstring>

namespace vcarddir {

BufferPool::~BufferPool() {
    for (void* block : live_) std::free(block);
}

void* BufferPool::Allocate(std::size_t bytes) {
    // A request for no bytes still gets one, so nullptr always means failure.
    void* block = std::calloc(1, bytes == 0 ? 1 : bytes);
    if (block == nullptr) return nullptr;
    try {
        // The insertion can itself run out of memory. The block is then given back, since an
        // unrecorded one could not be released through Free.
        live_.insert(block);
    } catch (...) {
        std::free(block);
        return nullptr;
    }
    return block;
}

bool BufferPool::Free(void* block) {
    // Erasing is both the check and the removal, so a pointer the pool does not hold is refused
    // before it reaches std::free.
    if (block == nullptr || live_.erase(block) == 0) return false;
    std::free(block);
    return true;
}

RuxelPropValue* BufferPool::PackValues(const std::vector<OutValue>& values) {
    std::size_t bytes = values.size() * sizeof(RuxelPropValue);
    for (const OutValue& v : values) {
        if (v.kind == OutValue::Kind::kWide) bytes += (v.wide.size() + 1) * sizeof(uint16_t);
        if (v.kind == OutValue::Kind::kBinary || v.kind == OutValue::Kind::kText) {
            bytes += v.bytes.size() + 1;
        }
        bytes = (bytes + 7) & ~static_cast<std::size_t>(7);
    }
    auto* block = static_cast<unsigned char*>(Allocate(bytes));
    if (block == nullptr) return nullptr;
    auto* out = reinterpret_cast<RuxelPropValue*>(block);
    std::size_t offset = values.size() * sizeof(RuxelPropValue);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const OutValue& v = values[i];
        const uint32_t id = RUXEL_PROP_ID(v.tag);
        switch (v.kind) {
            case OutValue::Kind::kWide: {
                out[i].Tag = RUXEL_PROP_TAG(RUXEL_PT_UNICODE, id);
                auto* text = reinterpret_cast<uint16_t*>(block + offset);
                for (std::size_t k = 0; k < v.wide.size(); ++k) {
                    text[k] = static_cast<uint16_t>(v.wide[k]);
                }
                out[i].Value.WideText = text;
                offset += (v.wide.size() + 1) * sizeof(uint16_t);
                break;
            }
            case OutValue::Kind::kText: {
                out[i].Tag = RUXEL_PROP_TAG(RUXEL_PT_STRING8, id);
                auto* text = reinterpret_cast<char*>(block + offset);
                if (!v.bytes.empty()) std::memcpy(text, v.bytes.data(), v.bytes.size());
                out[i].Value.Text = text;
                offset += v.bytes.size() + 1;
                break;
            }
            case OutValue::Kind::kBinary:
                out[i].Tag = RUXEL_PROP_TAG(RUXEL_PT_BINARY, id);
                if (!v.bytes.empty()) std::memcpy(block + offset, v.bytes.data(), v.bytes.size());
                out[i].Value.Binary.Count = static_cast<uint32_t>(v.bytes.size());
                out[i].Value.Binary.Bytes = block + offset;
                offset += v.bytes.size() + 1;
                break;
            case OutValue::Kind::kLong:
                out[i].Tag = RUXEL_PROP_TAG(RUXEL_PT_LONG, id);
                out[i].Value.Long = v.number;
                break;
            case OutValue::Kind::kError:
                out[i].Tag = RUXEL_PROP_TAG(RUXEL_PT_ERROR, id);
                out[i].Value.Error = RUXEL_PROV_E_NOT_FOUND;
                break;
        }
        offset = (offset + 7) & ~static_cast<std::size_t>(7);
    }
    return out;
}

RuxelRowSet* BufferPool::PackRows(const std::vector<std::vector<OutValue>>& rows) {
    auto* set = static_cast<RuxelRowSet*>(Allocate(RUXEL_ROW_SET_SIZE(rows.size())));
    if (set == nullptr) return nullptr;
    RuxelRow* out = set->Rows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        out[i].Values = PackValues(rows[i]);
        if (out[i].Values == nullptr) {
            FreeRows(set);
            return nullptr;
        }
        out[i].ValueCount = static_cast<uint32_t>(rows[i].size());
        // Raised only once the row is complete, so that after a failure FreeRows visits just the
        // finished rows.
        set->RowCount = static_cast<uint32_t>(i + 1);
    }
    return set;
}

void BufferPool::FreeRows(RuxelRowSet* rows) {
    if (rows == nullptr) return;
    RuxelRow* row = rows->Rows;
    // The value arrays go first, as their pointers are stored in the set's own block.
    for (uint32_t i = 0; i < rows->RowCount; ++i) Free(row[i].Values);
    Free(rows);
}

}  // namespace vcarddir
