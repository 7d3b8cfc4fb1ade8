// The test provider's fixture, script, faults and account. The state lives in
// the test program (which exports RuxelTestProviderState); the provider
// library, loaded by ruxelab through dlopen, finds it there when it is
// loaded. So the fixture a test writes survives every load of the provider,
// and the account tells afterwards what the provider handed out and what it
// got back, even after ruxelab unloaded it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ruxelab_provider.h"

namespace wabtest {

// How a person's property comes back.
enum class Form { Text, Wide, Missing, Long };

struct Property {
    uint32_t tag = 0;  // the 8-bit text tag (or any tag for Long)
    Form form = Form::Text;
    std::string text;
    std::u16string wide;
    int32_t number = 0;
};

// When a fault strikes: never (0), every time (-1), or only at the n-th
// time (1-based) the operation is called on that entry.
using Trigger = int;

struct Entry {
    uint32_t type = RUXEL_OBJ_PERSON;
    std::string displayName;            // PR_DISPLAY_NAME of its rows
    std::vector<Property> properties;   // a person's properties
    std::vector<Property> extraValues;  // values GetProps adds unasked
    std::vector<std::string> members;   // a list's (or a container's) rows

    // Faults of the rows that name the entry.
    bool rowWithoutId = false;
    bool rowIdBytesAbsent = false;
    bool rowNameWide = false;  // PR_DISPLAY_NAME in the wide form
    // Faults of OpenEntry on the entry.
    Trigger openFails = 0;
    Trigger wrongType = 0;  // reports wrongTypeValue instead of type
    uint32_t wrongTypeValue = 3;
    Trigger noObject = 0;  // success without an object
    // Faults of the opened object.
    bool propsFail = false;
    bool propsEmpty = false;            // success, no values, no buffer
    bool propsEmptyWithBuffer = false;  // success, count 0, a buffer all the same
    bool propsWarning = true;           // a missing property gives the warning
    bool tableFails = false;            // GetContentsTable fails
    bool extendedTableRefused = false;  // ... with RUXEL_CONTENTS_EXTENDED
    bool tableWithoutObject = false;    // success without a table
    bool seekFails = false;
    int failRowAt = 0;  // the n-th QueryRows of a table fails (1-based)
    int rowsPerQuery = 1;
};

enum class DialogResult { Confirm, Cancel, Fail };

struct Pick {
    std::string id;
    uint32_t well = MAPI_TO;
    bool withWell = true;
};

struct Dialog {
    DialogResult result = DialogResult::Confirm;
    std::vector<Pick> picks;
};

// What one Address call saw.
struct DialogCall {
    void* ownerWindow = nullptr;
    uint32_t flags = 0;
    uint32_t wellCount = 0;
    uint32_t focusedWell = 0;
    std::vector<std::string> titles;
    std::vector<uint32_t> types;
    std::string containerId;
    bool otherMembersZero = false;
    std::vector<Pick> incoming;  // the list it was handed
};

struct Faults {
    bool openFails = false;             // WABOpen fails
    bool openFailsWithObjects = false;  // ... after storing both objects
    bool openWithoutWab = false;        // success without the WAB object
    bool noPabId = false;               // GetPAB fails
    Trigger noPabIdAt = 0;              // ... at the n-th call only
    bool pabIdEmpty = false;            // GetPAB succeeds with no bytes
    uint64_t failAllocAt = 0;           // the n-th buffer allocation fails
};

// Everything handed out and given back.
struct Account {
    int loads = 0;    // the provider library was loaded
    int unloads = 0;  // ... and unloaded
    int wabOpens = 0;
    int pabCalls = 0;
    int objectsHanded = 0;
    int releases = 0;
    int badReleases = 0;  // Release of an object without references
    int buffersHanded = 0;
    int buffersFreed = 0;
    int badFrees = 0;  // FreeBuffer of something not handed out (or twice)
    uint64_t allocations = 0;
    std::set<void*> liveBuffers;
    std::map<const void*, std::string> liveObjects;  // object -> what it is
    std::vector<uint32_t> rootTableFlags;            // flags of GetContentsTable on the PAB
    std::vector<uint32_t> openFlags;                 // flags of every OpenEntry
    std::vector<uint32_t> getPropsFlags;
    std::vector<std::vector<uint32_t>> propRequests;
    std::vector<int32_t> seekArgs;
    std::vector<int32_t> queryRowCounts;
    std::vector<DialogCall> dialogs;
    std::map<std::string, int> opens;   // OpenEntry calls per entry id
    std::map<std::string, int> tables;  // tables handed out per entry id
};

// A buffer handed out, with the parts freed together with it.
struct Buffer {
    std::vector<void*> parts;
};

// An object handed out; its first member is the C object.
struct Object {
    union {
        RuxelProvAddrBook book;
        RuxelProvWab wab;
        RuxelProvEntry entry;
        RuxelProvTable table;
    } base;
    int refs = 1;
    std::string what;
    std::string entryId;            // entries and tables: whose
    std::vector<std::string> rows;  // tables: the row entry ids
    std::size_t position = 0;       // tables: next row
    int queries = 0;                // tables: QueryRows calls so far
};

struct State {
    // Fixture.
    std::string pabId = "PAB";
    std::map<std::string, Entry> entries;  // by entry id; the PAB is one of them
    std::vector<Dialog> dialogs;           // one per Address call, in order
    std::size_t nextDialog = 0;
    Faults faults;
    // Account.
    Account account;
    // Storage behind the account.
    std::map<void*, Buffer> buffers;
    std::vector<std::unique_ptr<Object>> objects;   // kept until Reset
    std::map<const void*, Object*> objectByHandle;  // C object -> its record

    // Forgets everything but the load counts of a provider still loaded.
    void Reset();
    // The personal address book entry (a container).
    Entry& Pab() { return entries[pabId]; }
    // True when every object was released and every buffer given back.
    bool Clean() const {
        return account.liveBuffers.empty() && account.liveObjects.empty() &&
               account.badFrees == 0 && account.badReleases == 0;
    }
    std::string Describe() const;
};

}  // namespace wabtest

// What the test program and the provider libraries export.
#ifdef _WIN32
#define RUXEL_TEST_EXPORT __declspec(dllexport)
#else
#define RUXEL_TEST_EXPORT __attribute__((visibility("default")))
#endif

// Defined by the test program. (On Windows a provider library looks it up
// in the program at run time.)
extern "C" wabtest::State* RuxelTestProviderState();
