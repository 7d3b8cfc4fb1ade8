// The objects a provider hands the library through the plug-in interface
// (the address book, the WAB object, entries: the personal address book
// container, persons and distribution lists, and contents tables), written
// once for every provider whose contacts are vcarddir::Contact records.
//
// A provider supplies its session type, which offers
//   vcarddir::BufferPool& buffers();
//   std::shared_ptr<const Catalog> Snapshot(bool newRun);  // newRun: a full load or a dialog
//                                                         // nullptr: contacts unreadable
// where the catalog offers
//   static constexpr std::string_view kRootId;            // the container's identifier
//   const std::vector<Entry>& entries() const;            // Entry: id, contact, members
//   std::optional<std::size_t> Find(std::string_view id) const;
// and the environment variable of the dialog's scripted answer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "contact.h"
#include "pick.h"
#include "provider_buffers.h"
#include "recipient_dialog.h"
#include "ruxelab_provider.h"
#include "shell_object.h"
#include "text_codec.h"

namespace ruxelshell {

using vcarddir::OutValue;

inline OutValue Wide(uint32_t tag, const std::string& utf8) {
    OutValue v;
    v.tag = tag;
    v.kind = OutValue::Kind::kWide;
    v.wide = vcarddir::Utf8ToUtf16(utf8);
    return v;
}

// A person's property: plain ASCII is the same text in every code page, so
// it goes out in the 8-bit form the library asks for and spares it a
// conversion; any other text goes out in UTF-16.
inline OutValue PersonText(uint32_t tag, const std::string& utf8) {
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
    // pass as below 0x80. A NUL inside the text also sends it the UTF-16 way.
    const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) {
        return c != '\0' && static_cast<unsigned char>(c) < 0x80;
    });
    if (!ascii) return Wide(tag, utf8);
    OutValue v;
    v.tag = tag;
    v.kind = OutValue::Kind::kText;
    v.bytes = utf8;
    return v;
}

// The string serves as a byte container here: its length travels with it, so identifiers may hold
// zero bytes.
inline OutValue Binary(uint32_t tag, const std::string& bytes) {
    OutValue v;
    v.tag = tag;
    v.kind = OutValue::Kind::kBinary;
    v.bytes = bytes;
    return v;
}

inline OutValue Long(uint32_t tag, int32_t number) {
    OutValue v;
    v.tag = tag;
    v.kind = OutValue::Kind::kLong;
    v.number = number;
    return v;
}

// A contact as the recipient dialog shows it.
inline ruxelpick::PickEntry PickEntryOf(const std::string& id, const vcarddir::Contact& c) {
    ruxelpick::PickEntry e;
    e.id = id;
    e.uid = c.uid;
    e.name = c.fields[vcarddir::kDisplayName];
    e.kind = c.isGroup ? ruxelpick::EntryKind::kList : ruxelpick::EntryKind::kPerson;
    // The order is fixed as business fax, home fax, email, and an empty field keeps its place, so
    // a position always means the same kind of destination. A list gets no destinations of its
    // own.
    if (!c.isGroup) {
        e.destinations = {c.fields[vcarddir::kBusinessFax], c.fields[vcarddir::kHomeFax],
                          c.fields[vcarddir::kEmail]};
    }
    e.company = c.fields[vcarddir::kCompany];
    return e;
}

// Each object handed out pairs an interface type and its table of functions with a State. The
// address book opens entries, entries open contents tables, and each new State copies the session
// pointer, so the session outlives whichever object is released last. Entries and tables also hold
// the catalog their indices refer to, which keeps those indices valid after the session moves on
// to a newer snapshot. The static functions check their pointers first and do work that may throw
// inside Guarded, so that no exception crosses the plug-in interface.
template <class Session>
class ProviderShell {
 public:
    // Hands out the address book and the WAB object of a new session, one
    // reference each. RUXEL_PROV_OK, or RUXEL_PROV_E_NO_MEMORY.
    static int32_t Open(std::shared_ptr<Session> session, std::string_view pickVariable,
                        RuxelProvAddrBook** book, RuxelProvWab** wab) {
        return Guarded([&] {
            State bookState;
            bookState.session = session;
            bookState.pickVariable = pickVariable;
            State wabState;
            wabState.session = session;
            // The book is held in a local until the second object exists. If creating the WAB
            // object throws, the book's only reference is dropped here and the exception goes on
            // to Guarded, with *book never written.
            RuxelProvAddrBook* b = NewObject<RuxelProvAddrBook>(&kBookOps, std::move(bookState));
            try {
                *wab = NewObject<RuxelProvWab>(&kWabOps, std::move(wabState));
            } catch (...) {
                Release<State>(b);
                throw;
            }
            *book = b;
            return RUXEL_PROV_OK;
        });
    }

 private:
    using Catalog = std::remove_const_t<typename decltype(std::declval<Session&>().Snapshot(
        true))::element_type>;
    using Entry = typename std::remove_cvref_t<
        decltype(std::declval<const Catalog&>().entries())>::value_type;

    // One layout serves all four object types, and each uses only part of it. The count starts at
    // 1 for the reference the caller receives. The numbers in entry and rows index
    // catalog->entries(), so they mean something only together with the catalog held in the same
    // State. The position stays between 0 and rows.size(), where rows.size() means the end.
    struct State {
        uint32_t refs = 1;
        std::shared_ptr<Session> session;
        std::shared_ptr<const Catalog> catalog;  // entries and tables
        std::optional<std::size_t> entry;        // none: the container
        std::vector<std::size_t> rows;           // tables
        std::size_t position = 0;
        bool unreadable = false;        // a table over contacts that could not be read
        std::string_view pickVariable;  // the address book
    };

    // Every caller tests self for null before it comes here.
    template <class Face>
    static State& Of(Face* self) {
        return StateOf<State>(self);
    }

    // Contents tables and the dialog's result share this row form. BookAddress appends the
    // recipient type as a third value, and PicksOf finds the values again by tag, not by position.
    static std::vector<OutValue> RowOf(const Entry& entry) {
        return {Binary(PR_ENTRYID, entry.id),
                Wide(PR_DISPLAY_NAME, entry.contact.fields[vcarddir::kDisplayName])};
    }

    // ---- Tables ------------------------------------------------------------

    static uint32_t TableRelease(RuxelProvTable* self) { return Release<State>(self); }

    // Any origin other than RUXEL_SEEK_BEGINNING counts from the current position, and rowCount
    // may be negative. The move stops at either end of the table: with 10 rows and position 8, a
    // seek of 5 lands on 10 and reports 2, while a seek of -20 lands on 0 and reports -8.
    static int32_t TableSeekRow(RuxelProvTable* self, uint32_t origin, int32_t rowCount,
                                int32_t* rowsSought) {
        if (self == nullptr || Of(self).unreadable) return RUXEL_PROV_E_FAIL;
        State& s = Of(self);
        const long long from =
            origin == RUXEL_SEEK_BEGINNING ? 0 : static_cast<long long>(s.position);
        // The sum is taken in long long, so a large rowCount cannot overflow before it is clamped.
        const long long to =
            std::clamp<long long>(from + rowCount, 0, static_cast<long long>(s.rows.size()));
        s.position = static_cast<std::size_t>(to);
        if (rowsSought != nullptr) *rowsSought = static_cast<int32_t>(to - from);
        return RUXEL_PROV_OK;
    }

    // Returns up to rowCount rows from the current position and moves past them. The flags
    // argument is ignored.
    static int32_t TableQueryRows(RuxelProvTable* self, int32_t rowCount, uint32_t,
                                  RuxelRowSet** rows) {
        if (self == nullptr || rows == nullptr || Of(self).unreadable) return RUXEL_PROV_E_FAIL;
        return Guarded([&] {
            State& s = Of(self);
            // A count of zero or less is read as a request for one row.
            const std::size_t want = rowCount > 0 ? static_cast<std::size_t>(rowCount) : 1;
            std::vector<std::vector<OutValue>> out;
            std::size_t next = s.position;
            // At the end of the table the loop adds nothing, and the empty result is still packed
            // and returned as success.
            while (out.size() < want && next < s.rows.size()) {
                out.push_back(RowOf(s.catalog->entries()[s.rows[next++]]));
            }
            RuxelRowSet* set = s.session->buffers().PackRows(out);
            if (set == nullptr) return RUXEL_PROV_E_NO_MEMORY;
            // The position moves only after packing has succeeded, so a call that ran out of
            // memory can be repeated without losing rows.
            s.position = next;
            *rows = set;
            return RUXEL_PROV_OK;
        });
    }

    // ---- Entries -----------------------------------------------------------

    static uint32_t EntryRelease(RuxelProvEntry* self) { return Release<State>(self); }

    // The container gives a table over all entries of a fresh snapshot, a distribution list gives
    // one over its members, and a person has no table.
    static int32_t EntryGetContentsTable(RuxelProvEntry* self, uint32_t, RuxelProvTable** table) {
        if (self == nullptr || table == nullptr) return RUXEL_PROV_E_FAIL;
        return Guarded([&] {
            State& s = Of(self);
            State t;
            t.session = s.session;
            if (!s.entry) {
                // The container: a new full load sees the contacts as they
                // are now. When they cannot be read, the table fails at its
                // first use, so that the load fails instead of giving an
                // empty book.
                t.catalog = s.session->Snapshot(true);
                t.unreadable = t.catalog == nullptr;
                if (t.unreadable) {
                    *table = NewObject<RuxelProvTable>(&kTableOps, std::move(t));
                    return RUXEL_PROV_OK;
                }
                // The container's table lists the entries in catalog order, so row i is simply
                // entry i.
                t.rows.resize(t.catalog->entries().size());
                for (std::size_t i = 0; i < t.rows.size(); ++i) t.rows[i] = i;
            } else {
                const Entry& entry = s.catalog->entries()[*s.entry];
                if (!entry.contact.isGroup) return RUXEL_PROV_E_NO_SUPPORT;
                // The members are indices into the catalog this list was opened from, so the table
                // must share that catalog. With a newer snapshot the same numbers could name other
                // contacts.
                t.catalog = s.catalog;
                t.rows = entry.members;
            }
            *table = NewObject<RuxelProvTable>(&kTableOps, std::move(t));
            return RUXEL_PROV_OK;
        });
    }

    // Answers a person's properties with one value for each requested tag, in the order asked. The
    // outputs are written only once the values are packed, so a failed call leaves them as they
    // were.
    static int32_t EntryGetProps(RuxelProvEntry* self, const RuxelTagList* tags, uint32_t,
                                 uint32_t* valueCount, RuxelPropValue** values) {
        if (self == nullptr || tags == nullptr || valueCount == nullptr || values == nullptr) {
            return RUXEL_PROV_E_FAIL;
        }
        return Guarded([&] {
            State& s = Of(self);
            // This test has to come before the next line: the container has neither an entry index
            // nor a catalog to look into.
            if (!s.entry) return RUXEL_PROV_E_NO_SUPPORT;
            const vcarddir::Contact& contact = s.catalog->entries()[*s.entry].contact;
            if (contact.isGroup) return RUXEL_PROV_E_NO_SUPPORT;
            std::vector<OutValue> out;
            out.reserve(tags->Count);
            bool missing = false;
            const uint32_t* requested = tags->Tags;
            for (uint32_t i = 0; i < tags->Count; ++i) {
                // A tag without a matching field gives an index outside the field range. It is
                // treated like an empty field: both get a value that carries only the tag.
                const std::size_t field = vcarddir::FieldOfTag(requested[i]);
                if (field < vcarddir::kFieldCount && !contact.fields[field].empty()) {
                    out.push_back(PersonText(requested[i], contact.fields[field]));
                } else {
                    OutValue error;
                    error.tag = requested[i];
                    // The placeholder keeps value i matched to tag i. For three tags of which the
                    // second is empty, the caller still gets three values, along with
                    // RUXEL_PROV_W_ERRORS_RETURNED.
                    out.push_back(error);
                    missing = true;
                }
            }
            RuxelPropValue* packed = s.session->buffers().PackValues(out);
            if (packed == nullptr) return RUXEL_PROV_E_NO_MEMORY;
            *values = packed;
            *valueCount = tags->Count;
            return missing ? RUXEL_PROV_W_ERRORS_RETURNED : RUXEL_PROV_OK;
        });
    }

    // ---- The WAB object ----------------------------------------------------

    static uint32_t WabRelease(RuxelProvWab* self) { return Release<State>(self); }

    // The buffer goes back to the session's pool. The book, its entries and their tables allocate
    // from that same pool, so it does not matter which of them produced the buffer. A refusal by
    // the pool is reported as RUXEL_PROV_E_FAIL.
    static int32_t WabFreeBuffer(RuxelProvWab* self, void* buffer) {
        if (self == nullptr) return RUXEL_PROV_E_FAIL;
        return Of(self).session->buffers().Free(buffer) ? RUXEL_PROV_OK : RUXEL_PROV_E_FAIL;
    }

    // ---- The address book --------------------------------------------------

    static uint32_t BookRelease(RuxelProvAddrBook* self) { return Release<State>(self); }

    // Gives the caller its own copy of the container's identifier, taken from the session's pool.
    // No terminator is added, so idSize is the only mark of its length. BookOpenEntry recognises
    // these bytes and opens the container.
    static int32_t BookGetPAB(RuxelProvAddrBook* self, uint32_t* idSize, uint8_t** id) {
        if (self == nullptr || idSize == nullptr || id == nullptr) return RUXEL_PROV_E_FAIL;
        const std::string_view root = Catalog::kRootId;
        auto* bytes = static_cast<uint8_t*>(Of(self).session->buffers().Allocate(root.size()));
        if (bytes == nullptr) return RUXEL_PROV_E_NO_MEMORY;
        std::copy(root.begin(), root.end(), bytes);
        *idSize = static_cast<uint32_t>(root.size());
        *id = bytes;
        return RUXEL_PROV_OK;
    }

    static int32_t BookOpenEntry(RuxelProvAddrBook* self, uint32_t idSize, const uint8_t* id,
                                 const void*, uint32_t, uint32_t* objectType,
                                 RuxelProvEntry** object) {
        if (self == nullptr || id == nullptr || objectType == nullptr || object == nullptr) {
            return RUXEL_PROV_E_FAIL;
        }
        return Guarded([&] {
            State& s = Of(self);
            const std::string_view key(reinterpret_cast<const char*>(id), idSize);
            State e;
            e.session = s.session;
            // For the root identifier the new State gets neither catalog nor entry. That absence
            // is what marks the container in the entry functions, and its catalog is loaded only
            // when a contents table is asked for.
            uint32_t type = RUXEL_OBJ_CONTAINER;
            if (key != Catalog::kRootId) {
                e.catalog = s.session->Snapshot(false);
                if (e.catalog == nullptr) return RUXEL_PROV_E_FAIL;
                // The index is valid only in the catalog that was searched, which is why the entry
                // keeps that catalog for its whole life.
                e.entry = e.catalog->Find(key);
                if (!e.entry) return RUXEL_PROV_E_NOT_FOUND;
                type = e.catalog->entries()[*e.entry].contact.isGroup ? RUXEL_OBJ_DISTLIST
                                                                      : RUXEL_OBJ_PERSON;
            }
            *object = NewObject<RuxelProvEntry>(&kEntryOps, std::move(e));
            *objectType = type;
            return RUXEL_PROV_OK;
        });
    }

    // The picks a recipient list names (entries that no longer exist are
    // passed over).
    static std::vector<ruxelpick::Pick> PicksOf(const RuxelRowSet* list, const Catalog& catalog,
                                                const ADRPARM& params, uint32_t wells) {
        std::vector<ruxelpick::Pick> picks;
        if (list == nullptr) return picks;
        const RuxelRow* rows = list->Rows;
        for (uint32_t r = 0; r < list->RowCount; ++r) {
            std::optional<std::size_t> entry;
            // A row without a recipient type, or with one that matches no well, falls into the
            // first well.
            uint32_t well = 1;
            for (uint32_t v = 0; v < rows[r].ValueCount && rows[r].Values != nullptr; ++v) {
                const RuxelPropValue& value = rows[r].Values[v];
                if (value.Tag == PR_ENTRYID && value.Value.Binary.Bytes != nullptr) {
                    entry = catalog.Find(
                        std::string_view(reinterpret_cast<const char*>(value.Value.Binary.Bytes),
                                         value.Value.Binary.Count));
                } else if (value.Tag == PR_RECIPIENT_TYPE) {
                    const auto type = static_cast<uint32_t>(value.Value.Long);
                    // Turns a recipient type into a well number counted from 1. With WellTypes {2,
                    // 1}, type 1 gives well 2; without WellTypes, the type itself is the well
                    // number. If two wells share a type, the last one wins.
                    for (uint32_t w = 0; w < wells; ++w) {
                        if (params.WellTypes != nullptr ? params.WellTypes[w] == type
                                                        : w + 1 == type) {
                            well = w + 1;
                        }
                    }
                }
            }
            // The pick is added only after the whole row is read, because the identifier and the
            // type may come in either order.
            if (entry) picks.push_back(ruxelpick::Pick{*entry, well});
        }
        return picks;
    }

    // Runs the recipient dialog over a fresh snapshot, with the list in *recipients as the earlier
    // choice, and replaces that list with the new one. On failure or cancellation *recipients
    // keeps the caller's list, since nothing is freed before the new rows are packed.
    static int32_t BookAddress(RuxelProvAddrBook* self, void*, const ADRPARM* params,
                               RuxelRowSet** recipients) {
        if (self == nullptr || params == nullptr || recipients == nullptr) {
            return RUXEL_PROV_E_FAIL;
        }
        return Guarded([&] {
            State& s = Of(self);
            // At most three wells are used, so a WellCount of 5 acts as 3. PicksOf gets the same
            // limited number and never reads the caller's arrays beyond it.
            const uint32_t wells = std::min<uint32_t>(params->WellCount, 3);
            if (wells == 0) return RUXEL_PROV_E_FAIL;
            const std::shared_ptr<const Catalog> catalog = s.session->Snapshot(true);
            if (catalog == nullptr) return RUXEL_PROV_E_FAIL;
            ruxelpick::PickRequest request;
            request.entries.reserve(catalog->entries().size());
            // Every entry goes in, in catalog order, so that a pick's index means the same contact
            // in the request and in the catalog. Leaving out or sorting entries here would make
            // the picks name the wrong contacts.
            for (const Entry& entry : catalog->entries()) {
                request.entries.push_back(PickEntryOf(entry.id, entry.contact));
            }
            for (uint32_t w = 0; w < wells; ++w) {
                // A missing or empty title is replaced by a numbered one, such as "well 2" for the
                // second.
                const char* title = params->WellTitles != nullptr ? params->WellTitles[w] : nullptr;
                request.wellTitles.emplace_back(title != nullptr && *title != '\0'
                                                    ? std::string(title)
                                                    : "well " + std::to_string(w + 1));
            }
            request.previous = PicksOf(*recipients, *catalog, *params, wells);

            const ruxelpick::PickResult picks =
                ruxelpick::RunRecipientDialog(request, {std::string(s.pickVariable)});
            // No result means the dialog was cancelled, which differs from a result with no picks:
            // that one is a valid answer and sets *recipients to null.
            if (!picks) return RUXEL_PROV_E_CANCELLED;

            RuxelRowSet* chosen = nullptr;
            if (!picks->empty()) {
                std::vector<std::vector<OutValue>> rows;
                for (const ruxelpick::Pick& pick : *picks) {
                    std::vector<OutValue> row = RowOf(catalog->entries()[pick.entry]);
                    // Reverses the mapping in PicksOf: wells count from 1 and the array from 0, so
                    // with WellTypes {2, 1} a pick in well 2 gets type 1.
                    const uint32_t type =
                        params->WellTypes != nullptr ? params->WellTypes[pick.well - 1] : pick.well;
                    row.push_back(Long(PR_RECIPIENT_TYPE, static_cast<int32_t>(type)));
                    rows.push_back(std::move(row));
                }
                chosen = s.session->buffers().PackRows(rows);
                if (chosen == nullptr) return RUXEL_PROV_E_NO_MEMORY;
            }
            // The list handed in is given back now; the new one is the library's.
            s.session->buffers().FreeRows(*recipients);
            *recipients = chosen;
            return RUXEL_PROV_OK;
        });
    }

    // The functions are listed by position, so their order must match the members of each
    // operations struct. The tables are static because objects are created with a pointer to them
    // and may live until the library releases them.
    static constexpr RuxelProvTableOps kTableOps = {TableRelease, TableSeekRow, TableQueryRows};
    static constexpr RuxelProvEntryOps kEntryOps = {EntryRelease, EntryGetContentsTable,
                                                    EntryGetProps};
    static constexpr RuxelProvWabOps kWabOps = {WabRelease, WabFreeBuffer};
    static constexpr RuxelProvAddrBookOps kBookOps = {BookRelease, BookGetPAB, BookOpenEntry,
                                                      BookAddress};
};

}  // namespace ruxelshell
