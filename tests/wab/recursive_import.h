// The import of persons and distribution lists as it was before a list's
// expansion was shared: a recursion that expands a list again on every path
// that reaches it and passes over a list already on its own path. Kept
// unchanged as the reference that the shared expansion must agree with; only
// for small fixtures (its time grows with the number of paths).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "book/addr_book.h"
#include "check/dest_checker.h"
#include "common/text.h"
#include "platform/platform.h"
#include "ruxelab.h"
#include "ruxelab_provider.h"
#include "wab/ab_session.h"
#include "wab/contact_import.h"
#include "wab/prop_text.h"
#include "wab/provider_refs.h"

namespace wabtest::reference {

using namespace ruxel;

class RecursiveImport {
 public:
    // Works on the session's target book, seen set and mode flags.
    explicit RecursiveImport(AbSession& session);
    RecursiveImport(const RecursiveImport&) = delete;
    RecursiveImport& operator=(const RecursiveImport&) = delete;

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

    int32_t ImportEntryBody(const RuxelRow* row, GroupData* members, bool top, uint32_t view,
                            bool takePersons, bool takeLists);
    // Keeps the first allocation code of status.
    void NoteAllocationFailure(int32_t status);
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
    int32_t allocationFailure_ = 0;
};

namespace detail {

// Which working record of a person a property goes to.
enum Records : uint8_t { kBusiness = 1, kHome = 2, kBoth = 3 };

// One requested property: its tag, its field and kept length, the
// TruncFlags bit and the record(s) it fills.
struct PersonProperty {
    uint32_t tag;
    std::size_t offset;
    std::size_t kept;
    uint32_t bit;
    uint8_t records;
};

constexpr PersonProperty kPersonProperties[] = {
    {PR_DISPLAY_NAME, offsetof(AddrData, Name), 64, RUXEL_TRUNC_NAME, kBoth},
    {PR_DISPLAY_NAME_PREFIX, offsetof(AddrData, Honorific), 32, RUXEL_TRUNC_HONORIFIC, kBoth},
    {PR_COMPANY_NAME, offsetof(AddrData, Company), 64, RUXEL_TRUNC_COMPANY, kBusiness},
    {PR_DEPARTMENT_NAME, offsetof(AddrData, Department), 64, RUXEL_TRUNC_DEPARTMENT, kBusiness},
    {PR_TITLE, offsetof(AddrData, Title), 32, RUXEL_TRUNC_TITLE, kBusiness},
    {PR_BUSINESS_ADDRESS_STREET, offsetof(AddrData, Street), 128, RUXEL_TRUNC_STREET, kBusiness},
    {PR_BUSINESS_ADDRESS_CITY, offsetof(AddrData, City), 32, RUXEL_TRUNC_CITY, kBusiness},
    {PR_BUSINESS_ADDRESS_STATE_OR_PROVINCE, offsetof(AddrData, State), 32, RUXEL_TRUNC_STATE,
     kBusiness},
    {PR_BUSINESS_ADDRESS_POSTAL_CODE, offsetof(AddrData, PostalCode), 16, RUXEL_TRUNC_POSTAL_CODE,
     kBusiness},
    {PR_BUSINESS_ADDRESS_COUNTRY, offsetof(AddrData, Country), 32, RUXEL_TRUNC_COUNTRY, kBusiness},
    {PR_HOME_ADDRESS_STREET, offsetof(AddrData, Street), 128, RUXEL_TRUNC_STREET, kHome},
    {PR_HOME_ADDRESS_CITY, offsetof(AddrData, City), 32, RUXEL_TRUNC_CITY, kHome},
    {PR_HOME_ADDRESS_STATE_OR_PROVINCE, offsetof(AddrData, State), 32, RUXEL_TRUNC_STATE, kHome},
    {PR_HOME_ADDRESS_POSTAL_CODE, offsetof(AddrData, PostalCode), 16, RUXEL_TRUNC_POSTAL_CODE,
     kHome},
    {PR_HOME_ADDRESS_COUNTRY, offsetof(AddrData, Country), 32, RUXEL_TRUNC_COUNTRY, kHome},
    {PR_BUSINESS_TELEPHONE_NUMBER, offsetof(AddrData, WorkPhone), 40, RUXEL_TRUNC_WORK_PHONE,
     kBoth},
    {PR_HOME_TELEPHONE_NUMBER, offsetof(AddrData, HomePhone), 40, RUXEL_TRUNC_HOME_PHONE, kBoth},
    {PR_MOBILE_TELEPHONE_NUMBER, offsetof(AddrData, MobilePhone), 40, RUXEL_TRUNC_MOBILE_PHONE,
     kBoth},
    {PR_BUSINESS_FAX_NUMBER, offsetof(AddrData, FaxNumber), 40, RUXEL_TRUNC_FAX_NUMBER, kBusiness},
    {PR_HOME_FAX_NUMBER, offsetof(AddrData, FaxNumber), 40, RUXEL_TRUNC_FAX_NUMBER, kHome},
    {PR_EMAIL_ADDRESS, offsetof(AddrData, Email), 60, RUXEL_TRUNC_EMAIL, kBoth},
};
constexpr uint32_t kPersonPropertyCount =
    static_cast<uint32_t>(sizeof kPersonProperties / sizeof kPersonProperties[0]);

// Kept length of an e-mail address before it is classified.
constexpr std::size_t kMailTextKept = 300;
// Most bytes of an AltName; most bytes of a composed group name, and the
// room a label leaves for the list's name in it.
constexpr std::size_t kAltNameKept = sizeof(AddrData{}.AltName) - 1;
constexpr std::size_t kGroupNameKept = 64;
constexpr std::size_t kGroupNameRoom = 61;

inline const PersonProperty* PropertyFor(uint32_t tag) {
    for (const PersonProperty& p : kPersonProperties) {
        if (RUXEL_PROP_ID(p.tag) == RUXEL_PROP_ID(tag)) return &p;
    }
    return nullptr;
}

inline char* FieldAt(AddrData& record, std::size_t offset) {
    return reinterpret_cast<char*>(&record) + offset;
}

// The tag list of the person request, one block from the platform.
struct BlockDeleter {
    void operator()(void* block) const { platform::BlockFree(block); }
};
using TagListBlock = std::unique_ptr<RuxelTagList, BlockDeleter>;

inline TagListBlock MakePersonRequest() {
    TagListBlock list(static_cast<RuxelTagList*>(
        platform::BlockAlloc(RUXEL_TAG_LIST_SIZE(kPersonPropertyCount))));
    if (!list) return list;
    list->Count = kPersonPropertyCount;
    uint32_t* tags = list->Tags;
    for (uint32_t i = 0; i < kPersonPropertyCount; ++i) tags[i] = kPersonProperties[i].tag;
    return list;
}

inline GroupData OneMember(uint32_t index) {
    GroupData group{};
    group.MemberCount = 1;
    group.Members[0] = index;
    return group;
}

// "<name> (<label>)", the name cut so that the whole fits in 64 bytes; a
// label longer than the room is cut itself, never inside a character.
inline std::string ViewGroupName(std::string_view listName, std::string_view label) {
    label = label.substr(0, CharSafePrefix(label, kGroupNameRoom));
    const std::string_view name =
        listName.substr(0, CharSafePrefix(listName, kGroupNameRoom - label.size()));
    return Format("%s (%s)", {name, label});
}

}  // namespace detail

using namespace detail;

inline RecursiveImport::RecursiveImport(AbSession& session)
    : session_(session), book_(session.TargetBook) {}

// ---- The full load -------------------------------------------------------

inline int32_t RecursiveImport::LoadAll() {
    if (!session_.Opened || book_ == nullptr) return RUXEL_E_IMPORT_NOT_OPEN;
    book_->Reset();
    session_.SeenSet.Clear();
    session_.PickerMode = 0;

    EntryRef container;
    const int32_t opened = session_.OpenRootContainer(container.Out());
    if (opened < 0) return opened;

    TableRef table;
    RuxelProvEntry* root = container.Get();
    if (root->Ops->GetContentsTable(root, RUXEL_CONTENTS_EXTENDED, table.Out()) != RUXEL_PROV_OK ||
        table.Get() == nullptr) {
        if (root->Ops->GetContentsTable(root, 0, table.Out()) != RUXEL_PROV_OK ||
            table.Get() == nullptr) {
            return RUXEL_OK;  // no contents: the book stays empty
        }
    }
    RuxelProvTable* rows = table.Get();
    if (rows->Ops->SeekRow(rows, RUXEL_SEEK_BEGINNING, 0, nullptr) != RUXEL_PROV_OK) {
        return RUXEL_E_WAB_SEEK;
    }
    RowSetHolder set(session_);
    for (;;) {
        if (rows->Ops->QueryRows(rows, 1, 0, set.Out()) != RUXEL_PROV_OK) {
            return RUXEL_E_WAB_QUERY_ROWS;
        }
        if (set.Get() == nullptr || set.Get()->RowCount == 0) break;
        const RuxelRow* got = RowsOf(*set.Get());
        for (uint32_t i = 0; i < set.Get()->RowCount; ++i) {
            ImportEntry(&got[i], nullptr, true, kViewAll, true, true);
        }
    }
    return allocationFailure_;
}

// ---- One entry -----------------------------------------------------------

inline void RecursiveImport::NoteAllocationFailure(int32_t status) {
    const bool allocation = status == RUXEL_E_NOT_FOUND ||
                            (status <= RUXEL_E_ALLOC_ADDRESSES && status >= RUXEL_E_ALLOC_TAG_LIST);
    if (allocation && allocationFailure_ == 0) allocationFailure_ = status;
}

inline int32_t RecursiveImport::ImportEntry(const RuxelRow* row, GroupData* members, bool top,
                                            uint32_t view, bool takePersons, bool takeLists) {
    const int32_t status = ImportEntryBody(row, members, top, view, takePersons, takeLists);
    NoteAllocationFailure(status);
    return status;
}

inline int32_t RecursiveImport::ImportEntryBody(const RuxelRow* row, GroupData* members, bool top,
                                                uint32_t view, bool takePersons, bool takeLists) {
    if (row == nullptr) return RUXEL_OK;
    if (session_.PickerMode && top) {
        const RuxelPropValue* well = FindValue(*row, PR_RECIPIENT_TYPE);
        if (well != nullptr) view = static_cast<uint32_t>(well->Value.Long);
        if (!session_.ThirdWell && view == kViewMail) return RUXEL_OK;
    }
    try {
        uint32_t type = 0;
        const int32_t status = EntryObjectType(*row, &type);
        if (status < 0) return status;
        if (type == RUXEL_OBJ_PERSON && takePersons) {
            return ImportPerson(*row, members, top, view);
        }
        if (type == RUXEL_OBJ_DISTLIST && takeLists) return ImportList(*row, members, top, view);
        return RUXEL_OK;
    } catch (const std::bad_alloc&) {
        // Every provider object and buffer of the entry has been given back
        // on the way out; the entry is passed over.
        return RUXEL_E_ALLOC_SEEN_SET;
    }
}

inline int32_t RecursiveImport::EntryObjectType(const RuxelRow& row, uint32_t* type) {
    const EntryId id = RowEntryId(row);
    if (!id.Present()) return RUXEL_E_ENTRY_NO_ID;
    EntryRef entry;
    RuxelProvAddrBook* provider = session_.ProviderBook;
    if (provider->Ops->OpenEntry(provider, id.size, id.bytes, nullptr, MAPI_BEST_ACCESS, type,
                                 entry.Out()) != RUXEL_PROV_OK) {
        return RUXEL_E_WAB_ENTRY_OPEN;
    }
    return RUXEL_OK;
}

// ---- Persons -------------------------------------------------------------

inline int32_t RecursiveImport::ImportPerson(const RuxelRow& row, GroupData* members, bool top,
                                             uint32_t view) {
    AddrData business{};
    AddrData home{};
    char mailText[kMailTextKept + 1] = {};

    const EntryId id = RowEntryId(row);
    if (!id.Present()) return RUXEL_E_CONTACT_NO_ID;
    EntryRef person;
    uint32_t type = 0;
    RuxelProvAddrBook* provider = session_.ProviderBook;
    if (provider->Ops->OpenEntry(provider, id.size, id.bytes, nullptr, MAPI_BEST_ACCESS, &type,
                                 person.Out()) != RUXEL_PROV_OK) {
        return RUXEL_E_WAB_CONTACT_OPEN;
    }
    if (type != RUXEL_OBJ_PERSON) return RUXEL_E_CONTACT_NOT_MAILUSER;
    if (person.Get() == nullptr) return RUXEL_E_CONTACT_NO_OBJECT;

    const TagListBlock request = MakePersonRequest();
    if (!request) return RUXEL_E_ALLOC_TAG_LIST;
    ProviderBuffer<RuxelPropValue> values(session_);
    uint32_t count = 0;
    RuxelProvEntry* object = person.Get();
    if (object->Ops->GetProps(object, request.get(), 0, &count, values.Out()) < 0) {
        return RUXEL_E_WAB_CONTACT_PROPS;
    }
    if (values.Get() == nullptr || count == 0) return RUXEL_E_CONTACT_NO_PROPS;

    for (uint32_t i = 0; i < count; ++i) {
        const RuxelPropValue* value = values.Get() + i;
        const PersonProperty* property = PropertyFor(value->Tag);
        if (property == nullptr) continue;
        std::size_t offset = property->offset;
        uint32_t bit = property->bit;
        if (RUXEL_PROP_ID(property->tag) == RUXEL_PROP_ID(PR_EMAIL_ADDRESS)) {
            ReadText(value, mailText, kMailTextKept, 0, nullptr);
            // An e-mail address with a fax part is a device address.
            if (DestChecker::Classify(mailText) == DestChecker::kEmailWithFax) {
                offset = offsetof(AddrData, DeviceAddress);
                bit = RUXEL_TRUNC_DEVICE_ADDRESS;
            }
        }
        if (property->records & kBusiness) {
            ReadText(value, FieldAt(business, offset), property->kept, bit, &business.TruncFlags);
        }
        if (property->records & kHome) {
            ReadText(value, FieldAt(home, offset), property->kept, bit, &home.TruncFlags);
        }
    }

    const uint32_t filter = book_->SendFilter;
    const bool hasMail = business.Email[0] != '\0' && (filter & RUXEL_FILTER_EMAIL);
    const bool hasDevice = business.DeviceAddress[0] != '\0' && (filter & RUXEL_FILTER_DEVICE);
    if (!session_.PickerMode) {
        business.DisplayFlags |= RUXEL_DISPLAY_ALT_NAME;
        home.DisplayFlags |= RUXEL_DISPLAY_ALT_NAME;
        if ((view == kViewBusinessFax || view == kViewAll) && business.FaxNumber[0] != '\0') {
            business.SendMode = RUXEL_SEND_FAX;
            BoundedCopy(business.AltName, std::string_view(session_.Labels[0]), kAltNameKept);
            StoreView(business, members, top);
        }
        if ((view == kViewHomeFax || view == kViewAll) && home.FaxNumber[0] != '\0') {
            home.SendMode = RUXEL_SEND_HOME_FAX;
            BoundedCopy(home.AltName, std::string_view(session_.Labels[1]), kAltNameKept);
            StoreView(home, members, top);
        }
        if ((view == kViewMail || view == kViewAll) && (hasMail || hasDevice)) {
            business.SendMode = hasMail ? RUXEL_SEND_EMAIL : RUXEL_SEND_DEVICE;
            BoundedCopy(business.AltName, std::string_view(session_.Labels[2]), kAltNameKept);
            StoreView(business, members, top);
        }
        return RUXEL_OK;
    }

    // Picker mode: the one view of the recipient's well.
    if (view == kViewHomeFax) {
        business = home;
        if (business.FaxNumber[0] != '\0') business.SendMode = RUXEL_SEND_FAX;
    } else if (view == kViewMail) {
        if (hasMail) {
            business.SendMode = RUXEL_SEND_EMAIL;
        } else if (hasDevice) {
            business.SendMode = RUXEL_SEND_DEVICE;
        }
    } else if (business.FaxNumber[0] != '\0') {
        business.SendMode = RUXEL_SEND_FAX;
    }
    StoreView(business, members, top);
    return RUXEL_OK;
}

inline int32_t RecursiveImport::StoreView(AddrData& record, GroupData* members, bool top) {
    if (const auto found = session_.SeenSet.FindAddress(record)) {
        if (!session_.PickerMode && members != nullptr) MergeMembers(*members, OneMember(*found));
        return RUXEL_OK;
    }
    const uint32_t index = book_->AddrCount;
    const int32_t inserted = session_.SeenSet.InsertAddress(record, index);
    if (inserted < 0) {
        NoteAllocationFailure(inserted);  // the callers pass the view over
        return inserted;
    }
    if (session_.PickerMode && !book_->checker.CheckAddress(&record)) {
        return RUXEL_OK;  // rejected; its key stays, so a repeat is not checked again
    }
    const int32_t added = book_->AddWholeEntry(record);
    if (added < 0) {
        // Not in the book after all: nothing may name the index it would
        // have had.
        session_.SeenSet.EraseAddress(record);
        NoteAllocationFailure(added);
        return added;
    }
    if (session_.PickerMode &&
        (top || (members != nullptr && members->MemberCount >= RUXEL_MAX_GROUP_MEMBERS))) {
        AddSelectDial(index, RUXEL_KIND_ADDRESS);
    }
    if (members != nullptr) MergeMembers(*members, OneMember(index));
    return RUXEL_OK;
}

// ---- Distribution lists --------------------------------------------------

inline bool RecursiveImport::OnPath(const EntryId& id) const {
    for (const ListPath* p = path_; p != nullptr; p = p->outer) {
        if (p->id.size == id.size && std::memcmp(p->id.bytes, id.bytes, id.size) == 0) return true;
    }
    return false;
}

inline int32_t RecursiveImport::ImportList(const RuxelRow& row, GroupData* members, bool top,
                                           uint32_t view) {
    const EntryId id = RowEntryId(row);
    char name[kGroupNameKept + 1] = {};
    ReadText(FindValueById(row, PR_DISPLAY_NAME), name, kGroupNameKept, 0, nullptr);
    if (!id.Present()) return RUXEL_E_LIST_NO_ID;
    // A list that contains itself, directly or through other lists, is
    // expanded once on each path.
    if (OnPath(id)) return RUXEL_OK;

    if (session_.PickerMode && top && !book_->checker.CheckGroupName(name)) return RUXEL_OK;

    EntryRef list;
    uint32_t type = 0;
    RuxelProvAddrBook* provider = session_.ProviderBook;
    if (provider->Ops->OpenEntry(provider, id.size, id.bytes, nullptr, MAPI_BEST_ACCESS, &type,
                                 list.Out()) != RUXEL_PROV_OK ||
        (type == RUXEL_OBJ_DISTLIST && list.Get() == nullptr)) {
        return RUXEL_E_WAB_LIST_OPEN;
    }
    if (type != RUXEL_OBJ_DISTLIST) return RUXEL_E_LIST_NOT_DISTLIST;
    TableRef table;
    RuxelProvEntry* object = list.Get();
    if (object->Ops->GetContentsTable(object, 0, table.Out()) != RUXEL_PROV_OK ||
        table.Get() == nullptr) {
        return RUXEL_E_WAB_LIST_TABLE;
    }
    RuxelProvTable* rows = table.Get();
    if (rows->Ops->SeekRow(rows, RUXEL_SEEK_BEGINNING, 0, nullptr) != RUXEL_PROV_OK) {
        return RUXEL_E_WAB_LIST_SEEK;
    }

    const bool allViews = !session_.PickerMode && view == kViewAll;
    const bool mailGroup = (book_->SendFilter & RUXEL_FILTER_EMAIL) != 0;
    GroupData groups[3] = {};
    if (allViews) {
        for (int i = 0; i < 3; ++i) {
            StoreText(groups[i].Name, ViewGroupName(name, session_.Labels[i]));
        }
    } else {
        StoreText(groups[0].Name, std::string_view(name));
    }

    const ListPath here{id, path_};
    const PathStep step(path_, &here);
    RowSetHolder set(session_);
    int32_t status = RUXEL_OK;
    for (;;) {
        if (rows->Ops->QueryRows(rows, 1, 0, set.Out()) != RUXEL_PROV_OK) {
            status = RUXEL_E_WAB_LIST_QUERY_ROWS;
            break;
        }
        if (set.Get() == nullptr || set.Get()->RowCount == 0) break;
        const RuxelRow* got = RowsOf(*set.Get());
        for (uint32_t i = 0; i < set.Get()->RowCount; ++i) {
            if (allViews) {
                ImportEntry(&got[i], &groups[0], false, kViewBusinessFax, true, true);
                ImportEntry(&got[i], &groups[1], false, kViewHomeFax, true, true);
                if (mailGroup) ImportEntry(&got[i], &groups[2], false, kViewMail, true, true);
            } else {
                ImportEntry(&got[i], &groups[0], false, view, true, true);
            }
        }
    }
    if (status < 0) return status;  // a broken list gives nothing

    if (members != nullptr) MergeMembers(*members, groups[0]);
    if (top) {
        if (allViews) {
            StoreGroup(groups[0]);
            StoreGroup(groups[1]);
            if (mailGroup) StoreGroup(groups[2]);
        } else {
            StoreGroup(groups[0]);
        }
    }
    return RUXEL_OK;
}

inline int32_t RecursiveImport::StoreGroup(const GroupData& group) {
    if (!session_.PickerMode && group.MemberCount == 0) return RUXEL_OK;
    if (session_.SeenSet.FindGroup(group)) return RUXEL_OK;
    const uint32_t index = book_->GroupCount;
    const int32_t inserted = session_.SeenSet.InsertGroup(group, index);
    if (inserted < 0) {
        NoteAllocationFailure(inserted);
        return inserted;
    }
    const int32_t added = book_->AddGroup(&group);
    NoteAllocationFailure(added);  // also a member list that could not be rebuilt
    if (book_->GroupCount == index) {
        session_.SeenSet.EraseGroup(group);
        return added;
    }
    if (session_.PickerMode) AddSelectDial(index, RUXEL_KIND_GROUP);
    return RUXEL_OK;
}

inline void RecursiveImport::MergeMembers(GroupData& destination, const GroupData& source) {
    const uint32_t searched = std::min<uint32_t>(destination.MemberCount, RUXEL_MAX_GROUP_MEMBERS);
    const uint32_t taken = std::min<uint32_t>(source.MemberCount, RUXEL_MAX_GROUP_MEMBERS);
    const uint32_t surplus = source.MemberCount > RUXEL_MAX_GROUP_MEMBERS
                                 ? source.MemberCount - RUXEL_MAX_GROUP_MEMBERS
                                 : 0;
    for (uint32_t s = 0; s < taken; ++s) {
        const uint32_t member = source.Members[s];
        bool repeat = false;
        for (uint32_t d = 0; d < searched && !repeat; ++d)
            repeat = destination.Members[d] == member;
        if (repeat) continue;
        if (destination.MemberCount < RUXEL_MAX_GROUP_MEMBERS) {
            destination.Members[destination.MemberCount] = member;
        }
        ++destination.MemberCount;
    }
    destination.MemberCount += surplus;
}

inline void RecursiveImport::AddSelectDial(uint32_t index, uint32_t kind) {
    const SelectDialData entry{index, kind};
    // Other statuses of the book are not looked at; a chosen entry that finds
    // no room is reported at the end of the pick.
    NoteAllocationFailure(book_->AddSelectDial(&entry));
}

// The picker's body as it was, over the recursive import.
inline int32_t PickWithRecursion(AbSession& session, const CheckOptions& options,
                                 CheckSummary* summary) {
    constexpr std::size_t kTitleSize = 100;
    constexpr uint32_t kWellTypes[3] = {MAPI_TO, MAPI_CC, MAPI_BCC};
    char titles[3][kTitleSize] = {};
    for (int i = 0; i < 3; ++i) {
        BoundedCopy(titles[i], std::string_view(session.Labels[i]), kTitleSize - 1);
    }
    if (summary != nullptr) std::memset(summary, 0, sizeof *summary);
    if (!session.Opened || session.TargetBook == nullptr) return RUXEL_E_PICKER_NOT_OPEN;

    RuxelProvAddrBook* provider = session.ProviderBook;
    ProviderBuffer<uint8_t> pabId(session);
    uint32_t pabIdSize = 0;
    if (provider->Ops->GetPAB(provider, &pabIdSize, pabId.Out()) != RUXEL_PROV_OK ||
        pabId.Get() == nullptr || pabIdSize == 0) {
        return RUXEL_E_WAB_PICKER_NO_PAB_ID;
    }
    const char* const titleList[3] = {titles[0], titles[1], titles[2]};
    ADRPARM params{};
    params.ContainerIdSize = pabIdSize;
    params.ContainerId = pabId.Get();
    params.Flags = DIALOG_MODAL;
    params.WellCount = options.UseSendMode ? 3 : 2;
    params.FocusedWell = 0;
    params.WellTitles = titleList;
    params.WellTypes = kWellTypes;
    if (provider->Ops->Address(provider, nullptr, &params, &session.LastPick) != RUXEL_PROV_OK) {
        return RUXEL_PICKER_CANCELLED;
    }
    AddrBook& book = *session.TargetBook;
    book.Reset();
    book.checker.Reset();
    book.checker.SetOptions(&options);
    session.SeenSet.Clear();
    session.PickerMode = 1;
    session.ThirdWell = static_cast<int32_t>(options.UseSendMode);
    int32_t lost = RUXEL_OK;
    if (const RuxelRowSet* picked = session.LastPick) {
        RecursiveImport import(session);
        const RuxelRow* rows = RowsOf(*picked);
        for (uint32_t i = 0; i < picked->RowCount; ++i) {
            import.ImportEntry(&rows[i], nullptr, true, kViewBusinessFax, true, false);
        }
        for (uint32_t i = 0; i < picked->RowCount; ++i) {
            import.ImportEntry(&rows[i], nullptr, true, kViewBusinessFax, false, true);
        }
        lost = import.AllocationFailure();
    }
    if (lost == RUXEL_OK && !book.checker.ListsComplete()) lost = RUXEL_E_ALLOC_CHECK_LIST;
    book.checker.FillSummary(summary);
    return lost;
}

}  // namespace wabtest::reference
