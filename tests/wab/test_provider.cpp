// A provider library for the tests, written from the public plug-in header
// alone. Its content, faults and dialog script come from the test program's
// state (provider_state.h); it records there every object and buffer it
// hands out and every one it gets back.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ruxelab_provider.h"
#include "wab/provider_state.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {

#ifdef _WIN32
// The state lives in the program that loaded the library.
wabtest::State& S() {
    using StateFunction = wabtest::State* (*)();
    // A null module name gives the handle of the process's executable, not of this library, so the
    // test program itself must export the function under this exact name.
    const FARPROC found = GetProcAddress(GetModuleHandleA(nullptr), "RuxelTestProviderState");
    StateFunction function = nullptr;
    // Copying the bytes turns the generic function pointer into the typed one without a cast
    // between unlike function types.
    std::memcpy(&function, &found, sizeof function);
    return *function();
}
#else
wabtest::State& S() { return *RuxelTestProviderState(); }
#endif

// ---- Buffers -------------------------------------------------------------

// A new zero-filled buffer; nullptr when the allocation fault strikes.
void* NewBuffer(std::size_t bytes) {
    // Buffers and parts share one counter: with failAllocAt at 3 the third request of either kind
    // fails, and 0 turns the fault off. A request that fails is counted but leaves nothing else
    // behind.
    wabtest::State& s = S();
    ++s.account.allocations;
    if (s.faults.failAllocAt != 0 && s.account.allocations == s.faults.failAllocAt) return nullptr;
    // calloc may return null for zero bytes, which a caller would take for a failed allocation, so
    // at least one byte is asked for.
    void* p = std::calloc(1, bytes == 0 ? 1 : bytes);
    // The empty record is what lets DropBuffer recognise the pointer later; liveBuffers is the
    // matching list for the tests' account.
    s.buffers[p] = {};
    s.account.liveBuffers.insert(p);
    ++s.account.buffersHanded;
    return p;
}

// A part of a buffer, freed with it.
void* NewPart(void* buffer, std::size_t bytes) {
    wabtest::State& s = S();
    ++s.account.allocations;
    if (s.faults.failAllocAt != 0 && s.account.allocations == s.faults.failAllocAt) return nullptr;
    void* p = std::calloc(1, bytes == 0 ? 1 : bytes);
    // The buffer must be a live one from NewBuffer, as indexing the map with another pointer would
    // create a record for it. A part is not entered as a buffer, so handing it back by itself
    // counts as a bad free.
    s.buffers[buffer].parts.push_back(p);
    return p;
}

// Frees a buffer with its parts (also used for buffers the provider takes
// back itself). False when it was not a live buffer.
bool DropBuffer(void* buffer) {
    wabtest::State& s = S();
    const auto found = s.buffers.find(buffer);
    // Null, a part or a buffer already dropped ends here before anything is freed, which lets
    // WabFreeBuffer count the mistake instead of corrupting the heap.
    if (found == s.buffers.end()) return false;
    // The parts go first because erasing the record destroys the list that names them.
    for (void* part : found->second.parts) std::free(part);
    s.buffers.erase(found);
    s.account.liveBuffers.erase(buffer);
    std::free(buffer);
    return true;
}

// Fills a value with text of the given form; false when a part cannot be had.
bool SetText(void* buffer, RuxelPropValue& value, uint32_t tag, const std::string& text) {
    // The property id is kept but the type is replaced, so a request for wide text can be answered
    // with narrow text.
    value.Tag = RUXEL_PROP_TAG(RUXEL_PT_STRING8, RUXEL_PROP_ID(tag));
    // The extra byte stays zero from calloc and ends the string; the copy below leaves it out.
    char* copy = static_cast<char*>(NewPart(buffer, text.size() + 1));
    if (copy == nullptr) return false;
    std::memcpy(copy, text.data(), text.size());
    value.Value.Text = copy;
    return true;
}

bool SetWide(void* buffer, RuxelPropValue& value, uint32_t tag, const std::u16string& text) {
    value.Tag = RUXEL_PROP_TAG(RUXEL_PT_UNICODE, RUXEL_PROP_ID(tag));
    // Sized in 16-bit units with one more for the terminator: three characters take 8 bytes.
    auto* copy = static_cast<uint16_t*>(NewPart(buffer, (text.size() + 1) * sizeof(uint16_t)));
    if (copy == nullptr) return false;
    for (std::size_t i = 0; i < text.size(); ++i) copy[i] = static_cast<uint16_t>(text[i]);
    value.Value.WideText = copy;
    return true;
}

bool SetBinary(void* buffer, RuxelPropValue& value, uint32_t tag, const std::string& bytes) {
    value.Tag = tag;
    // Binary data has no terminator, since Count carries the length. Even an empty value gets a
    // non-null pointer, because NewPart allocates at least one byte.
    auto* copy = static_cast<uint8_t*>(NewPart(buffer, bytes.size()));
    if (copy == nullptr) return false;
    std::memcpy(copy, bytes.data(), bytes.size());
    value.Value.Binary.Count = static_cast<uint32_t>(bytes.size());
    value.Value.Binary.Bytes = copy;
    return true;
}

bool SetProperty(void* buffer, RuxelPropValue& value, const wabtest::Property& p) {
    switch (p.form) {
        case wabtest::Form::Text:
            return SetText(buffer, value, p.tag, p.text);
        case wabtest::Form::Wide:
            return SetWide(buffer, value, p.tag, p.wide);
        case wabtest::Form::Missing:
            // A missing property still fills its slot: the type becomes the error type, the id
            // stays, and the value holds the reason.
            value.Tag = RUXEL_PROP_TAG(RUXEL_PT_ERROR, RUXEL_PROP_ID(p.tag));
            value.Value.Error = RUXEL_PROV_E_NOT_FOUND;
            return true;
        case wabtest::Form::Long:
            value.Tag = p.tag;
            value.Value.Long = p.number;
            return true;
    }
    // Reached for a form outside the four cases; callers treat it like a failed allocation.
    return false;
}

// The values of one row naming an entry: PR_ENTRYID and PR_DISPLAY_NAME,
// and the well for a recipient list. nullptr when a buffer cannot be had.
RuxelPropValue* RowValues(const std::string& id, const uint32_t* well, uint32_t* count) {
    wabtest::State& s = S();
    // Indexing creates a default entry when the id is unknown, so a row can name an id the test
    // did not describe.
    const wabtest::Entry& entry = s.entries[id];
    // The name is always there, the id and the well are optional: a normal recipient row has 1 + 1
    // + 1 = 3 values, a table row without id has 1.
    const uint32_t n = 1 + (entry.rowWithoutId ? 0 : 1) + (well ? 1 : 0);
    auto* values = static_cast<RuxelPropValue*>(NewBuffer(n * sizeof(RuxelPropValue)));
    if (values == nullptr) return nullptr;
    uint32_t k = 0;
    bool ok = true;
    if (!entry.rowWithoutId) {
        // Builds a contradictory value on purpose: Count gives the real length while Bytes is
        // null, so a reader that trusts Count alone would read through null.
        if (entry.rowIdBytesAbsent) {
            values[k].Tag = PR_ENTRYID;
            values[k].Value.Binary.Count = static_cast<uint32_t>(id.size());
            values[k].Value.Binary.Bytes = nullptr;
        } else {
            ok = ok && SetBinary(values, values[k], PR_ENTRYID, id);
        }
        ++k;
    }
    if (entry.rowNameWide) {
        // Widens char by char without decoding, so display names used with this switch should be
        // plain ASCII.
        std::u16string wide(entry.displayName.begin(), entry.displayName.end());
        ok = ok && SetWide(values, values[k], PR_DISPLAY_NAME, wide);
    } else {
        ok = ok && SetText(values, values[k], PR_DISPLAY_NAME, entry.displayName);
    }
    ++k;
    if (well != nullptr) {
        values[k].Tag = PR_RECIPIENT_TYPE;
        values[k].Value.Long = static_cast<int32_t>(*well);
        ++k;
    }
    // After a failed part the remaining setters are skipped by the && chain. Dropping the buffer
    // also frees the parts it already has, and count is left unwritten.
    if (!ok) {
        DropBuffer(values);
        return nullptr;
    }
    *count = k;
    return values;
}

// A row set of the given rows; each row's values a buffer of its own.
RuxelRowSet* NewRowSet(const std::vector<std::string>& ids,
                       const std::vector<const uint32_t*>& wells) {
    // wells is either empty, for a contents table, or has one pointer per id, where null means a
    // row without a recipient type.
    auto* set = static_cast<RuxelRowSet*>(NewBuffer(RUXEL_ROW_SET_SIZE(ids.size())));
    if (set == nullptr) return nullptr;
    RuxelRow* rows = set->Rows;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        rows[i].Values = RowValues(ids[i], wells.empty() ? nullptr : wells[i], &rows[i].ValueCount);
        if (rows[i].Values == nullptr) {
            // The values are buffers of their own, not parts of the set, so dropping the set would
            // not free them. A failure at row 2 drops the values of rows 0 and 1, then the set.
            for (std::size_t j = 0; j < i; ++j) DropBuffer(rows[j].Values);
            DropBuffer(set);
            return nullptr;
        }
        set->RowCount = static_cast<uint32_t>(i + 1);
    }
    return set;
}

// Takes the values back before the set, because the rows that point to them lie inside the set's
// buffer. This goes through DropBuffer directly, so buffersFreed, the count of the caller's own
// frees, does not change.
void DropRowSet(RuxelRowSet* set) {
    if (set == nullptr) return;
    RuxelRow* rows = set->Rows;
    for (uint32_t i = 0; i < set->RowCount; ++i) DropBuffer(rows[i].Values);
    DropBuffer(set);
}

// ---- Objects -------------------------------------------------------------

wabtest::Object* NewObject(const std::string& what) {
    wabtest::State& s = S();
    auto object = std::make_unique<wabtest::Object>();
    object->what = what;
    wabtest::Object* raw = object.get();
    // The state keeps the object after its last release, so a late call with its handle finds a
    // record instead of freed memory.
    s.objects.push_back(std::move(object));
    // The key is the address of base. The interface pointers handed out, such as &base.table or
    // &base.entry, must share that address, or Find would not know them.
    s.objectByHandle[&raw->base] = raw;
    s.account.liveObjects[&raw->base] = what;
    ++s.account.objectsHanded;
    return raw;
}

// Gives nullptr for a handle this library did not hand out. A released object is still found, as
// the reference count is not looked at here.
wabtest::Object* Find(const void* handle) {
    wabtest::State& s = S();
    const auto found = s.objectByHandle.find(handle);
    return found == s.objectByHandle.end() ? nullptr : found->second;
}

uint32_t ReleaseObject(const void* handle) {
    wabtest::State& s = S();
    wabtest::Object* object = Find(handle);
    // An unknown handle or one release too many is counted and otherwise ignored, so the count
    // cannot fall below zero.
    if (object == nullptr || object->refs <= 0) {
        ++s.account.badReleases;
        return 0;
    }
    ++s.account.releases;
    // The last release takes the handle off the live list, so what remains there at the end of a
    // test has not been given back.
    if (--object->refs == 0) s.account.liveObjects.erase(handle);
    return static_cast<uint32_t>(object->refs);
}

// Whether a trigger strikes at call number n (1-based).
bool Strikes(wabtest::Trigger trigger, int n) {
    // With -1 every call strikes, with 2 the second one alone, with 0 none.
    return trigger == -1 || (trigger > 0 && trigger == n);
}

// ---- Tables --------------------------------------------------------------

uint32_t TableRelease(RuxelProvTable* self) { return ReleaseObject(self); }

// Whatever origin and rowCount say, a successful seek goes back to the first row. Both arguments
// are recorded as a pair, before the fault is checked, so failed seeks show up too.
int32_t TableSeekRow(RuxelProvTable* self, uint32_t origin, int32_t rowCount, int32_t* rowsSought) {
    wabtest::Object* table = Find(self);
    if (table == nullptr) return RUXEL_PROV_E_FAIL;
    S().account.seekArgs.push_back(static_cast<int32_t>(origin));
    S().account.seekArgs.push_back(rowCount);
    if (S().entries[table->entryId].seekFails) return RUXEL_PROV_E_FAIL;
    table->position = 0;
    if (rowsSought != nullptr) *rowsSought = 0;
    return RUXEL_PROV_OK;
}

int32_t TableQueryRows(RuxelProvTable* self, int32_t rowCount, uint32_t flags, RuxelRowSet** rows) {
    (void)flags;
    wabtest::Object* table = Find(self);
    if (table == nullptr || rows == nullptr) return RUXEL_PROV_E_FAIL;
    S().account.queryRowCounts.push_back(rowCount);
    const wabtest::Entry& owner = S().entries[table->entryId];
    // A seek does not reset this count: failRowAt 3 strikes at the third query on this table
    // object, even if it was rewound in between.
    ++table->queries;
    if (owner.failRowAt != 0 && table->queries == owner.failRowAt) return RUXEL_PROV_E_FAIL;
    std::vector<std::string> ids;
    // The row count asked for is recorded but not obeyed; the entry's rowsPerQuery decides, with 1
    // as the least, so callers must cope with a set of another size.
    const std::size_t want =
        static_cast<std::size_t>(owner.rowsPerQuery > 0 ? owner.rowsPerQuery : 1);
    // At the end of the table no id is collected and the caller gets a set with RowCount 0, which
    // it still has to free. Three members at two per query come as sets of 2, 1 and 0 rows.
    while (ids.size() < want && table->position < table->rows.size()) {
        ids.push_back(table->rows[table->position++]);
    }
    RuxelRowSet* set = NewRowSet(ids, {});
    if (set == nullptr) return RUXEL_PROV_E_NO_MEMORY;
    *rows = set;
    return RUXEL_PROV_OK;
}

// Filled by position, so the order must follow the members of the struct in the plug-in header;
// the same holds for the other three tables.
const RuxelProvTableOps kTableOps = {TableRelease, TableSeekRow, TableQueryRows};

// ---- Entries -------------------------------------------------------------

uint32_t EntryRelease(RuxelProvEntry* self) { return ReleaseObject(self); }

int32_t EntryGetContentsTable(RuxelProvEntry* self, uint32_t flags, RuxelProvTable** table) {
    wabtest::State& s = S();
    wabtest::Object* object = Find(self);
    if (object == nullptr || table == nullptr) return RUXEL_PROV_E_FAIL;
    const wabtest::Entry& entry = s.entries[object->entryId];
    // Noted before any refusal below, so that a repeated attempt with other flags shows up as a
    // second element.
    if (object->entryId == s.pabId) s.account.rootTableFlags.push_back(flags);
    if (entry.type != RUXEL_OBJ_CONTAINER && entry.type != RUXEL_OBJ_DISTLIST) {
        return RUXEL_PROV_E_NO_SUPPORT;
    }
    if (entry.tableFails) return RUXEL_PROV_E_FAIL;
    // Refuses the extended flag alone; the same call without it goes on and can get a table.
    if (entry.extendedTableRefused && (flags & RUXEL_CONTENTS_EXTENDED)) {
        return RUXEL_PROV_E_NO_SUPPORT;
    }
    // Reports success but leaves *table as it was, so the caller has to check the pointer as well
    // as the code.
    if (entry.tableWithoutObject) return RUXEL_PROV_OK;
    ++s.account.tables[object->entryId];
    wabtest::Object* t = NewObject("table of " + object->entryId);
    t->base.table.Ops = &kTableOps;
    t->entryId = object->entryId;
    t->rows = entry.members;
    *table = &t->base.table;
    return RUXEL_PROV_OK;
}

// Answers in the order of the requested tags, then appends the entry's extra values, so the result
// can be longer than the request. All values share one buffer that the caller frees once.
int32_t EntryGetProps(RuxelProvEntry* self, const RuxelTagList* tags, uint32_t flags,
                      uint32_t* valueCount, RuxelPropValue** values) {
    wabtest::State& s = S();
    wabtest::Object* object = Find(self);
    if (object == nullptr || tags == nullptr || valueCount == nullptr || values == nullptr) {
        return RUXEL_PROV_E_FAIL;
    }
    s.account.getPropsFlags.push_back(flags);
    const uint32_t* requested = tags->Tags;
    s.account.propRequests.emplace_back(requested, requested + tags->Count);
    const wabtest::Entry& entry = s.entries[object->entryId];
    if (entry.type != RUXEL_OBJ_PERSON) return RUXEL_PROV_E_NO_SUPPORT;
    if (entry.propsFail) return RUXEL_PROV_E_FAIL;
    // Two kinds of empty success: this one leaves both outputs untouched, the next one hands out a
    // real buffer with a count of 0, which must still be freed.
    if (entry.propsEmpty) return RUXEL_PROV_OK;
    if (entry.propsEmptyWithBuffer) {
        void* empty = NewBuffer(sizeof(RuxelPropValue));
        if (empty == nullptr) return RUXEL_PROV_E_NO_MEMORY;
        *values = static_cast<RuxelPropValue*>(empty);
        *valueCount = 0;
        return RUXEL_PROV_OK;
    }
    // With 4 tags and 2 extra values n is 6, and the extras take the slots 4 and 5.
    const std::size_t n = tags->Count + entry.extraValues.size();
    auto* out = static_cast<RuxelPropValue*>(NewBuffer(n * sizeof(RuxelPropValue)));
    if (out == nullptr) return RUXEL_PROV_E_NO_MEMORY;
    bool missing = false;
    for (uint32_t i = 0; i < tags->Count; ++i) {
        wabtest::Property p;
        p.tag = requested[i];
        p.form = wabtest::Form::Missing;
        for (const wabtest::Property& have : entry.properties) {
            // Compares the ids without the types, so a property is found whether text was asked
            // for as narrow or wide. When several share an id, the last one wins.
            if (RUXEL_PROP_ID(have.tag) == RUXEL_PROP_ID(requested[i])) p = have;
        }
        missing = missing || p.form == wabtest::Form::Missing;
        // Dropping the buffer also frees the parts of the values filled so far; the outputs are
        // not yet written, so the caller sees nothing of it.
        if (!SetProperty(out, out[i], p)) {
            DropBuffer(out);
            return RUXEL_PROV_E_NO_MEMORY;
        }
    }
    for (std::size_t i = 0; i < entry.extraValues.size(); ++i) {
        if (!SetProperty(out, out[tags->Count + i], entry.extraValues[i])) {
            DropBuffer(out);
            return RUXEL_PROV_E_NO_MEMORY;
        }
    }
    *values = out;
    *valueCount = static_cast<uint32_t>(n);
    // The warning needs both a missing requested property and propsWarning. Without the switch the
    // code is plain success, and just the error type in a slot tells what is missing.
    return missing && entry.propsWarning ? RUXEL_PROV_W_ERRORS_RETURNED : RUXEL_PROV_OK;
}

const RuxelProvEntryOps kEntryOps = {EntryRelease, EntryGetContentsTable, EntryGetProps};

// ---- The WAB object ------------------------------------------------------

uint32_t WabRelease(RuxelProvWab* self) { return ReleaseObject(self); }

// Takes whole buffers one at a time: freeing a row set does not free the values of its rows, which
// must be handed in separately and, since the set points to them, first.
int32_t WabFreeBuffer(RuxelProvWab* self, void* buffer) {
    wabtest::State& s = S();
    if (Find(self) == nullptr) return RUXEL_PROV_E_FAIL;
    if (!DropBuffer(buffer)) {
        ++s.account.badFrees;
        return RUXEL_PROV_E_FAIL;
    }
    ++s.account.buffersFreed;
    return RUXEL_PROV_OK;
}

const RuxelProvWabOps kWabOps = {WabRelease, WabFreeBuffer};

// ---- The address book ----------------------------------------------------

uint32_t BookRelease(RuxelProvAddrBook* self) { return ReleaseObject(self); }

int32_t BookGetPAB(RuxelProvAddrBook* self, uint32_t* idSize, uint8_t** id) {
    wabtest::State& s = S();
    if (Find(self) == nullptr || idSize == nullptr || id == nullptr) return RUXEL_PROV_E_FAIL;
    // Counted before the faults are checked, so noPabIdAt is 1-based: 2 lets the first call
    // through and refuses the second.
    ++s.account.pabCalls;
    if (s.faults.noPabId || Strikes(s.faults.noPabIdAt, s.account.pabCalls)) {
        return RUXEL_PROV_E_NOT_FOUND;
    }
    // Success with a size of 0 and a null id, as opposed to the not-found code above.
    if (s.faults.pabIdEmpty) {
        *idSize = 0;
        *id = nullptr;
        return RUXEL_PROV_OK;
    }
    // The caller gets a copy in a buffer of its own, which it must give back through the WAB
    // object.
    auto* bytes = static_cast<uint8_t*>(NewBuffer(s.pabId.size()));
    if (bytes == nullptr) return RUXEL_PROV_E_NO_MEMORY;
    std::memcpy(bytes, s.pabId.data(), s.pabId.size());
    *idSize = static_cast<uint32_t>(s.pabId.size());
    *id = bytes;
    return RUXEL_PROV_OK;
}

int32_t BookOpenEntry(RuxelProvAddrBook* self, uint32_t idSize, const uint8_t* id,
                      const void* iface, uint32_t flags, uint32_t* objectType,
                      RuxelProvEntry** object) {
    wabtest::State& s = S();
    if (Find(self) == nullptr || id == nullptr || iface != nullptr || objectType == nullptr ||
        object == nullptr) {
        return RUXEL_PROV_E_FAIL;
    }
    s.account.openFlags.push_back(flags);
    // Built with an explicit length, so an id may contain zero bytes.
    const std::string key(reinterpret_cast<const char*>(id), idSize);
    const auto found = s.entries.find(key);
    if (found == s.entries.end()) return RUXEL_PROV_E_NOT_FOUND;
    const wabtest::Entry& entry = found->second;
    // Opens are counted per id and unknown ids are not counted. With openFails at 2 the first open
    // of this id works, the second fails and the third works again.
    const int n = ++s.account.opens[key];
    if (Strikes(entry.openFails, n)) return RUXEL_PROV_E_FAIL;
    *objectType = Strikes(entry.wrongType, n) ? entry.wrongTypeValue : entry.type;
    // Success without an object: the type is already written, but *object stays untouched.
    if (Strikes(entry.noObject, n)) return RUXEL_PROV_OK;
    wabtest::Object* opened = NewObject("entry " + key);
    opened->base.entry.Ops = &kEntryOps;
    opened->entryId = key;
    *object = &opened->base.entry;
    return RUXEL_PROV_OK;
}

// Copies what the dialog was given into the test's state, because the caller's parameters and list
// may be gone when the test looks at them.
void RecordDialog(void* ownerWindow, const ADRPARM* params, const RuxelRowSet* incoming) {
    wabtest::DialogCall call;
    call.ownerWindow = ownerWindow;
    if (params != nullptr) {
        call.flags = params->Flags;
        call.wellCount = params->WellCount;
        call.focusedWell = params->FocusedWell;
        // A null array skips its loop whatever WellCount says, so titles or types stay empty; a
        // null title inside the array is recorded as "(null)".
        for (uint32_t i = 0; i < params->WellCount && params->WellTitles; ++i) {
            call.titles.emplace_back(params->WellTitles[i] ? params->WellTitles[i] : "(null)");
        }
        for (uint32_t i = 0; i < params->WellCount && params->WellTypes; ++i) {
            call.types.push_back(params->WellTypes[i]);
        }
        if (params->ContainerId != nullptr) {
            call.containerId.assign(reinterpret_cast<const char*>(params->ContainerId),
                                    params->ContainerIdSize);
        }
        // Gathers the members not recorded one by one into a single flag, so that a test can check
        // that the caller left them all zero.
        call.otherMembersZero = params->Caption == nullptr && params->NewEntryTitle == nullptr &&
                                params->WellsTitle == nullptr && params->HelpContext == 0 &&
                                params->HelpFile == nullptr && params->Callback == nullptr &&
                                params->CallbackContext == nullptr &&
                                params->Restriction == nullptr;
    }
    if (incoming != nullptr) {
        const RuxelRow* rows = incoming->Rows;
        for (uint32_t i = 0; i < incoming->RowCount; ++i) {
            wabtest::Pick pick;
            pick.withWell = false;
            // The values are told apart by tag, not by position, so their order in the row does
            // not matter.
            for (uint32_t v = 0; v < rows[i].ValueCount; ++v) {
                const RuxelPropValue& value = rows[i].Values[v];
                if (value.Tag == PR_ENTRYID) {
                    // A row may name its entry without bytes (the fault of
                    // rowIdBytesAbsent): it is recorded with an empty id.
                    const uint8_t* bytes = value.Value.Binary.Bytes;
                    if (bytes != nullptr) {
                        pick.id.assign(reinterpret_cast<const char*>(bytes),
                                       value.Value.Binary.Count);
                    }
                } else if (value.Tag == PR_RECIPIENT_TYPE) {
                    pick.well = static_cast<uint32_t>(value.Value.Long);
                    pick.withWell = true;
                }
            }
            call.incoming.push_back(pick);
        }
    }
    S().account.dialogs.push_back(call);
}

int32_t BookAddress(RuxelProvAddrBook* self, void* ownerWindow, const ADRPARM* params,
                    RuxelRowSet** recipients) {
    wabtest::State& s = S();
    if (Find(self) == nullptr || recipients == nullptr) return RUXEL_PROV_E_FAIL;
    // Recorded before the script is consulted, so cancelled, failed and unscripted dialogs are in
    // the account too.
    RecordDialog(ownerWindow, params, *recipients);
    // A dialog beyond the end of the script fails instead of repeating the last answer.
    if (s.nextDialog >= s.dialogs.size()) return RUXEL_PROV_E_FAIL;
    const wabtest::Dialog& dialog = s.dialogs[s.nextDialog++];
    // Cancelling and failing return before *recipients is touched, so the incoming list still
    // belongs to the caller, who has to free it.
    if (dialog.result == wabtest::DialogResult::Cancel) return RUXEL_PROV_E_CANCELLED;
    if (dialog.result == wabtest::DialogResult::Fail) return RUXEL_PROV_E_FAIL;
    RuxelRowSet* chosen = nullptr;
    // Without picks the dialog still succeeds, and the caller's list is replaced by a null
    // pointer.
    if (!dialog.picks.empty()) {
        std::vector<std::string> ids;
        std::vector<const uint32_t*> wells;
        for (const wabtest::Pick& pick : dialog.picks) {
            ids.push_back(pick.id);
            // Points into the script's own picks, which stay in place until NewRowSet has copied
            // the numbers.
            wells.push_back(pick.withWell ? &pick.well : nullptr);
        }
        // The new list is built before the old one is dropped, so running out of memory leaves the
        // caller's list intact and still its own.
        chosen = NewRowSet(ids, wells);
        if (chosen == nullptr) return RUXEL_PROV_E_NO_MEMORY;
    }
    // The list handed in is the provider's to give back now.
    DropRowSet(*recipients);
    *recipients = chosen;
    return RUXEL_PROV_OK;
}

const RuxelProvAddrBookOps kBookOps = {BookRelease, BookGetPAB, BookOpenEntry, BookAddress};

// Runs while the library is being loaded, before WABOpen can be called, and its counterpart at
// unloading. The program's state must therefore exist before the load and outlive the unload.
__attribute__((constructor)) void OnLoad() { ++S().account.loads; }
__attribute__((destructor)) void OnUnload() { ++S().account.unloads; }

}  // namespace

// C linkage keeps the exported name plain, so it can be looked up as "WABOpen". Even a call with
// bad arguments is counted in wabOpens before it is refused.
extern "C" RUXEL_TEST_EXPORT int32_t WABOpen(RuxelProvAddrBook** addrBook, RuxelProvWab** wab,
                                             void* params, uint32_t reserved) {
    wabtest::State& s = S();
    ++s.account.wabOpens;
    if (addrBook == nullptr || wab == nullptr || params != nullptr || reserved != 0) {
        return RUXEL_PROV_E_FAIL;
    }
    // Fails before any object exists, so there is nothing to release.
    if (s.faults.openFails) return RUXEL_PROV_E_FAIL;
    wabtest::Object* book = NewObject("address book");
    book->base.book.Ops = &kBookOps;
    *addrBook = &book->base.book;
    // With openWithoutWab the call succeeds but *wab is left as it was, and the caller has no
    // object through which to free buffers.
    if (!s.faults.openWithoutWab) {
        wabtest::Object* object = NewObject("wab object");
        object->base.wab.Ops = &kWabOps;
        *wab = &object->base.wab;
    }
    // Fails after the outputs are written: the objects are live and on the account, so a caller
    // that looks at the code alone would leave them unreleased.
    if (s.faults.openFailsWithObjects) return RUXEL_PROV_E_FAIL;
    return RUXEL_PROV_OK;
}
