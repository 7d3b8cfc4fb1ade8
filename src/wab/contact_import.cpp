#include "wab/contact_import.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <string>

#include "book/addr_book.h"
#include "check/dest_checker.h"
#include "common/addr_fields.h"
#include "common/text.h"
#include "platform/platform.h"
#include "wab/prop_text.h"

namespace ruxel {

namespace {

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
    {PR_DISPLAY_NAME, FieldInfo(AddrField::Name).offset, Kept(AddrField::Name),
     TruncBit(AddrField::Name), kBoth},
    {PR_DISPLAY_NAME_PREFIX, FieldInfo(AddrField::Honorific).offset, Kept(AddrField::Honorific),
     TruncBit(AddrField::Honorific), kBoth},
    {PR_COMPANY_NAME, FieldInfo(AddrField::Company).offset, Kept(AddrField::Company),
     TruncBit(AddrField::Company), kBusiness},
    {PR_DEPARTMENT_NAME, FieldInfo(AddrField::Department).offset, Kept(AddrField::Department),
     TruncBit(AddrField::Department), kBusiness},
    {PR_TITLE, FieldInfo(AddrField::Title).offset, Kept(AddrField::Title),
     TruncBit(AddrField::Title), kBusiness},
    {PR_BUSINESS_ADDRESS_STREET, FieldInfo(AddrField::Street).offset, Kept(AddrField::Street),
     TruncBit(AddrField::Street), kBusiness},
    {PR_BUSINESS_ADDRESS_CITY, FieldInfo(AddrField::City).offset, Kept(AddrField::City),
     TruncBit(AddrField::City), kBusiness},
    {PR_BUSINESS_ADDRESS_STATE_OR_PROVINCE, FieldInfo(AddrField::State).offset,
     Kept(AddrField::State), TruncBit(AddrField::State), kBusiness},
    {PR_BUSINESS_ADDRESS_POSTAL_CODE, FieldInfo(AddrField::PostalCode).offset,
     Kept(AddrField::PostalCode), TruncBit(AddrField::PostalCode), kBusiness},
    {PR_BUSINESS_ADDRESS_COUNTRY, FieldInfo(AddrField::Country).offset, Kept(AddrField::Country),
     TruncBit(AddrField::Country), kBusiness},
    {PR_HOME_ADDRESS_STREET, FieldInfo(AddrField::Street).offset, Kept(AddrField::Street),
     TruncBit(AddrField::Street), kHome},
    {PR_HOME_ADDRESS_CITY, FieldInfo(AddrField::City).offset, Kept(AddrField::City),
     TruncBit(AddrField::City), kHome},
    {PR_HOME_ADDRESS_STATE_OR_PROVINCE, FieldInfo(AddrField::State).offset, Kept(AddrField::State),
     TruncBit(AddrField::State), kHome},
    {PR_HOME_ADDRESS_POSTAL_CODE, FieldInfo(AddrField::PostalCode).offset,
     Kept(AddrField::PostalCode), TruncBit(AddrField::PostalCode), kHome},
    {PR_HOME_ADDRESS_COUNTRY, FieldInfo(AddrField::Country).offset, Kept(AddrField::Country),
     TruncBit(AddrField::Country), kHome},
    {PR_BUSINESS_TELEPHONE_NUMBER, FieldInfo(AddrField::WorkPhone).offset,
     Kept(AddrField::WorkPhone), TruncBit(AddrField::WorkPhone), kBoth},
    {PR_HOME_TELEPHONE_NUMBER, FieldInfo(AddrField::HomePhone).offset, Kept(AddrField::HomePhone),
     TruncBit(AddrField::HomePhone), kBoth},
    {PR_MOBILE_TELEPHONE_NUMBER, FieldInfo(AddrField::MobilePhone).offset,
     Kept(AddrField::MobilePhone), TruncBit(AddrField::MobilePhone), kBoth},
    {PR_BUSINESS_FAX_NUMBER, FieldInfo(AddrField::FaxNumber).offset, Kept(AddrField::FaxNumber),
     TruncBit(AddrField::FaxNumber), kBusiness},
    {PR_HOME_FAX_NUMBER, FieldInfo(AddrField::FaxNumber).offset, Kept(AddrField::FaxNumber),
     TruncBit(AddrField::FaxNumber), kHome},
    {PR_EMAIL_ADDRESS, FieldInfo(AddrField::Email).offset, Kept(AddrField::Email),
     TruncBit(AddrField::Email), kBoth},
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

const PersonProperty* PropertyFor(uint32_t tag) {
    for (const PersonProperty& p : kPersonProperties) {
        if (RUXEL_PROP_ID(p.tag) == RUXEL_PROP_ID(tag)) return &p;
    }
    return nullptr;
}

char* FieldAt(AddrData& record, std::size_t offset) {
    return reinterpret_cast<char*>(&record) + offset;
}

// The tag list of the person request, one block from the platform.
struct BlockDeleter {
    void operator()(void* block) const { platform::BlockFree(block); }
};
using TagListBlock = std::unique_ptr<RuxelTagList, BlockDeleter>;

TagListBlock MakePersonRequest() {
    TagListBlock list(static_cast<RuxelTagList*>(
        platform::BlockAlloc(RUXEL_TAG_LIST_SIZE(kPersonPropertyCount))));
    if (!list) return list;
    list->Count = kPersonPropertyCount;
    uint32_t* tags = list->Tags;
    for (uint32_t i = 0; i < kPersonPropertyCount; ++i) tags[i] = kPersonProperties[i].tag;
    return list;
}

GroupData OneMember(uint32_t index) {
    GroupData group{};
    group.MemberCount = 1;
    group.Members[0] = index;
    return group;
}

// "<name> (<label>)", the name cut so that the whole fits in 64 bytes; a
// label longer than the room is cut itself, never inside a character.
std::string ViewGroupName(std::string_view listName, std::string_view label) {
    label = label.substr(0, CharSafePrefix(label, kGroupNameRoom));
    const std::string_view name =
        listName.substr(0, CharSafePrefix(listName, kGroupNameRoom - label.size()));
    return Format("%s (%s)", {name, label});
}

}  // namespace

ContactImport::ContactImport(AbSession& session) : session_(session), book_(session.TargetBook) {}

// ---- The full load -------------------------------------------------------

int32_t ContactImport::LoadAll() {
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

void ContactImport::NoteAllocationFailure(int32_t status) {
    const bool allocation = status == RUXEL_E_NOT_FOUND ||
                            (status <= RUXEL_E_ALLOC_ADDRESSES && status >= RUXEL_E_ALLOC_TAG_LIST);
    if (allocation && allocationFailure_ == 0) allocationFailure_ = status;
}

int32_t ContactImport::ImportEntry(const RuxelRow* row, GroupData* members, bool top, uint32_t view,
                                   bool takePersons, bool takeLists) {
    const int32_t status = ImportEntryBody(row, members, top, view, takePersons, takeLists);
    NoteAllocationFailure(status);
    return status;
}

int32_t ContactImport::ImportEntryBody(const RuxelRow* row, GroupData* members, bool top,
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

int32_t ContactImport::EntryObjectType(const RuxelRow& row, uint32_t* type) {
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

int32_t ContactImport::ImportPerson(const RuxelRow& row, GroupData* members, bool top,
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

int32_t ContactImport::StoreView(AddrData& record, GroupData* members, bool top) {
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

// A list is read from the provider once per import and expanded once per
// view; where it is met again its expansion is merged as it came out
// (nothing in picker mode, where every view it holds has been taken once
// already). An expansion depends on the lists above it only where lists
// reach each other (a cycle): a list met again on its own path is passed
// over. So the expansion of a list is kept for later once its cycle is
// closed (Tarjan's strongly connected components, on the walk's own stack):
// the list first entered of a cycle keeps its expansion, which is also the
// whole cycle's, since every list of a cycle reaches the same lists. Inside
// a cycle the walk passes over the lists it has already expanded, whose
// members are then already among those gathered (as every further path
// through the cycle would find them again). Another list of a closed cycle
// is expanded once, from its own rows, with the cycle's expansion for each
// other list of the cycle that it holds: so a cycle costs what its rows
// cost, however many of its lists are met.

namespace {

// The slot of a view: the picker takes every view other than home fax and
// mail as the business fax view.
uint32_t SlotOf(uint32_t view) { return view == kViewHomeFax ? 1 : view == kViewMail ? 2 : 0; }

std::string_view IdText(const EntryId& id) {
    return std::string_view(reinterpret_cast<const char*>(id.bytes), id.size);
}

}  // namespace

int32_t ContactImport::ReadList(uint32_t list) {
    if (lists_[list].read != ListGraph::Read::NotYet) return lists_[list].status;
    const std::string_view key = lists_[list].id;
    EntryId id;
    id.size = static_cast<uint32_t>(key.size());
    id.bytes = reinterpret_cast<const uint8_t*>(key.data());
    const auto fail = [&](int32_t status) {
        lists_[list].read = ListGraph::Read::Failed;
        lists_[list].status = status;
        return status;
    };
    EntryRef entry;
    uint32_t type = 0;
    RuxelProvAddrBook* provider = session_.ProviderBook;
    if (provider->Ops->OpenEntry(provider, id.size, id.bytes, nullptr, MAPI_BEST_ACCESS, &type,
                                 entry.Out()) != RUXEL_PROV_OK ||
        (type == RUXEL_OBJ_DISTLIST && entry.Get() == nullptr)) {
        return fail(RUXEL_E_WAB_LIST_OPEN);
    }
    if (type != RUXEL_OBJ_DISTLIST) return fail(RUXEL_E_LIST_NOT_DISTLIST);
    TableRef table;
    RuxelProvEntry* object = entry.Get();
    if (object->Ops->GetContentsTable(object, 0, table.Out()) != RUXEL_PROV_OK ||
        table.Get() == nullptr) {
        return fail(RUXEL_E_WAB_LIST_TABLE);
    }
    RuxelProvTable* rows = table.Get();
    if (rows->Ops->SeekRow(rows, RUXEL_SEEK_BEGINNING, 0, nullptr) != RUXEL_PROV_OK) {
        return fail(RUXEL_E_WAB_LIST_SEEK);
    }
    const uint32_t first = lists_.RowCount();
    int32_t status = RUXEL_OK;
    RowSetHolder set(session_);
    for (;;) {
        if (rows->Ops->QueryRows(rows, 1, 0, set.Out()) != RUXEL_PROV_OK) {
            // The rows before stay: they are imported, but the list gives
            // nothing.
            status = RUXEL_E_WAB_LIST_QUERY_ROWS;
            break;
        }
        if (set.Get() == nullptr || set.Get()->RowCount == 0) break;
        const RuxelRow* got = RowsOf(*set.Get());
        for (uint32_t i = 0; i < set.Get()->RowCount; ++i) {
            const EntryId member = RowEntryId(got[i]);
            lists_.AppendRow(member.bytes, member.size, member.Present());
        }
    }
    ListGraph::List& read = lists_[list];
    read.firstRow = first;
    read.rowCount = lists_.RowCount() - first;
    read.status = status;
    read.read = ListGraph::Read::Done;
    return status;
}

int32_t ContactImport::ImportList(const RuxelRow& row, GroupData* members, bool top,
                                  uint32_t view) {
    const EntryId id = RowEntryId(row);
    char name[kGroupNameKept + 1] = {};
    ReadText(FindValueById(row, PR_DISPLAY_NAME), name, kGroupNameKept, 0, nullptr);
    if (!id.Present()) return RUXEL_E_LIST_NO_ID;

    if (session_.PickerMode && top && !book_->checker.CheckGroupName(name)) return RUXEL_OK;

    uint32_t list = lists_.Find(IdText(id));
    if (list == ListGraph::kNone) list = lists_.Add(IdText(id));
    if (const int32_t read = ReadList(list); lists_[list].read == ListGraph::Read::Failed) {
        return read;
    }

    const bool allViews = !session_.PickerMode && view == kViewAll;
    const bool mailGroup = (book_->SendFilter & RUXEL_FILTER_EMAIL) != 0;
    GroupData groups[3] = {};
    uint32_t views[3] = {view, 0, 0};
    uint32_t used = 1;
    if (allViews) {
        for (int i = 0; i < 3; ++i) {
            StoreText(groups[i].Name, ViewGroupName(name, session_.Labels[i]));
        }
        views[0] = kViewBusinessFax;
        views[1] = kViewHomeFax;
        views[2] = kViewMail;
        used = mailGroup ? 3 : 2;
    } else {
        StoreText(groups[0].Name, std::string_view(name));
    }

    // Each view whose expansion is not known yet is walked; the walks of
    // the views go through the list's rows together, row by row, as the
    // views of each row are imported in turn.
    Walk walks[3];
    bool walking[3] = {};
    for (uint32_t i = 0; i < used; ++i) {
        const uint32_t memo = lists_[list].memo[SlotOf(views[i])];
        if (memo != ListGraph::kNone) {
            if (!session_.PickerMode) MergeMembers(groups[i], lists_.Memo(memo));
            continue;
        }
        walking[i] = true;
        BeginWalk(walks[i], list, views[i]);
    }
    const uint32_t first = lists_[list].firstRow;
    const uint32_t rows = lists_[list].rowCount;
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t i = 0; i < used; ++i) {
            if (!walking[i]) continue;
            WalkRow(walks[i], lists_.Row(first + r));
            WalkNested(walks[i]);
        }
    }
    for (uint32_t i = 0; i < used; ++i) {
        if (!walking[i]) continue;
        CountAsItsCycle(walks[i]);
        MergeMembers(groups[i], walks[i].frames.back().group);
        LeaveList(walks[i]);
    }
    if (lists_[list].status < 0) return lists_[list].status;  // a broken list gives nothing

    if (members != nullptr) MergeMembers(*members, groups[0]);
    if (top) {
        for (uint32_t i = 0; i < used; ++i) StoreGroup(groups[i]);
    }
    return RUXEL_OK;
}

void ContactImport::BeginWalk(Walk& walk, uint32_t list, uint32_t view) {
    walk.id = ++walks_;
    walk.slot = SlotOf(view);
    walk.view = view;
    walk.frames.reserve(16);
    EnterList(walk, list);
}

void ContactImport::WalkNested(Walk& walk) {
    while (walk.frames.size() > 1) {
        Frame& top = walk.frames.back();
        const ListGraph::List& list = lists_[top.list];
        if (top.next < list.rowCount) {
            const ListGraph::MemberRow member = lists_.Row(list.firstRow + top.next++);
            WalkRow(walk, member);
        } else {
            LeaveList(walk);
        }
    }
}

void ContactImport::WalkRow(Walk& walk, const ListGraph::MemberRow& member) {
    if (!member.present) return;  // no identifier: passed over
    RuxelPropValue value{};
    value.Tag = PR_ENTRYID;
    value.Value.Binary.Count = member.size;
    value.Value.Binary.Bytes = lists_.Bytes(member);
    RuxelRow row{};
    row.ValueCount = 1;
    row.Values = &value;
    const EntryId id = RowEntryId(row);

    uint32_t list = lists_.Find(IdText(id));
    if (list == ListGraph::kNone) {
        uint32_t type = 0;
        if (EntryObjectType(row, &type) < 0) return;
        if (type == RUXEL_OBJ_PERSON) {
            ImportMemberPerson(row, walk.frames.back().group, walk.view);
            return;
        }
        if (type != RUXEL_OBJ_DISTLIST) return;
        list = lists_.Add(IdText(id));
    }
    EnterList(walk, list);
}

void ContactImport::EnterList(Walk& walk, uint32_t list) {
    const ListGraph::Mark mark = lists_[list].marks[walk.slot];
    const bool entered = mark.walk == walk.id;
    if (!walk.frames.empty()) {
        ListGraph::Mark& here = lists_[walk.frames.back().list].marks[walk.slot];
        // A list on its own path is passed over: it reaches back. So is a
        // list this walk has expanded inside a cycle that is still open:
        // what it reaches is gathered already.
        if (entered && (mark.onPath || mark.open)) {
            here.low = std::min(here.low, mark.index);
            return;
        }
        ReadList(list);
        const ListGraph::List& met = lists_[list];
        if (met.read == ListGraph::Read::Failed) return;
        const uint32_t memo = met.memo[walk.slot];
        const bool cycleOnPath = lists_.OnPath(met.cycle, walk.slot, walk.id);
        // Expanded before, with nothing of its cycle on the path: the same
        // members again. Met while another list of its closed cycle is
        // expanded: the whole cycle's expansion, since it reaches all that
        // the cycle reaches. (A broken list gives nothing.)
        const uint32_t same = memo != ListGraph::kNone && !cycleOnPath ? memo
                              : cycleOnPath ? lists_.SharedMemo(met.cycle, walk.slot)
                                            : ListGraph::kNone;
        if (same != ListGraph::kNone) {
            if (!session_.PickerMode && met.status >= 0) {
                MergeMembers(walk.frames.back().group, lists_.Memo(same));
            }
            return;
        }
        // Not expanded yet from here: a list of a closed cycle without an
        // expansion of its own is walked again, and then keeps one.
    }
    ListGraph::List& entering = lists_[list];
    ++walk.entered;
    walk.open.push_back(list);
    walk.frames.push_back(Frame{list, 0, GroupData{}});
    entering.marks[walk.slot] = ListGraph::Mark{walk.id, walk.entered, walk.entered, true, true};
    if (entering.cycle != ListGraph::kNone) lists_.EnterPath(entering.cycle, walk.slot, walk.id);
}

void ContactImport::CountAsItsCycle(Walk& walk) {
    Frame& frame = walk.frames.back();
    const ListGraph::List& list = lists_[frame.list];
    const uint32_t shared = lists_.SharedMemo(list.cycle, walk.slot);
    // A list of a closed cycle reaches what the cycle reaches, no more and
    // no less: the members past the slots, which cannot be told apart, are
    // counted as the cycle's.
    if (session_.PickerMode || shared == ListGraph::kNone) return;
    frame.group.MemberCount = lists_.Memo(shared).MemberCount;
}

void ContactImport::LeaveList(Walk& walk) {
    CountAsItsCycle(walk);
    const Frame& done = walk.frames.back();
    ListGraph::List& list = lists_[done.list];
    ListGraph::Mark& mark = list.marks[walk.slot];
    mark.onPath = false;
    if (list.cycle != ListGraph::kNone) lists_.LeavePath(list.cycle, walk.slot, walk.id);
    if (mark.low == mark.index) {
        // The first list of its cycle on the path: the cycle is closed, and
        // this list's expansion no longer depends on the path.
        // Unless a list of it is broken, its expansion is the whole cycle's.
        const uint32_t cycle = list.cycle != ListGraph::kNone ? list.cycle : lists_.NewCycle();
        bool whole = true;
        for (;;) {
            const uint32_t member = walk.open.back();
            walk.open.pop_back();
            lists_[member].marks[walk.slot].open = false;
            if (lists_[member].cycle == ListGraph::kNone) lists_[member].cycle = cycle;
            whole = whole && lists_[member].status >= 0;
            if (member == done.list) break;
        }
        list.memo[walk.slot] = lists_.SaveMemo(done.group);
        if (whole && lists_.SharedMemo(cycle, walk.slot) == ListGraph::kNone) {
            lists_.ShareMemo(cycle, walk.slot, list.memo[walk.slot]);
        }
    }
    if (walk.frames.size() > 1) {
        Frame& outer = walk.frames[walk.frames.size() - 2];
        ListGraph::Mark& outerMark = lists_[outer.list].marks[walk.slot];
        outerMark.low = std::min(outerMark.low, mark.low);
        if (list.status >= 0) MergeMembers(outer.group, done.group);
    }
    walk.frames.pop_back();
}

void ContactImport::ImportMemberPerson(const RuxelRow& row, GroupData& members, uint32_t view) {
    int32_t status = RUXEL_OK;
    try {
        status = ImportPerson(row, &members, false, view);
    } catch (const std::bad_alloc&) {
        status = RUXEL_E_ALLOC_SEEN_SET;
    }
    NoteAllocationFailure(status);
}

int32_t ContactImport::StoreGroup(const GroupData& group) {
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

void ContactImport::MergeMembers(GroupData& destination, const GroupData& source) {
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

void ContactImport::AddSelectDial(uint32_t index, uint32_t kind) {
    const SelectDialData entry{index, kind};
    // Other statuses of the book are not looked at; a chosen entry that finds
    // no room is reported at the end of the pick.
    NoteAllocationFailure(book_->AddSelectDial(&entry));
}

}  // namespace ruxel
