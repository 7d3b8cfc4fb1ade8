// Reading the provider's persons and distribution lists into the connection's
// book: each destination of a person becomes an address of its own (a view),
// each list up to three groups of its members' views. The full load runs it
// over the personal address book; the recipient picker runs it in picker mode
// over the chosen recipients.
//
// Nested lists are flattened into the groups of the list that holds them. A
// list is read from the provider once per import and expanded once per view
// (its expansion is kept and merged again wherever the list is met), walking
// the nesting with a stack of its own, so that neither the depth of the
// nesting nor the number of paths through it costs more than the lists and
// rows there are (a set of lists that all reach each other is walked once,
// and each of its lists then once more over its own rows).
#pragma once

#include <cstdint>

#include "ruxelab.h"
#include "ruxelab_provider.h"
#include "wab/ab_session.h"
#include "wab/list_graph.h"
#include "wab/provider_refs.h"

namespace ruxel {

// View selectors: one destination of a person, or all three at once.
inline constexpr uint32_t kViewBusinessFax = 1;
inline constexpr uint32_t kViewHomeFax = 2;
inline constexpr uint32_t kViewMail = 3;
inline constexpr uint32_t kViewAll = 6;

class ContactImport {
 public:
    // Works on the session's target book, seen set and mode flags.
    explicit ContactImport(AbSession& session);
    ContactImport(const ContactImport&) = delete;
    ContactImport& operator=(const ContactImport&) = delete;

    // The body of the full load: every row of the personal address book.
    int32_t LoadAll();
    // One row: a person or a list (as taken), added to the book, and to
    // members when given. Passed over (0) when it is neither.
    int32_t ImportEntry(const RuxelRow* row, GroupData* members, bool top, uint32_t view,
                        bool takePersons, bool takeLists);
    // The first allocation code met while importing (0 when none). Entries
    // that could not be stored are passed over and the import goes on, but a
    // load or pick that lost entries this way reports it instead of 0.
    int32_t AllocationFailure() const { return allocationFailure_; }

    // Adds the source's members to the destination, leaving out those already
    // among the destination's first members; counts past 50 members without
    // storing them.
    static void MergeMembers(GroupData& destination, const GroupData& source);

 private:
    // One walk over nested lists at one view: the lists on its path, each
    // with the group its rows are gathered into, and the lists it has
    // entered whose cycle is not closed yet. A walk starts at a list of the
    // top level and runs without recursion.
    struct Frame {
        uint32_t list;
        uint32_t next;  // its next member row
        GroupData group;
    };
    struct Walk {
        uint32_t id = 0;
        uint32_t slot = 0;
        uint32_t view = 0;
        uint32_t entered = 0;
        BlockVector<Frame> frames;
        BlockVector<uint32_t> open;
    };

    int32_t ImportEntryBody(const RuxelRow* row, GroupData* members, bool top, uint32_t view,
                            bool takePersons, bool takeLists);
    // Keeps the first allocation code of status.
    void NoteAllocationFailure(int32_t status);
    int32_t EntryObjectType(const RuxelRow& row, uint32_t* type);
    int32_t ImportPerson(const RuxelRow& row, GroupData* members, bool top, uint32_t view);
    int32_t StoreView(AddrData& record, GroupData* members, bool top);
    int32_t ImportList(const RuxelRow& row, GroupData* members, bool top, uint32_t view);
    int32_t StoreGroup(const GroupData& group);

    // The list with this identifier, read from the provider on first use
    // (open, contents table, every row): its reading's status.
    int32_t ReadList(uint32_t list);
    // Starts a walk at a top-level list.
    void BeginWalk(Walk& walk, uint32_t list, uint32_t view);
    // One member row of the list on top of the walk's path.
    void WalkRow(Walk& walk, const ListGraph::MemberRow& member);
    // Walks on until the path is back at its first list.
    void WalkNested(Walk& walk);
    // Enters a list met again or for the first time in a row of the walk.
    void EnterList(Walk& walk, uint32_t list);
    // The list on top of the path, when it lies on a closed cycle, has the
    // cycle's member count.
    void CountAsItsCycle(Walk& walk);
    // The list on top of the path is done: closes its cycle when it is the
    // first of it on the path, and hands its members to the list below.
    void LeaveList(Walk& walk);
    // A person met in a row below the top level.
    void ImportMemberPerson(const RuxelRow& row, GroupData& members, uint32_t view);
    // Adds a select-dial entry; the book's own status is not looked at.
    void AddSelectDial(uint32_t index, uint32_t kind);

    AbSession& session_;
    AddrBook* book_;  // the session's target book
    ListGraph lists_;
    uint32_t walks_ = 0;
    int32_t allocationFailure_ = 0;
};

}  // namespace ruxel
