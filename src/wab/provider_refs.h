// Holders that give provider objects and buffers back when they go out of
// scope, and lookups in the values of a table row.
#pragma once

#include <cstdint>

#include "ruxelab_provider.h"
#include "wab/ab_session.h"

namespace ruxel {

// One reference to a provider object (an entry or a table), released when
// the holder goes.
template <typename T>
class ProviderRef {
 public:
    ProviderRef() = default;
    ~ProviderRef() { Reset(); }
    ProviderRef(const ProviderRef&) = delete;
    ProviderRef& operator=(const ProviderRef&) = delete;

    // Where an operation stores the object; releases the one held before.
    T** Out() {
        Reset();
        return &object_;
    }
    T* Get() const { return object_; }
    void Reset() {
        if (object_ != nullptr) object_->Ops->Release(object_);
        object_ = nullptr;
    }

 private:
    T* object_ = nullptr;
};

using EntryRef = ProviderRef<RuxelProvEntry>;
using TableRef = ProviderRef<RuxelProvTable>;

// A provider buffer, given back through the connection when the holder goes.
template <typename T>
class ProviderBuffer {
 public:
    explicit ProviderBuffer(AbSession& session) : session_(session) {}
    ~ProviderBuffer() { Reset(); }
    ProviderBuffer(const ProviderBuffer&) = delete;
    ProviderBuffer& operator=(const ProviderBuffer&) = delete;

    T** Out() {
        Reset();
        return &buffer_;
    }
    T* Get() const { return buffer_; }
    void Reset() {
        session_.FreeProviderBuffer(buffer_);
        buffer_ = nullptr;
    }

 private:
    AbSession& session_;
    T* buffer_ = nullptr;
};

// A row set, given back row by row and then whole when the holder goes.
class RowSetHolder {
 public:
    explicit RowSetHolder(AbSession& session) : session_(session) {}
    ~RowSetHolder() { Reset(); }
    RowSetHolder(const RowSetHolder&) = delete;
    RowSetHolder& operator=(const RowSetHolder&) = delete;

    RuxelRowSet** Out() {
        Reset();
        return &rows_;
    }
    RuxelRowSet* Get() const { return rows_; }
    void Reset() {
        session_.FreeRowList(rows_);
        rows_ = nullptr;
    }

 private:
    AbSession& session_;
    RuxelRowSet* rows_ = nullptr;
};

// The rows of a set as an array (the set declares room for one).
inline const RuxelRow* RowsOf(const RuxelRowSet& set) { return set.Rows; }

// The first value of the row with exactly this tag, or none.
const RuxelPropValue* FindValue(const RuxelRow& row, uint32_t tag);
// The first value of the row with this property number, of any type.
const RuxelPropValue* FindValueById(const RuxelRow& row, uint32_t tag);

// An entry identifier found in a row: none when the row has no PR_ENTRYID,
// or its bytes are absent or empty.
struct EntryId {
    uint32_t size = 0;
    const uint8_t* bytes = nullptr;
    bool Present() const { return bytes != nullptr && size != 0; }
};
EntryId RowEntryId(const RuxelRow& row);

}  // namespace ruxel
