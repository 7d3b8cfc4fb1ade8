// The recipient picker: the dialog's parameters, cancel and failure, the
// wells, persons before lists, repeats, rejected destinations, long lists
// and the recipients kept for the next dialog of a connection.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "book/addr_book.h"
#include "ruxelab.h"
#include "support/book_fixture.h"
#include "wab/ab_session.h"
#include "wab/wab_harness.h"

namespace {

using ruxel::test::BookHandle;
using wabtest::Connection;
using wabtest::Dialog;
using wabtest::DialogResult;
using wabtest::Pick;
using wabtest::Text;

// Callers assert AddrCount first, so that a failed pick ends the test before a record that is not
// there is read.
const AddrData& Stored(AddrBook* book, uint32_t i) { return book->Addresses[i]; }

// The select-dial list as (Index, Kind) pairs, in list order. In the tests below kind 1 points at
// an address and kind 2 at a group, so {{0, 1}, {0, 2}} is address 0 followed by group 0.
std::vector<std::pair<uint32_t, uint32_t>> Entries(AddrBook* book) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const SelectDialData& e : ruxel::test::SelectDial(book)) out.emplace_back(e.Index, e.Kind);
    return out;
}

// The library writes each name with a null after it and one more null to close the list. The nulls
// between names become '|', so "A", 0, "B", 0, 0 reads as "A|B", and a name listed twice would
// show up as "Xeno|Xeno". The loop looks one byte ahead and so stops one short of the end of the
// buffer.
std::string IllegalList(AddrBook* book, uint32_t type) {
    char buffer[512];
    EXPECT_EQ(ruxelGetIllegalMember(book, type, buffer, sizeof buffer), RUXEL_OK);
    std::string out;
    for (std::size_t i = 0; i + 1 < sizeof buffer && !(buffer[i] == 0 && buffer[i + 1] == 0); ++i) {
        out.push_back(buffer[i] == 0 ? '|' : buffer[i]);
    }
    return out;
}

// Each test queues the dialogs' answers with Dialogs, opens the picker on connection_, and then
// compares the book, the summary and what the provider recorded in P().account. The answers are
// used up in order, one for each dialog that opens.
class PickerTest : public wabtest::WabTest {
 protected:
    void SetUp() override {
        WabTest::SetUp();
        // Ada has a business fax, a home fax and a mail address, all different, so the destination
        // stored for her shows which well was applied. Her company and home city tell the business
        // record from the home record in the same way.
        Person("a", "Ada",
               {Text(PR_BUSINESS_FAX_NUMBER, "111"), Text(PR_HOME_FAX_NUMBER, "112"),
                Text(PR_EMAIL_ADDRESS, "ada@example.com"), Text(PR_COMPANY_NAME, "Acme"),
                Text(PR_HOME_ADDRESS_CITY, "Hometown")});
        FaxPerson("b", "Bob", "222");
        FaxPerson("c", "Cy", "333");
        Root({"a", "b", "c"});
        // The three labels come back as the titles of the wells. With two wells only the first two
        // are used.
        connection_ = std::make_unique<Connection>(std::vector<const char*>{"Fax", "Home", "Mail"});
    }
    // The connection goes before the final check.
    void TearDown() override {
        connection_.reset();
        WabTest::TearDown();
    }
    // useSendMode decides the number of wells: 0 gives two, 1 gives three. The closing 50 is the
    // number of destinations allowed before the summary reports too many.
    CheckOptions Options(uint32_t useSendMode) { return CheckOptions{16, useSendMode, 0, 50}; }
    AbSession* Session() const { return connection_->get(); }

    // Held by pointer so that TearDown can destroy it ahead of the base class. All dialogs a test
    // opens through Session() share it, and with it the picks kept from one dialog to the next.
    std::unique_ptr<Connection> connection_;
};

TEST_F(PickerTest, TheDialogGetsItsParameters) {
    Dialogs({{DialogResult::Confirm, {{"b", MAPI_TO}}}, {DialogResult::Confirm, {{"b", MAPI_TO}}}});
    BookHandle book;
    CheckOptions two = Options(0);
    CheckOptions three = Options(1);
    // Only the address matters: it stands in for a window handle and must reach the dialog
    // unchanged.
    int window = 0;
    EXPECT_EQ(ruxelOpenWAB(Session(), book, &window, &two, nullptr), RUXEL_OK);
    EXPECT_EQ(ruxelOpenWAB(Session(), book, &window, &three, nullptr), RUXEL_OK);
    ASSERT_EQ(P().account.dialogs.size(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        const wabtest::DialogCall& call = P().account.dialogs[i];
        EXPECT_EQ(call.ownerWindow, &window);
        EXPECT_EQ(call.flags, DIALOG_MODAL);
        EXPECT_EQ(call.wellCount, i == 0 ? 2u : 3u);
        EXPECT_EQ(call.focusedWell, 0u);
        EXPECT_EQ(call.containerId, "PAB");
        EXPECT_TRUE(call.otherMembersZero);
        const std::vector<std::string> titles = {"Fax", "Home", "Mail"};
        const std::vector<uint32_t> types = {MAPI_TO, MAPI_CC, MAPI_BCC};
        // The expected lists are prefixes of the full ones: 2 + 0 entries for the first call, 2 +
        // 1 for the second.
        EXPECT_EQ(call.titles, std::vector<std::string>(titles.begin(), titles.begin() + 2 + i));
        EXPECT_EQ(call.types, std::vector<uint32_t>(types.begin(), types.begin() + 2 + i));
    }
}

TEST_F(PickerTest, WellTitlesAreCutTo99Bytes) {
    const std::string label(150, 't');
    // A connection of its own, because the labels are given when it is made. Two are enough, as
    // Options(0) asks for two wells.
    Connection connection({label.c_str(), "Home"});
    Dialogs({{DialogResult::Cancel, {}}});
    BookHandle book;
    CheckOptions options = Options(0);
    EXPECT_EQ(ruxelOpenWAB(connection, book, nullptr, &options, nullptr), RUXEL_PICKER_CANCELLED);
    ASSERT_EQ(P().account.dialogs.size(), 1u);
    EXPECT_EQ(P().account.dialogs[0].titles[0], label.substr(0, 99));
}

TEST_F(PickerTest, ChosenPersonsBecomeTheSelectDialList) {
    Dialogs({{DialogResult::Confirm, {{"a", MAPI_CC}, {"b", MAPI_TO}}}});
    BookHandle book;
    CheckOptions options = Options(0);
    // Starts out filled with nines, so the values checked below must have been written by the
    // call.
    CheckSummary summary{9, 9, 9, 9, 9};
    ASSERT_EQ(ruxelOpenWAB(Session(), book, nullptr, &options, &summary), RUXEL_OK);
    ASSERT_EQ(book.get()->AddrCount, 2u);
    // Well 2: the home record, sent as a fax.
    const AddrData& home = Stored(book, 0);
    EXPECT_STREQ(home.Name, "Ada");
    EXPECT_STREQ(home.FaxNumber, "112");
    EXPECT_STREQ(home.City, "Hometown");
    // Ada does have a company, but the home record leaves it out. The mail record in the next test
    // keeps it.
    EXPECT_STREQ(home.Company, "");
    EXPECT_EQ(home.SendMode, RUXEL_SEND_FAX);
    EXPECT_EQ(Stored(book, 1).SendMode, RUXEL_SEND_FAX);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_STREQ(Stored(book, i).AltName, "");
        EXPECT_EQ(Stored(book, i).DisplayFlags, 0u);
    }
    EXPECT_EQ(ruxel::test::AddressNames(book), (std::vector<std::string>{"Ada", "Bob"}));
    EXPECT_EQ(Entries(book), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}, {1, 1}}));
    EXPECT_EQ(ruxel::test::Members(book), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(book.get()->Origin, 1);
    EXPECT_EQ(summary.Flags, 0u);
    // A list without names still counts its closing null, hence 1 and not 0.
    EXPECT_EQ(summary.BadAddressSize, 1u);
    EXPECT_EQ(summary.BadGroupNameSize, 1u);
}

TEST_F(PickerTest, TheThirdWellTakesTheMailDestination) {
    Dialogs({{DialogResult::Confirm, {{"a", MAPI_BCC}}}});
    BookHandle book;
    // The filter admits mail and Options(1) offers the third well. TwoWellsPassOverAThirdWellEntry
    // keeps this filter and takes the well away.
    ASSERT_EQ(ruxelSetSendMode(book, RUXEL_FILTER_EMAIL), RUXEL_OK);
    CheckOptions options = Options(1);
    CheckSummary summary{};
    ASSERT_EQ(ruxelOpenWAB(Session(), book, nullptr, &options, &summary), RUXEL_OK);
    ASSERT_EQ(book.get()->AddrCount, 1u);
    EXPECT_EQ(Stored(book, 0).SendMode, RUXEL_SEND_EMAIL);
    EXPECT_STREQ(Stored(book, 0).Company, "Acme");
    EXPECT_EQ(summary.Flags, 0u);
}

TEST_F(PickerTest, AnEntryWithoutAWellIsABusinessFax) {
    // The false makes the provider return a row that carries no well at all. Since Ada has all
    // three destinations, getting 111 shows that the business fax is the default and not merely
    // the only choice.
    Dialogs({{DialogResult::Confirm, {{"a", 0, false}}}});
    BookHandle book;
    CheckOptions options = Options(0);
    ASSERT_EQ(ruxelOpenWAB(Session(), book, nullptr, &options, nullptr), RUXEL_OK);
    ASSERT_EQ(book.get()->AddrCount, 1u);
    EXPECT_STREQ(Stored(book, 0).FaxNumber, "111");
    EXPECT_EQ(Stored(book, 0).SendMode, RUXEL_SEND_FAX);
}

TEST_F(PickerTest, CancelAndFailureTakeNothing) {
    for (DialogResult result : {DialogResult::Cancel, DialogResult::Fail}) {
        // The second dialog names Cy although it is cancelled or fails, so a picker that read the
        // rows regardless of the result would put him in the book.
        P().dialogs = {{DialogResult::Confirm, {{"b", MAPI_TO}}}, {result, {{"c", MAPI_TO}}}};
        // Both rounds run on the same fixture, so the queue of answers has to be rewound for the
        // second one.
        P().nextDialog = 0;
        BookHandle book;
        CheckOptions options = Options(0);
        ASSERT_EQ(ruxelOpenWAB(Session(), book, nullptr, &options, nullptr), RUXEL_OK);
        CheckSummary summary{5, 5, 5, 5, 5};
        EXPECT_EQ(ruxelOpenWAB(Session(), book, nullptr, &options, &summary),
                  RUXEL_PICKER_CANCELLED);
        // A dialog that gives nothing still resets the summary. The sizes are 0 here, against 1
        // for a confirmed dialog that rejected nobody.
        EXPECT_EQ(summary.Flags, 0u);
        EXPECT_EQ(summary.BadAddressSize, 0u);
        EXPECT_EQ(summary.BadGroupNameSize, 0u);
        // The earlier pick stays, with its select-dial list.
        EXPECT_EQ(ruxel::test::AddressNames(book), (std::vector<std::string>{"Bob"}));
        EXPECT_EQ(Entries(book), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}}));
    }
}

TEST_F(PickerTest, TheNextDialogOpensWithThePreviousPicks) {
    Dialogs({{DialogResult::Confirm, {{"a", MAPI_BCC}, {"b", MAPI_TO}}},
             {DialogResult::Cancel, {}},
             {DialogResult::Confirm, {{"c", MAPI_TO}}},
             {DialogResult::Confirm, {}}});
    BookHandle book;
    CheckOptions options = Options(1);
    // The statuses differ from call to call (the second is cancelled) and are not compared; the
    // test is about what each dialog was handed.
    for (int i = 0; i < 4; ++i) ruxelOpenWAB(Session(), book, nullptr, &options, nullptr);
    ASSERT_EQ(P().account.dialogs.size(), 4u);
    EXPECT_TRUE(P().account.dialogs[0].incoming.empty());
    // Dialog 1 gets the picks of dialog 0. It is cancelled, which must leave the kept list alone,
    // so dialog 2 gets the same two again.
    for (int i : {1, 2}) {
        const auto& in = P().account.dialogs[static_cast<std::size_t>(i)].incoming;
        ASSERT_EQ(in.size(), 2u) << i;
        EXPECT_EQ(in[0].id, "a");
        EXPECT_EQ(in[0].well, MAPI_BCC);
        EXPECT_EQ(in[1].id, "b");
    }
    // Confirming Cy replaced the kept list; it was not added to Ada and Bob.
    ASSERT_EQ(P().account.dialogs[3].incoming.size(), 1u);
    EXPECT_EQ(P().account.dialogs[3].incoming[0].id, "c");
    // A confirmed empty dialog empties the book.
    EXPECT_EQ(book.get()->AddrCount, 0u);
    EXPECT_EQ(Session()->LastPick, nullptr);
}

TEST_F(PickerTest, APickWhoseRowNamesNoIdBytesComesBackToTheNextDialog) {
    // The provider hands out a row whose identifier has a size but no bytes;
    // the pick is passed over, and the next dialog gets the list back whole.
    P().entries["b"].rowIdBytesAbsent = true;
    Dialogs({{DialogResult::Confirm, {{"b", MAPI_TO}, {"c", MAPI_TO}}},
             {DialogResult::Confirm, {{"c", MAPI_TO}}}});
    BookHandle book;
    CheckOptions options = Options(0);
    ASSERT_EQ(ruxelOpenWAB(Session(), book, nullptr, &options, nullptr), RUXEL_OK);
    EXPECT_EQ(ruxel::test::AddressNames(book), (std::vector<std::string>{"Cy"}));
    ASSERT_EQ(ruxelOpenWAB(Session(), book, nullptr, &options, nullptr), RUXEL_OK);
    ASSERT_EQ(P().account.dialogs.size(), 2u);
    const auto& in = P().account.dialogs[1].incoming;
    // Two rows come back although only Cy reached the book: what is kept is the list the dialog
    // returned, not the part of it that was taken.
    ASSERT_EQ(in.size(), 2u);
    EXPECT_EQ(in[0].id, "");
    EXPECT_EQ(in[1].id, "c");
}

TEST_F(PickerTest, ATemporaryConnectionGivesItsPicksBack) {
    Dialogs({{DialogResult::Confirm, {{"a", MAPI_TO}}}});
    BookHandle book;
    CheckOptions options = Options(0);
    // Without a session the call works on a connection that ends with it, so the picks cannot be
    // kept for a next dialog. They must be released by the time it returns, which is why the check
    // comes here and not only in TearDown.
    EXPECT_EQ(ruxelOpenWAB(nullptr, book, nullptr, &options, nullptr), RUXEL_OK);
    EXPECT_EQ(book.get()->AddrCount, 1u);
    EXPECT_TRUE(AllGivenBack());
}

TEST_F(PickerTest, TwoWellsPassOverAThirdWellEntry) {
    Dialogs({{DialogResult::Confirm, {{"a", MAPI_BCC}, {"b", MAPI_TO}}}});
    BookHandle book;
    // With mail admitted, the filter cannot be what drops Ada; the missing third well is. She is
    // skipped without an error, and Bob after her is still taken.
    ASSERT_EQ(ruxelSetSendMode(book, RUXEL_FILTER_EMAIL), RUXEL_OK);
    CheckOptions options = Options(0);
    ASSERT_EQ(ruxelOpenWAB(Session(), book, nullptr, &options, nullptr), RUXEL_OK);
    EXPECT_EQ(ruxel::test::AddressNames(book), (std::vector<std::string>{"Bob"}));
}

TEST_F(PickerTest, PersonsAreTakenBeforeListsAndOnlyOnce) {
    List("t", "Team", {"b", "c"});
    // The list is chosen before Bob, yet Bob is stored at index 0: one pass takes the persons and
    // a later one the lists. Expanding Team then meets Bob again, passes him over and adds Cy at
    // index 1.
    Dialogs({{DialogResult::Confirm, {{"t", MAPI_TO}, {"b", MAPI_TO}}}});
    BookHandle book;
    CheckOptions options = Options(0);
    ASSERT_EQ(ruxelOpenWAB(Session(), book, nullptr, &options, nullptr), RUXEL_OK);
    EXPECT_EQ(ruxel::test::AddressNames(book), (std::vector<std::string>{"Bob", "Cy"}));
    ASSERT_EQ(book.get()->GroupCount, 1u);
    EXPECT_STREQ(book.get()->Groups[0].Name, "Team");
    // Bob, chosen directly, is not in the list's group.
    EXPECT_EQ(ruxel::test::GroupMembers(book, 0), (std::vector<uint32_t>{1}));
    // Cy has no entry of his own, because he is reached through group 0.
    EXPECT_EQ(Entries(book), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}, {0, 2}}));
}

TEST_F(PickerTest, AListIsStoredEvenWhenNothingOfItIsTaken) {
    List("t", "Team", {"b"});
    List("e", "Empty", {});
    // Team's only member is already taken directly and Empty has none. Both still become groups
    // with entries of kind 2, so a chosen list does not vanish from the selection.
    Dialogs({{DialogResult::Confirm, {{"b", MAPI_TO}, {"t", MAPI_TO}, {"e", MAPI_TO}}}});
    BookHandle book;
    CheckOptions options = Options(0);
    ASSERT_EQ(ruxelOpenWAB(Session(), book, nullptr, &options, nullptr), RUXEL_OK);
    ASSERT_EQ(book.get()->GroupCount, 2u);
    EXPECT_EQ(book.get()->Groups[0].MemberCount, 0u);
    EXPECT_EQ(Entries(book), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}, {0, 2}, {1, 2}}));
}

TEST_F(PickerTest, AListWithAForbiddenNameTakesNothing) {
    List("bad", "A;B", {"b", "c"});
    Dialogs({{DialogResult::Confirm, {{"bad", MAPI_TO}}}});
    BookHandle book;
    CheckOptions options = Options(0);
    CheckSummary summary{};
    ASSERT_EQ(ruxelOpenWAB(Session(), book, nullptr, &options, &summary), RUXEL_OK);
    EXPECT_EQ(book.get()->AddrCount, 0u);
    EXPECT_EQ(book.get()->GroupCount, 0u);
    EXPECT_EQ(summary.Flags, static_cast<uint32_t>(RUXEL_SUMMARY_BAD_GROUP_NAME));
    // Three characters of "A;B", the null after the name and the null that closes the list: 3 + 1
    // + 1 = 5.
    EXPECT_EQ(summary.BadGroupNameSize, 5u);
    EXPECT_EQ(IllegalList(book, RUXEL_LIST_BAD_GROUP_NAME), "A;B");
    // The list was opened only to learn its type, once in each pass.
    EXPECT_EQ(P().account.opens["bad"], 2);
}

TEST_F(PickerTest, ARejectedAddressIsListedOnceAndNotStored) {
    FaxPerson("x", "Xeno", "call me");
    List("t", "Team", {"x", "b"});
    // Xeno is met twice, first as a direct pick and then as a member of Team, and his number fails
    // the check both times.
    Dialogs({{DialogResult::Confirm, {{"x", MAPI_TO}, {"t", MAPI_TO}}}});
    BookHandle book;
    CheckOptions options = Options(0);
    CheckSummary summary{};
    ASSERT_EQ(ruxelOpenWAB(Session(), book, nullptr, &options, &summary), RUXEL_OK);
    EXPECT_EQ(ruxel::test::AddressNames(book), (std::vector<std::string>{"Bob"}));
    // Bob has index 0, so the rejected record took up no place in the book or in the group.
    EXPECT_EQ(ruxel::test::GroupMembers(book, 0), (std::vector<uint32_t>{0}));
    EXPECT_EQ(summary.Flags, static_cast<uint32_t>(RUXEL_SUMMARY_BAD_ADDRESS));
    EXPECT_EQ(IllegalList(book, RUXEL_LIST_BAD_ADDRESS), "Xeno");
    // The direct pick of Xeno leaves no entry behind; only the group is in the list.
    EXPECT_EQ(Entries(book), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 2}}));
}

TEST_F(PickerTest, APersonWithoutTheWellsDestinationIsCheckedAsMissing) {
    // An empty number counts as missing and goes to a list and flag of its own, apart from a
    // number that is present but unusable, such as Xeno's "call me".
    FaxPerson("m", "Mute", "");
    Dialogs({{DialogResult::Confirm, {{"m", MAPI_TO}}}});
    BookHandle book;
    CheckOptions options = Options(0);
    CheckSummary summary{};
    ASSERT_EQ(ruxelOpenWAB(Session(), book, nullptr, &options, &summary), RUXEL_OK);
    EXPECT_EQ(book.get()->AddrCount, 0u);
    EXPECT_EQ(summary.Flags, static_cast<uint32_t>(RUXEL_SUMMARY_MISSING_ADDRESS));
    EXPECT_EQ(IllegalList(book, RUXEL_LIST_MISSING_ADDRESS), "Mute");
}

TEST_F(PickerTest, MembersPastFiftyAreSentOnTheirOwnAsWell) {
    std::vector<std::string> ids;
    for (int i = 0; i < 55; ++i) {
        ids.push_back("m" + std::to_string(i));
        // The numbers all differ, so none of the 55 can be dropped as a repeat.
        FaxPerson(ids.back(), "M" + std::to_string(i), std::to_string(5000 + i));
    }
    List("big", "Big", ids);
    Dialogs({{DialogResult::Confirm, {{"big", MAPI_TO}}}});
    BookHandle book;
    CheckOptions options = Options(0);
    CheckSummary summary{};
    ASSERT_EQ(ruxelOpenWAB(Session(), book, nullptr, &options, &summary), RUXEL_OK);
    EXPECT_EQ(book.get()->AddrCount, 55u);
    ASSERT_EQ(book.get()->GroupCount, 1u);
    const GroupData& g = book.get()->Groups[0];
    // MemberCount counts all members, also those beyond the 50 slots. Code that walks Members must
    // therefore stop at 50 and not at MemberCount.
    EXPECT_EQ(g.MemberCount, 55u);
    for (uint32_t i = 0; i < 50; ++i) EXPECT_EQ(g.Members[i], i);
    std::vector<std::pair<uint32_t, uint32_t>> expected;
    // Addresses 50 to 54 found no slot in the group and get entries of kind 1, placed before the
    // group's own entry: 5 + 1 = 6 entries in all.
    for (uint32_t i = 50; i < 55; ++i) expected.emplace_back(i, 1);
    expected.emplace_back(0, 2);
    EXPECT_EQ(Entries(book), expected);
    // 55 destinations passed, more than the 50 allowed.
    EXPECT_EQ(summary.Flags, static_cast<uint32_t>(RUXEL_SUMMARY_TOO_MANY));
}

TEST_F(PickerTest, NestedListsAreFlattenedIntoTheChosenOne) {
    List("inner", "Inner", {"c"});
    // Outer also names itself, so the expansion has to notice a list it has already met in order
    // to end.
    List("outer", "Outer", {"b", "inner", "outer"});
    Dialogs({{DialogResult::Confirm, {{"outer", MAPI_TO}}}});
    BookHandle book;
    CheckOptions options = Options(0);
    ASSERT_EQ(ruxelOpenWAB(Session(), book, nullptr, &options, nullptr), RUXEL_OK);
    EXPECT_EQ(ruxel::test::AddressNames(book), (std::vector<std::string>{"Bob", "Cy"}));
    // Inner gets no group: Cy, its only member, goes into Outer's group as address 1.
    ASSERT_EQ(book.get()->GroupCount, 1u);
    EXPECT_EQ(ruxel::test::GroupMembers(book, 0), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(Entries(book), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 2}}));
}

TEST_F(PickerTest, ANullSummaryIsNeverWritten) {
    // One confirmed and one cancelled dialog, because each of these paths fills in a summary when
    // it is given one.
    Dialogs({{DialogResult::Confirm, {{"b", MAPI_TO}}}, {DialogResult::Cancel, {}}});
    BookHandle book;
    CheckOptions options = Options(0);
    EXPECT_EQ(ruxelOpenWAB(Session(), book, nullptr, &options, nullptr), RUXEL_OK);
    EXPECT_EQ(ruxelOpenWAB(Session(), book, nullptr, &options, nullptr), RUXEL_PICKER_CANCELLED);
}

TEST_F(PickerTest, ANullOptionsPointerTouchesNothing) {
    BookHandle book;
    AddrData own = ruxel::test::MakeAddress("own", "1");
    ASSERT_EQ(ruxelAddAddrData(book, &own), RUXEL_OK);
    // The threes must survive: the null check comes before the summary is reset, the book is
    // marked and the provider is loaded.
    CheckSummary summary{3, 3, 3, 3, 3};
    EXPECT_EQ(ruxelOpenWAB(Session(), book, nullptr, nullptr, &summary), RUXEL_E_NULL_OPEN_WAB);
    EXPECT_EQ(ruxelOpenWAB(Session(), nullptr, nullptr, nullptr, &summary), RUXEL_E_NULL_OPEN_WAB);
    EXPECT_EQ(book.get()->Origin, 0);
    EXPECT_EQ(book.get()->AddrCount, 1u);
    EXPECT_EQ(summary.Flags, 3u);
    EXPECT_EQ(P().account.loads, 0);
}

TEST_F(PickerTest, WithoutAPersonalAddressBookThereIsNoDialog) {
    P().faults.noPabId = true;
    BookHandle book;
    CheckOptions options = Options(0);
    CheckSummary summary{4, 4, 4, 4, 4};
    EXPECT_EQ(ruxelOpenWAB(Session(), book, nullptr, &options, &summary),
              RUXEL_E_WAB_PICKER_NO_PAB_ID);
    EXPECT_TRUE(P().account.dialogs.empty());
    // Unlike the null options above, this failure comes after the work has begun: the summary is
    // already zeroed and Origin already set to 1 when the identifier turns out to be absent.
    EXPECT_EQ(summary.Flags, 0u);
    EXPECT_EQ(book.get()->Origin, 1);
}

}  // namespace
