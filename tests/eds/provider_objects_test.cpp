// The provider's objects over a fixed set of contacts: the container's and
// a list's tables, a person's properties (plain ASCII in 8-bit text, the
// rest in wide text), the scripted dialog,
// and re-reading the books for each new run.
#include "provider_objects.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "eds_harness.h"

namespace {

using edsprov::BookContents;
using edsprov::ContactRecord;

// Serves the same single book at each successful read, through two pointers the test keeps:
// `reads` counts the calls and `readable` decides whether they succeed. The session owns the
// source once it is built, so these pointers are how a test still steers it, and both targets must
// outlive the session.
class FixedSource : public edsprov::ContactSource {
 public:
    FixedSource(int* reads, const bool* readable) : reads_(reads), readable_(readable) {}
    std::optional<std::vector<BookContents>> ReadAll() override {
        // Counted before the check below, so that failed reads show in the count too.
        ++*reads_;
        if (!*readable_) return std::nullopt;
        ContactRecord ada;
        ada.contact.uid = "p1";
        // The two-byte sequence becomes one UTF-16 unit (00E4), the four-byte one a surrogate pair
        // (D83D DCE0), so both paths of the conversion are covered.
        ada.contact.fields[vcarddir::kDisplayName] = "Ad\xC3\xA4 \xF0\x9F\x93\xA0";  // ä, U+1F4E0
        ada.contact.fields[vcarddir::kBusinessFax] = "+49 40 555 0101";
        ContactRecord team;
        team.contact.uid = "l1";
        team.contact.isGroup = true;
        team.contact.fields[vcarddir::kDisplayName] = "Team";
        // No contact has the UID "gone", so the list's table must come out with one row, not two.
        team.members = {{"p1", "", ""}, {"gone", "", ""}};
        return std::vector<BookContents>{{"s", "Personal", {ada, team}}};
    }

 private:
    int* reads_;
    const bool* readable_;
};

// Opens the provider over a FixedSource anew for each test and releases both objects afterwards.
// Entries and tables come from `book_`; the buffers they hand out go back through `wab_`, so
// `wab_` is needed for as long as such a buffer lives.
class ProviderObjects : public ::testing::Test {
 protected:
    void SetUp() override {
        auto session = std::make_shared<edsprov::ProviderSession>(
            std::make_unique<FixedSource>(&reads_, &readable_));
        ASSERT_EQ(edsprov::OpenProviderObjects(session, &book_, &wab_), RUXEL_PROV_OK);
    }
    void TearDown() override {
        book_->Ops->Release(book_);
        wab_->Ops->Release(wab_);
    }

    // The identifier goes over as counted bytes without a terminator. The caller releases the
    // returned entry; `type` tells container, list and person apart.
    RuxelProvEntry* Open(const std::string& id, uint32_t* type) {
        RuxelProvEntry* entry = nullptr;
        EXPECT_EQ(book_->Ops->OpenEntry(book_, static_cast<uint32_t>(id.size()),
                                        reinterpret_cast<const uint8_t*>(id.data()), nullptr,
                                        MAPI_BEST_ACCESS, type, &entry),
                  RUXEL_PROV_OK)
            << id;
        return entry;
    }

    // Each row's entry identifier and display name (UTF-16 units).
    std::vector<std::pair<std::string, std::u16string>> Rows(RuxelProvEntry* entry) {
        RuxelProvTable* table = nullptr;
        EXPECT_EQ(entry->Ops->GetContentsTable(entry, 0, &table), RUXEL_PROV_OK);
        std::vector<std::pair<std::string, std::u16string>> out;
        if (table == nullptr) return out;
        // The seek starts a run. It is also where unreadable books show up first: getting the
        // table still succeeds then, as the later-run test checks.
        EXPECT_EQ(table->Ops->SeekRow(table, RUXEL_SEEK_BEGINNING, 0, nullptr), RUXEL_PROV_OK);
        for (;;) {
            RuxelRowSet* rows = nullptr;
            EXPECT_EQ(table->Ops->QueryRows(table, 1, 0, &rows), RUXEL_PROV_OK);
            // The end of the table is a success status with no row set or an empty one; an empty
            // one is still a buffer that has to be freed.
            if (rows == nullptr || rows->RowCount == 0) {
                if (rows != nullptr) wab_->Ops->FreeBuffer(wab_, rows);
                break;
            }
            // The table gives the identifier first and the name second, and the name is wide text
            // even when it is plain ASCII, such as "Team". GetProps differs here: it answers ASCII
            // as 8-bit text.
            const RuxelPropValue* v = rows->Rows[0].Values;
            EXPECT_EQ(v[0].Tag, PR_ENTRYID);
            EXPECT_EQ(RUXEL_PROP_TYPE(v[1].Tag), RUXEL_PT_UNICODE);
            out.emplace_back(
                std::string(reinterpret_cast<const char*>(v[0].Value.Binary.Bytes),
                            v[0].Value.Binary.Count),
                std::u16string(reinterpret_cast<const char16_t*>(v[1].Value.WideText)));
            // The row's values are a buffer of their own, reachable through the row set, so they
            // go first. One row per query means that Rows[0] is the whole set.
            wab_->Ops->FreeBuffer(wab_, rows->Rows[0].Values);
            wab_->Ops->FreeBuffer(wab_, rows);
        }
        table->Ops->Release(table);
        return out;
    }

    int reads_ = 0;
    bool readable_ = true;
    RuxelProvAddrBook* book_ = nullptr;
    RuxelProvWab* wab_ = nullptr;
};

TEST_F(ProviderObjects, TheContainerListsEveryEntryAndAListItsResolvedMembers) {
    uint8_t* root = nullptr;
    uint32_t rootSize = 0;
    ASSERT_EQ(book_->Ops->GetPAB(book_, &rootSize, &root), RUXEL_PROV_OK);
    // Copied by its size before the buffer is freed; the copy is then used to open the container.
    const std::string rootId(reinterpret_cast<char*>(root), rootSize);
    EXPECT_EQ(rootId, "eds:");
    wab_->Ops->FreeBuffer(wab_, root);

    uint32_t type = 0;
    RuxelProvEntry* container = Open(rootId, &type);
    EXPECT_EQ(type, RUXEL_OBJ_CONTAINER);
    using Rows_ = std::vector<std::pair<std::string, std::u16string>>;
    EXPECT_EQ(Rows(container),
              (Rows_{{"eds:s/p1", u"Ad\u00E4 \U0001F4E0"}, {"eds:s/l1", u"Team"}}));
    container->Ops->Release(container);

    RuxelProvEntry* list = Open("eds:s/l1", &type);
    EXPECT_EQ(type, RUXEL_OBJ_DISTLIST);
    EXPECT_EQ(Rows(list), (Rows_{{"eds:s/p1", u"Ad\u00E4 \U0001F4E0"}}));
    list->Ops->Release(list);
}

TEST_F(ProviderObjects, APersonAnswersInUtf16OrPlainAsciiAndMarksWhatItLacks) {
    uint32_t type = 0;
    RuxelProvEntry* person = Open("eds:s/p1", &type);
    ASSERT_EQ(type, RUXEL_OBJ_PERSON);
    // Laid out like a RuxelTagList: the number of tags, then the three tags.
    uint32_t tagBlock[4] = {3, PR_DISPLAY_NAME, PR_BUSINESS_FAX_NUMBER, PR_HOME_FAX_NUMBER};
    uint32_t count = 0;
    RuxelPropValue* values = nullptr;
    // A warning, not a failure: Ada has no home fax, so that slot carries an error type while the
    // other two values are filled in.
    EXPECT_EQ(person->Ops->GetProps(person, reinterpret_cast<RuxelTagList*>(tagBlock), 0, &count,
                                    &values),
              RUXEL_PROV_W_ERRORS_RETURNED);
    ASSERT_EQ(count, 3u);
    // The property number stays as asked, but the type in the returned tag follows the value. A
    // caller must read the type before choosing between Text and WideText.
    EXPECT_EQ(values[0].Tag, RUXEL_PROP_TAG(RUXEL_PT_UNICODE, RUXEL_PROP_ID(PR_DISPLAY_NAME)));
    const std::u16string name(reinterpret_cast<const char16_t*>(values[0].Value.WideText));
    EXPECT_EQ(name, u"Ad\u00E4 \U0001F4E0");  // a surrogate pair for the character past U+FFFF
    // Plain ASCII is the same in every code page: it goes out as 8-bit text.
    EXPECT_EQ(values[1].Tag, PR_BUSINESS_FAX_NUMBER);
    EXPECT_STREQ(values[1].Value.Text, "+49 40 555 0101");
    EXPECT_EQ(RUXEL_PROP_TYPE(values[2].Tag), RUXEL_PT_ERROR);
    wab_->Ops->FreeBuffer(wab_, values);
    person->Ops->Release(person);

    uint32_t unknownType = 0;
    RuxelProvEntry* unknown = nullptr;
    const std::string gone = "eds:s/gone";
    EXPECT_EQ(book_->Ops->OpenEntry(book_, static_cast<uint32_t>(gone.size()),
                                    reinterpret_cast<const uint8_t*>(gone.data()), nullptr,
                                    MAPI_BEST_ACCESS, &unknownType, &unknown),
              RUXEL_PROV_E_NOT_FOUND);
    // A failed open leaves no entry behind to release.
    EXPECT_EQ(unknown, nullptr);
}

TEST_F(ProviderObjects, EachFullLoadReadsTheBooksAgain) {
    uint32_t type = 0;
    RuxelProvEntry* container = Open("eds:", &type);
    Rows(container);
    Rows(container);
    container->Ops->Release(container);
    // Two runs over one container make exactly two reads, so opening the provider and the
    // container adds none on top.
    EXPECT_EQ(reads_, 2);
}

TEST(ProviderSession, BooksThatCannotBeReadFailTheFirstReadAndAreTriedAgainLater) {
    int reads = 0;
    bool readable = false;
    edsprov::ProviderSession session(std::make_unique<FixedSource>(&reads, &readable));
    EXPECT_FALSE(session.ReadFirst());
    // A failed first read leaves nothing to serve, so this call reads again and fails by itself.
    EXPECT_EQ(session.Snapshot(true), nullptr);
    readable = true;
    ASSERT_TRUE(session.ReadFirst());
    const auto first = session.Snapshot(true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->entries().size(), 2u);
    // Traced: the failed ReadFirst is 1, the failed Snapshot 2, the successful ReadFirst 3, and
    // the last Snapshot adds nothing.
    EXPECT_EQ(reads, 3);  // the successful first read serves the first run
}

// Contacts that could be read when the provider was opened but not for a
// later run: a full load fails at the table, the dialog fails, and neither
// shows an empty address book.
TEST_F(ProviderObjects, ALaterRunWhoseBooksCannotBeReadFailsInsteadOfShowingNothing) {
    uint32_t type = 0;
    RuxelProvEntry* container = Open("eds:", &type);
    // A good run comes first, so that there are earlier contacts which the failing run must not
    // pass off as current.
    EXPECT_EQ(Rows(container).size(), 2u);
    readable_ = false;
    RuxelProvTable* table = nullptr;
    ASSERT_EQ(container->Ops->GetContentsTable(container, 0, &table), RUXEL_PROV_OK);
    EXPECT_EQ(table->Ops->SeekRow(table, RUXEL_SEEK_BEGINNING, 0, nullptr), RUXEL_PROV_E_FAIL);
    RuxelRowSet* rows = nullptr;
    // The query has to fail as well: success without rows would look like the normal end of an
    // empty table.
    EXPECT_EQ(table->Ops->QueryRows(table, 1, 0, &rows), RUXEL_PROV_E_FAIL);
    EXPECT_EQ(rows, nullptr);
    table->Ops->Release(table);
    container->Ops->Release(container);

    const char* titles[] = {"Fax", "Home"};
    ADRPARM params{};
    params.WellCount = 2;
    params.WellTitles = titles;
    RuxelRowSet* list = nullptr;
    // E_FAIL keeps this apart from E_CANCELLED, which stands for a user who backed out.
    EXPECT_EQ(book_->Ops->Address(book_, nullptr, &params, &list), RUXEL_PROV_E_FAIL);
    EXPECT_EQ(list, nullptr);

    // The failure does not stick: once the books can be read, the next run is complete again.
    readable_ = true;
    container = Open("eds:", &type);
    EXPECT_EQ(Rows(container).size(), 2u);
    container->Ops->Release(container);
}

// Adds an environment in which the dialog takes its answer from RUXELAB_EDS_PICK instead of a
// user. Being a member, `setting_` is in place before SetUp opens the provider.
class ScriptedDialog : public ProviderObjects {
 protected:
    // Runs the dialog with two wells; the picks as "id@well", or "cancelled".
    std::vector<std::string> Run(RuxelRowSet** list) {
        const char* titles[] = {"Fax", "Home"};
        const uint32_t types[] = {MAPI_TO, MAPI_CC};
        ADRPARM params{};
        params.Flags = DIALOG_MODAL;
        params.WellCount = 2;
        params.WellTitles = titles;
        params.WellTypes = types;
        // The list goes in as the previous choice and comes out as the new one; a cancel must
        // leave the very same pointer.
        RuxelRowSet* before = *list;
        const int32_t status = book_->Ops->Address(book_, nullptr, &params, list);
        if (status != RUXEL_PROV_OK) {
            EXPECT_EQ(status, RUXEL_PROV_E_CANCELLED);
            EXPECT_EQ(*list, before);
            return {"cancelled"};
        }
        std::vector<std::string> out;
        for (uint32_t r = 0; *list != nullptr && r < (*list)->RowCount; ++r) {
            const RuxelRow& row = (*list)->Rows[r];
            // Value 0 is the identifier and value 2 the recipient type of the chosen well, here 1
            // for MAPI_TO and 2 for MAPI_CC.
            EXPECT_EQ(row.ValueCount, 3u);
            out.push_back(
                std::string(reinterpret_cast<const char*>(row.Values[0].Value.Binary.Bytes),
                            row.Values[0].Value.Binary.Count) +
                "@" + std::to_string(row.Values[2].Value.Long));
        }
        return out;
    }
    void Free(RuxelRowSet* list) {
        if (list == nullptr) return;
        for (uint32_t r = 0; r < list->RowCount; ++r)
            wab_->Ops->FreeBuffer(wab_, list->Rows[r].Values);
        wab_->Ops->FreeBuffer(wab_, list);
    }
    edstest::PluginSetting setting_;
};

TEST_F(ScriptedDialog, TheAnswerNamesEntriesByIdentifierUidOrNameAndIsHandedOnAsPrevious) {
    RuxelRowSet* list = nullptr;
    EXPECT_EQ(Run(&list), (std::vector<std::string>{"cancelled"}));  // no answer given

    // Parts are split at "|" with blanks around them dropped, and the "#" part picks nothing. The
    // first colon ends the well number, since identifiers contain a colon themselves; "l1" is
    // found by its UID.
    setting_.env().Set("RUXELAB_EDS_PICK", std::string("1:eds:s/p1 | # a comment | 2:l1"));
    EXPECT_EQ(Run(&list), (std::vector<std::string>{"eds:s/p1@1", "eds:s/l1@2"}));
    // "previous" keeps the two rows passed in, and the pick by display name is appended. Ada may
    // appear twice because the wells differ.
    setting_.env().Set("RUXELAB_EDS_PICK", std::string("previous|2:Ad\xC3\xA4 \xF0\x9F\x93\xA0"));
    EXPECT_EQ(Run(&list), (std::vector<std::string>{"eds:s/p1@1", "eds:s/l1@2", "eds:s/p1@2"}));

    // Each of these cancels and leaves the list as it was.
    for (const char* answer : {"cancel", "3:p1", "1:nobody", "x:p1", "1 p1"}) {
        // In turn: an explicit cancel, a third well where there are two, a name no entry has, a
        // well that is not a number, and a missing colon.
        setting_.env().Set("RUXELAB_EDS_PICK", std::string(answer));
        EXPECT_EQ(Run(&list), (std::vector<std::string>{"cancelled"})) << answer;
    }
    // The cancelled runs left the list of the last successful one with the test, which frees it
    // here.
    Free(list);
}

}  // namespace
