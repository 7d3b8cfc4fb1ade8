// Reading the provider's persons and distribution lists into the connection's
// book: each destination of a person becomes an address of its own (a view),
// each list up to three groups of its members' views. The full load runs it
// over the personal address book; the recipient picker runs it in picker mode
// over the chosen recipients.
#pragma once

#include <cstdint>

#include "ruxelab.h"
#include "ruxelab_provider.h"
#include "wab/ab_session.h"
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

    // Adds the source's members to the destination, leaving out those already
    // among the destination's first members; counts past 50 members without
    // storing them.
    static void MergeMembers(GroupData& destination, const GroupData& source);

 private:
    // A list being expanded, linked to the lists that contain it on the
    // current path: a list met again on its own path is passed over.
    struct ListPath {
        EntryId id;
        const ListPath* outer;
    };
    // Enters a list on the path for the length of a scope.
    class PathStep {
     public:
        PathStep(const ListPath*& path, const ListPath* step) : path_(path), outer_(path) {
            path_ = step;
        }
        ~PathStep() { path_ = outer_; }
        PathStep(const PathStep&) = delete;
        PathStep& operator=(const PathStep&) = delete;

     private:
        const ListPath*& path_;
        const ListPath* outer_;
    };

    int32_t EntryObjectType(const RuxelRow& row, uint32_t* type);
    int32_t ImportPerson(const RuxelRow& row, GroupData* members, bool top, uint32_t view);
    int32_t StoreView(AddrData& record, GroupData* members, bool top);
    int32_t ImportList(const RuxelRow& row, GroupData* members, bool top, uint32_t view);
    int32_t StoreGroup(const GroupData& group);
    bool OnPath(const EntryId& id) const;
    // Adds a select-dial entry; the book's own status is not looked at.
    void AddSelectDial(uint32_t index, uint32_t kind);

    AbSession& session_;
    AddrBook* book_;  // the session's target book
    const ListPath* path_ = nullptr;
};

}  // namespace ruxel
