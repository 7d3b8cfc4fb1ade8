// The full load: persons as views, lists as groups, repeats, nesting, cuts
// and wide text, each ending with every provider object and buffer given
// back (checked when each test ends).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "book/addr_book.h"
#include "platform/platform.h"
#include "ruxelab.h"
#include "support/book_fixture.h"
#include "wab/ab_session.h"
#include "wab/contact_import.h"
#include "wab/wab_harness.h"

namespace {

using ruxel::test::BookHandle;
using wabtest::Connection;
using wabtest::Missing;
using wabtest::Text;
using wabtest::Wide;

const AddrData& Stored(AddrBook* book, uint32_t i) { return book->Addresses[i]; }
const GroupData& Group(AddrBook* book, uint32_t i) { return book->Groups[i]; }

// Gives the stored slots only: a group that counts 60 members yields 50 numbers, since the count
// can run past the array.
std::vector<uint32_t> Slots(const GroupData& g) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < g.MemberCount && i < RUXEL_MAX_GROUP_MEMBERS; ++i) {
        out.push_back(g.Members[i]);
    }
    return out;
}

// Keeps the stored order, so comparing the result also checks the order in which groups were
// added.
std::vector<std::string> GroupNames(AddrBook* book) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < book->GroupCount; ++i) out.emplace_back(Group(book, i).Name);
    return out;
}

class ImportTest : public wabtest::WabTest {
 protected:
    // Loads the fixture into book on a connection with the labels Fax, Home
    // and Mail under the given send filter.
    void Load(AddrBook* book, uint32_t filter, int32_t expected = RUXEL_OK) {
        // A failed assertion here leaves only this helper; the calling test goes on with the book
        // as it is.
        ASSERT_EQ(ruxelSetSendMode(book, filter), RUXEL_OK);
        // The connection lives only for this call and is closed on return, so a test can check
        // right after it that nothing is still held.
        Connection connection({"Fax", "Home", "Mail"});
        EXPECT_EQ(ruxelLoadWAB(connection, book), expected);
    }
    // Has both fax numbers and a mail address, so it gives up to three views depending on the
    // filter.
    void PersonX() {
        Person("x", "X",
               {Text(PR_BUSINESS_FAX_NUMBER, "111"), Text(PR_HOME_FAX_NUMBER, "222"),
                Text(PR_EMAIL_ADDRESS, "x@example.com")});
    }
};

// ---- Persons -------------------------------------------------------------

TEST_F(ImportTest, APersonBecomesOneViewPerDestination) {
    PersonX();
    Root({"x"});
    BookHandle book;
    Load(book, RUXEL_FILTER_EMAIL);
    ASSERT_EQ(book.get()->AddrCount, 3u);
    const struct {
        uint16_t mode;
        const char* alt;
        const char* fax;
        const char* email;
        const char* shown;
    } views[] = {
        {RUXEL_SEND_FAX, "Fax", "111", "x@example.com", "X (Fax)"},
        {RUXEL_SEND_HOME_FAX, "Home", "222", "x@example.com", "X (Home)"},
        {RUXEL_SEND_EMAIL, "Mail", "111", "x@example.com", "X (Mail)"},
    };
    // The home view carries 222 as its fax number, while the mail view carries the business number
    // 111. The mail address is in all three.
    for (uint32_t i = 0; i < 3; ++i) {
        const AddrData& a = Stored(book, i);
        EXPECT_EQ(a.SendMode, views[i].mode) << i;
        EXPECT_STREQ(a.AltName, views[i].alt) << i;
        EXPECT_STREQ(a.FaxNumber, views[i].fax) << i;
        EXPECT_STREQ(a.Email, views[i].email) << i;
        EXPECT_EQ(a.DisplayFlags, 1u) << i;
        EXPECT_STREQ(a.Name, "X") << i;
        EXPECT_EQ(a.LongCall, 0) << i;
    }
    // The stored Name is plain "X"; the label in parentheses is added from AltName when the name
    // is shown.
    EXPECT_EQ(ruxel::test::AddressNames(book),
              (std::vector<std::string>{"X (Fax)", "X (Home)", "X (Mail)"}));
    // A load fills the addresses only: without lists there are no groups, and nothing is selected.
    EXPECT_EQ(book.get()->GroupCount, 0u);
    EXPECT_EQ(book.get()->SelectDialCount, 0u);
    EXPECT_EQ(book.get()->MemberCount, 0u);
    EXPECT_EQ(book.get()->Origin, 1);
    // The person was asked for the 21 properties with flags 0.
    ASSERT_FALSE(P().account.propRequests.empty());
    EXPECT_EQ(P().account.propRequests[0].size(), 21u);
    // The first and the last tag pin the ends of the request, since the order of the values
    // follows the order of the tags asked for.
    EXPECT_EQ(P().account.propRequests[0][0], PR_DISPLAY_NAME);
    EXPECT_EQ(P().account.propRequests[0][20], PR_EMAIL_ADDRESS);
    for (uint32_t flags : P().account.getPropsFlags) EXPECT_EQ(flags, 0u);
    for (uint32_t flags : P().account.openFlags) EXPECT_EQ(flags, MAPI_BEST_ACCESS);
    // One entry means that the first request, with the extended flag, was accepted and not
    // repeated.
    EXPECT_EQ(P().account.rootTableFlags, (std::vector<uint32_t>{RUXEL_CONTENTS_EXTENDED}));
}

TEST_F(ImportTest, WithoutTheMailFilterThereIsNoMailView) {
    PersonX();
    Root({"x"});
    BookHandle book;
    // With no filter bit set the two fax views still come; only the mail view depends on a bit.
    Load(book, 0);
    EXPECT_EQ(ruxel::test::AddressNames(book), (std::vector<std::string>{"X (Fax)", "X (Home)"}));
}

TEST_F(ImportTest, APersonWithoutAUsableDestinationAddsNothing) {
    Person("n", "Nobody", {Text(PR_EMAIL_ADDRESS, "n@example.com")});
    Person("v", "Voice only", {Text(PR_BUSINESS_TELEPHONE_NUMBER, "555")});
    Root({"n", "v"});
    BookHandle book;
    // Neither bit helps here: the first person has a plain mail address, which needs the mail bit
    // and has no fax part, and the second has only a voice number, which is no destination.
    Load(book, RUXEL_FILTER_FAX | RUXEL_FILTER_DEVICE);
    EXPECT_EQ(book.get()->AddrCount, 0u);
}

TEST_F(ImportTest, EveryPropertyGoesToItsFieldAndRecord) {
    // One row for each property: the field it lands in, given as a byte offset so that one loop
    // can check them all, and whether the business record, the home record or both receive it.
    struct Field {
        uint32_t tag;
        std::size_t offset;
        bool business;
        bool home;
    };
    const Field fields[] = {
        {PR_DISPLAY_NAME, offsetof(AddrData, Name), true, true},
        {PR_DISPLAY_NAME_PREFIX, offsetof(AddrData, Honorific), true, true},
        {PR_COMPANY_NAME, offsetof(AddrData, Company), true, false},
        {PR_DEPARTMENT_NAME, offsetof(AddrData, Department), true, false},
        {PR_TITLE, offsetof(AddrData, Title), true, false},
        {PR_BUSINESS_ADDRESS_STREET, offsetof(AddrData, Street), true, false},
        {PR_BUSINESS_ADDRESS_CITY, offsetof(AddrData, City), true, false},
        {PR_BUSINESS_ADDRESS_STATE_OR_PROVINCE, offsetof(AddrData, State), true, false},
        {PR_BUSINESS_ADDRESS_POSTAL_CODE, offsetof(AddrData, PostalCode), true, false},
        {PR_BUSINESS_ADDRESS_COUNTRY, offsetof(AddrData, Country), true, false},
        {PR_HOME_ADDRESS_STREET, offsetof(AddrData, Street), false, true},
        {PR_HOME_ADDRESS_CITY, offsetof(AddrData, City), false, true},
        {PR_HOME_ADDRESS_STATE_OR_PROVINCE, offsetof(AddrData, State), false, true},
        {PR_HOME_ADDRESS_POSTAL_CODE, offsetof(AddrData, PostalCode), false, true},
        {PR_HOME_ADDRESS_COUNTRY, offsetof(AddrData, Country), false, true},
        {PR_BUSINESS_TELEPHONE_NUMBER, offsetof(AddrData, WorkPhone), true, true},
        {PR_HOME_TELEPHONE_NUMBER, offsetof(AddrData, HomePhone), true, true},
        {PR_MOBILE_TELEPHONE_NUMBER, offsetof(AddrData, MobilePhone), true, true},
        {PR_BUSINESS_FAX_NUMBER, offsetof(AddrData, FaxNumber), true, false},
        {PR_HOME_FAX_NUMBER, offsetof(AddrData, FaxNumber), false, true},
        {PR_EMAIL_ADDRESS, offsetof(AddrData, Email), true, true},
    };
    // Filled in the order of fields, so properties[i] is the value sent for fields[i].
    std::vector<wabtest::Property> properties;
    for (const Field& f : fields) {
        // Short distinct texts; the e-mail address must stay a plain one.
        properties.push_back(Text(f.tag, f.tag == PR_EMAIL_ADDRESS
                                             ? std::string("p@q")
                                             : "v" + std::to_string(RUXEL_PROP_ID(f.tag) & 0xFF)));
    }
    // A value nobody asked for is passed over.
    P().entries["all"].extraValues = {Text(0x3A4F001Eu, "unasked")};
    // Built by hand so that the entry sends exactly this list of properties, with the unasked
    // value besides.
    wabtest::Entry& all = P().entries["all"];
    all.type = RUXEL_OBJ_PERSON;
    // The same text that the loop above makes for PR_DISPLAY_NAME, whose identifier ends in 01.
    all.displayName = "v1";
    all.properties = properties;
    Root({"all"});
    BookHandle book;
    Load(book, 0);
    // Both fax numbers are present and the filter is 0, so there is a business record first and a
    // home record second, and no mail view.
    ASSERT_EQ(book.get()->AddrCount, 2u);
    const AddrData& b = Stored(book, 0);
    const AddrData& h = Stored(book, 1);
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        const Field& f = fields[i];
        const std::string want = properties[i].text;
        // Reads the text at the field's offset in the record; this works because each field listed
        // is a character array inside AddrData.
        const char* inB = reinterpret_cast<const char*>(&b) + f.offset;
        const char* inH = reinterpret_cast<const char*>(&h) + f.offset;
        if (f.business) {
            EXPECT_EQ(std::string(inB), want) << std::hex << f.tag;
        }
        if (f.home) {
            EXPECT_EQ(std::string(inH), want) << std::hex << f.tag;
        }
        // A field filled only from the other record's property.
        if (!f.business && f.offset != offsetof(AddrData, FaxNumber)) {
            // Home street, city and the like share their offset with the business ones, so a
            // mixed-up mapping would show the home text in the business record. The texts differ,
            // which makes the comparison meaningful.
            EXPECT_NE(std::string(inB), want) << std::hex << f.tag;
        }
    }
    // No text here is near its field's limit, so no cut bit may be set in either record.
    EXPECT_EQ(b.TruncFlags, 0u);
    EXPECT_EQ(h.TruncFlags, 0u);
}

TEST_F(ImportTest, CutFieldsAreKeptShortAndFlaggedInEachView) {
    // Six bytes more than Name keeps, which is 64.
    const std::string name70(70, 'n');
    // 57 bytes and the four of "@b.c" make 61, one more than Email keeps.
    const std::string mail61 = std::string(57, 'm') + "@b.c";
    Person("p", name70,
           {Text(PR_BUSINESS_FAX_NUMBER, "111"), Text(PR_HOME_FAX_NUMBER, "222"),
            Text(PR_EMAIL_ADDRESS, mail61), Text(PR_COMPANY_NAME, std::string(64, 'c')),
            Text(PR_HOME_ADDRESS_STREET, std::string(129, 's'))});
    Root({"p"});
    BookHandle book;
    Load(book, RUXEL_FILTER_EMAIL);
    ASSERT_EQ(book.get()->AddrCount, 3u);
    // The name and the address are shared by the three views, so each view must carry their cut
    // bits itself.
    for (uint32_t i = 0; i < 3; ++i) {
        const AddrData& a = Stored(book, i);
        EXPECT_EQ(std::string(a.Name), name70.substr(0, 64)) << i;
        EXPECT_EQ(std::string(a.Email), mail61.substr(0, 60)) << i;
        EXPECT_TRUE(a.TruncFlags & RUXEL_TRUNC_NAME) << i;
        EXPECT_TRUE(a.TruncFlags & RUXEL_TRUNC_EMAIL) << i;
        // 64 bytes fit the company exactly: not cut.
        EXPECT_FALSE(a.TruncFlags & RUXEL_TRUNC_COMPANY) << i;
    }
    // The home street is cut in the home view only.
    EXPECT_FALSE(Stored(book, 0).TruncFlags & RUXEL_TRUNC_STREET);
    // The home street has 129 bytes and keeps 128. The business view has no street at all and so
    // nothing to flag.
    EXPECT_TRUE(Stored(book, 1).TruncFlags & RUXEL_TRUNC_STREET);
    EXPECT_EQ(std::string(Stored(book, 1).Street), std::string(128, 's'));
}

TEST_F(ImportTest, AnEmailAddressWithAFaxPartIsADeviceAddress) {
    const std::string device = "fax@gateway.example(FAX#0123)";
    Person("d", "Dev", {Text(PR_EMAIL_ADDRESS, device)});
    Root({"d"});
    {
        BookHandle book;
        // Only the device bit is set, and it alone is enough to give a view for such an address.
        Load(book, RUXEL_FILTER_DEVICE);
        ASSERT_EQ(book.get()->AddrCount, 1u);
        const AddrData& a = Stored(book, 0);
        EXPECT_EQ(a.SendMode, RUXEL_SEND_DEVICE);
        EXPECT_STREQ(a.DeviceAddress, device.c_str());
        // The address goes into DeviceAddress instead of Email, not into both, yet the view keeps
        // the mail label.
        EXPECT_STREQ(a.Email, "");
        EXPECT_STREQ(a.AltName, "Mail");
    }
    {
        // Used for the mail view only when the filter has the device bit.
        BookHandle book;
        // The mail bit does not cover a device address, and the person has no fax number to fall
        // back on, so nothing is stored.
        Load(book, RUXEL_FILTER_EMAIL);
        EXPECT_EQ(book.get()->AddrCount, 0u);
    }
    {
        // A cut device address sets its own bit.
        const std::string longDevice = "fax@gw.example(FAX#" + std::string(50, '1') + ")";
        // Defines the same identifier again; the root table still lists it, so the next load reads
        // the new address.
        Person("d", "Dev", {Text(PR_EMAIL_ADDRESS, longDevice)});
        BookHandle book;
        Load(book, RUXEL_FILTER_DEVICE);
        ASSERT_EQ(book.get()->AddrCount, 1u);
        // The kept 60 bytes lack the closing parenthesis, and the address is still stored as a
        // device address.
        EXPECT_EQ(std::string(Stored(book, 0).DeviceAddress), longDevice.substr(0, 60));
        // Compared as a whole value, so the bit for a cut Email must stay clear.
        EXPECT_EQ(Stored(book, 0).TruncFlags, static_cast<uint32_t>(RUXEL_TRUNC_DEVICE_ADDRESS));
    }
}

TEST_F(ImportTest, MissingPropertiesAreEmptyAndClearTheirBits) {
    Person(
        "m", "",
        {Missing(PR_DISPLAY_NAME), Text(PR_BUSINESS_FAX_NUMBER, "111"), Missing(PR_EMAIL_ADDRESS)});
    Root({"m"});
    BookHandle book;
    Load(book, RUXEL_FILTER_EMAIL);
    // The mail filter is on, but the missing address gives no mail view; the fax number alone
    // keeps the person.
    ASSERT_EQ(book.get()->AddrCount, 1u);
    // A missing display name leaves an empty string and does not stop the person from being
    // stored.
    EXPECT_STREQ(Stored(book, 0).Name, "");
    EXPECT_EQ(Stored(book, 0).TruncFlags, 0u);
}

TEST_F(ImportTest, WideTextIsConvertedToTheCodePage) {
    // Covers three cases: a letter that a single-byte page has, a character it lacks, and one
    // written as two UTF-16 units.
    const std::u16string zoe = u"Zo\u00EB \u4E2D \U0001F600";
    Person("w", "", {Wide(PR_DISPLAY_NAME, zoe), Wide(PR_BUSINESS_FAX_NUMBER, u"123")});
    Root({"w"});
    {
        // Set before the load, because the conversion happens while the properties are read. Each
        // block chooses its own page.
        ruxel::platform::OverrideCodePage(ruxel::platform::CodePage::Utf8);
        BookHandle book;
        Load(book, 0);
        ASSERT_EQ(book.get()->AddrCount, 1u);
        // The three special characters take two, three and four bytes; the surrogate pair must
        // become one character of four bytes, not two of its halves.
        EXPECT_STREQ(Stored(book, 0).Name, "Zo\xC3\xAB \xE4\xB8\xAD \xF0\x9F\x98\x80");
        EXPECT_STREQ(Stored(book, 0).FaxNumber, "123");
    }
    {
        // What the code page cannot hold becomes "?".
        ruxel::platform::OverrideCodePage(ruxel::platform::CodePage::SingleByte);
        BookHandle book;
        Load(book, 0);
        ASSERT_EQ(book.get()->AddrCount, 1u);
        // The surrogate pair gives one "?", not one for each half.
        EXPECT_STREQ(Stored(book, 0).Name, "Zo\xEB ? ?");
    }
    {
        // A double-byte name is cut at 64 bytes without splitting a character.
        ruxel::platform::OverrideCodePage(ruxel::platform::CodePage::ShiftJis);
        // Replaces the person under the same identifier. The name needs 1 + 40 * 2 = 81 bytes, so
        // it must be cut.
        Person("w", "",
               {Wide(PR_DISPLAY_NAME, u"A" + std::u16string(40, u'\u3042')),
                Text(PR_BUSINESS_FAX_NUMBER, "1")});
        BookHandle book;
        Load(book, 0);
        ASSERT_EQ(book.get()->AddrCount, 1u);
        const std::string name = Stored(book, 0).Name;
        ASSERT_EQ(name.size(), 63u);  // "A" and 31 characters of two bytes
        // 82 A0 is the double-byte form of U+3042, so this also shows that the text was converted
        // and not just cut.
        EXPECT_EQ(name.substr(0, 3), "A\x82\xA0");
        EXPECT_TRUE(Stored(book, 0).TruncFlags & RUXEL_TRUNC_NAME);
    }
}

TEST_F(ImportTest, AnEightBitNameIsNotCutInsideACharacter) {
    ruxel::platform::OverrideCodePage(ruxel::platform::CodePage::Utf8);
    // The last character takes bytes 64 and 65, so a plain cut at 64 would keep only its first
    // half.
    const std::string name = std::string(63, 'a') + "\xC3\xA9";  // 65 bytes
    FaxPerson("u", name, "1");
    Root({"u"});
    BookHandle book;
    Load(book, 0);
    ASSERT_EQ(book.get()->AddrCount, 1u);
    // The whole character goes, which leaves 63 bytes; the cut bit is set all the same.
    EXPECT_EQ(std::string(Stored(book, 0).Name), std::string(63, 'a'));
    EXPECT_TRUE(Stored(book, 0).TruncFlags & RUXEL_TRUNC_NAME);
}

TEST_F(ImportTest, RepeatsAreRecognisedAndKeepTheirFirstPosition) {
    PersonX();
    // The copy has an identifier of its own, so it can be recognised as a repeat only by its
    // contents.
    P().entries["x2"] = P().entries["x"];
    Person("y", "Y", {Text(PR_BUSINESS_FAX_NUMBER, "111")});
    Root({"x", "y", "x2"});
    BookHandle book;
    Load(book, RUXEL_FILTER_EMAIL);
    // Y shares the fax number 111 with X but not the name, and is therefore no repeat. The three
    // views of x2 add nothing and do not move those of x.
    EXPECT_EQ(ruxel::test::AddressNames(book),
              (std::vector<std::string>{"X (Fax)", "X (Home)", "X (Mail)", "Y (Fax)"}));
}

TEST_F(ImportTest, EntriesOfOtherTypesArePassedOver) {
    FaxPerson("a", "Ada", "1");
    P().entries["c"].type = RUXEL_OBJ_CONTAINER;
    P().entries["o"].type = 3;
    // The container comes before Ada and the unknown type after her, so a load that stopped at the
    // first would lose her.
    Root({"c", "a", "o"});
    BookHandle book;
    Load(book, 0);
    EXPECT_EQ(ruxel::test::AddressNames(book), (std::vector<std::string>{"Ada (Fax)"}));
}

TEST_F(ImportTest, EveryRowOfALargerRowSetIsHandled) {
    FaxPerson("a", "Ada", "1");
    FaxPerson("b", "Bob", "2");
    FaxPerson("c", "Cy", "3");
    Root({"a", "b", "c"});
    // The provider hands out two rows although one is asked for: three entries come as a set of
    // two and a set of one, and a load that looked only at the first row of each would miss Bob.
    P().Pab().rowsPerQuery = 2;
    BookHandle book;
    Load(book, 0);
    EXPECT_EQ(book.get()->AddrCount, 3u);
    // The load itself goes on asking for one row at a time.
    for (int32_t count : P().account.queryRowCounts) EXPECT_EQ(count, 1);
}

TEST_F(ImportTest, ALoadReplacesWhatTheBookHeld) {
    FaxPerson("a", "Ada", "1");
    Root({"a"});
    BookHandle book;
    Load(book, 0);
    FaxPerson("b", "Bob", "2");
    // Ada still exists in the provider but is no longer listed, so finding her after the second
    // load would mean that the book was not emptied first.
    Root({"b"});
    Load(book, 0);
    EXPECT_EQ(ruxel::test::AddressNames(book), (std::vector<std::string>{"Bob (Fax)"}));
}

TEST_F(ImportTest, LongLabelsAreCutToFit) {
    // Longer than AltName and Name can hold, to reach both limits.
    const std::string label(250, 'L');
    FaxPerson("a", "Ada", "1");
    List("t", "Team", {"a"});
    Root({"t"});
    const char* labels[] = {label.c_str(), "Home", "Mail"};
    // Opened here and not through the Load helper, which has fixed labels.
    Connection connection({labels[0], labels[1], labels[2]});
    BookHandle book;
    ASSERT_EQ(ruxelLoadWAB(connection, book), RUXEL_OK);
    ASSERT_EQ(book.get()->AddrCount, 1u);
    // The stored label is cut to 199 bytes, much longer than what fits into a shown name.
    EXPECT_EQ(std::string(Stored(book, 0).AltName), label.substr(0, 199));
    // The shown name still fits Name.
    AddrData shown{};
    ASSERT_EQ(ruxelGetAddrData(book, 0, &shown), RUXEL_OK);
    // Two bytes before the label, 61 of the label and the closing parenthesis make 64, the whole
    // of Name, so nothing of "Ada" is left.
    EXPECT_EQ(std::string(shown.Name), " (" + label.substr(0, 61) + ")");
    // The group name: the label cut to 61 bytes leaves no room for the name.
    ASSERT_EQ(book.get()->GroupCount, 1u);
    EXPECT_EQ(std::string(Group(book, 0).Name), " (" + label.substr(0, 61) + ")");
}

// ---- Lists ---------------------------------------------------------------

TEST_F(ImportTest, AListBecomesAGroupPerViewWithMembers) {
    FaxPerson("a", "Ada", "1");
    FaxPerson("b", "Bob", "2");
    FaxPerson("c", "Cy", "3");
    List("t", "Team", {"a", "b", "c"});
    // The persons come before their list, so they already hold the numbers 0 to 2 when the list
    // looks for its members, and they are not stored again.
    Root({"a", "b", "c", "t"});
    BookHandle book;
    Load(book, 0);
    EXPECT_EQ(book.get()->AddrCount, 3u);
    // Team (Home) has no members and is not stored; no mail group under 0.
    ASSERT_EQ(GroupNames(book), (std::vector<std::string>{"Team (Fax)"}));
    EXPECT_EQ(Slots(Group(book, 0)), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(Group(book, 0).MemberCount, 3u);
}

TEST_F(ImportTest, MembersOutsideThePersonalTableAreStoredWithTheirList) {
    Person("a", "Ada",
           {Text(PR_BUSINESS_FAX_NUMBER, "1"), Text(PR_HOME_FAX_NUMBER, "11"),
            Text(PR_EMAIL_ADDRESS, "a@x")});
    FaxPerson("b", "Bob", "2");
    List("t", "Team", {"a", "b"});
    FaxPerson("z", "Zed", "9");
    // The list comes first and its members have no rows of their own, so they are stored while it
    // is read; Zed follows after them.
    Root({"t", "z"});
    BookHandle book;
    Load(book, RUXEL_FILTER_EMAIL);
    // Each member row is taken as business fax, home fax, then mail view.
    EXPECT_EQ(ruxel::test::AddressNames(book),
              (std::vector<std::string>{"Ada (Fax)", "Ada (Home)", "Ada (Mail)", "Bob (Fax)",
                                        "Zed (Fax)"}));
    ASSERT_EQ(GroupNames(book),
              (std::vector<std::string>{"Team (Fax)", "Team (Home)", "Team (Mail)"}));
    // Ada's views have the numbers 0, 1 and 2 and Bob's fax view has 3, so the fax group holds 0
    // and 3, while the home and mail groups hold only Ada.
    EXPECT_EQ(Slots(Group(book, 0)), (std::vector<uint32_t>{0, 3}));
    EXPECT_EQ(Slots(Group(book, 1)), (std::vector<uint32_t>{1}));
    EXPECT_EQ(Slots(Group(book, 2)), (std::vector<uint32_t>{2}));
}

TEST_F(ImportTest, AGroupNameIsCutToLeaveRoomForItsLabel) {
    FaxPerson("a", "Ada", "1");
    const std::string name(64, 'T');
    List("t", name, {"a"});
    Root({"t"});
    BookHandle book;
    Load(book, 0);
    ASSERT_EQ(book.get()->GroupCount, 1u);
    // " (Fax)" takes six of the 64 bytes, so 58 of the name remain; the label is kept whole and
    // the name gives way.
    EXPECT_EQ(std::string(Group(book, 0).Name), std::string(58, 'T') + " (Fax)");
}

TEST_F(ImportTest, AListOfSixtyKeepsItsCountAndFiftySlots) {
    std::vector<std::string> ids;
    // Names and numbers are all different, so that none of the sixty is taken for a repeat of
    // another.
    for (int i = 0; i < 60; ++i) {
        ids.push_back("p" + std::to_string(i));
        FaxPerson(ids.back(), "P" + std::to_string(i), std::to_string(1000 + i));
    }
    List("big", "Big", ids);
    Root({"big"});
    BookHandle book;
    Load(book, 0);
    // All sixty persons become addresses; only the slots of the group are limited.
    EXPECT_EQ(book.get()->AddrCount, 60u);
    ASSERT_EQ(book.get()->GroupCount, 1u);
    const GroupData& g = Group(book, 0);
    // The count tells the true size of the list, so code that walks Members must stop at 50 by
    // itself.
    EXPECT_EQ(g.MemberCount, 60u);
    for (uint32_t i = 0; i < 50; ++i) EXPECT_EQ(g.Members[i], i);
    // Selecting the group reaches its 50 stored members.
    SelectDialData pick{0, RUXEL_KIND_GROUP};
    book.get()->AddSelectDial(&pick);
    // The ten members without a slot cannot be reached through the group.
    EXPECT_EQ(ruxel::test::MemberCount(book), 50);
}

TEST_F(ImportTest, APersonInTwoListsIsStoredOnce) {
    FaxPerson("a", "Ada", "1");
    FaxPerson("b", "Bob", "2");
    List("l1", "One", {"a", "b"});
    List("l2", "Two", {"b"});
    Root({"l1", "l2"});
    BookHandle book;
    Load(book, 0);
    EXPECT_EQ(book.get()->AddrCount, 2u);
    ASSERT_EQ(GroupNames(book), (std::vector<std::string>{"One (Fax)", "Two (Fax)"}));
    // Bob is stored with the first list as number 1, and the second list refers to that same
    // number.
    EXPECT_EQ(Slots(Group(book, 0)), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(Slots(Group(book, 1)), (std::vector<uint32_t>{1}));
}

TEST_F(ImportTest, NestedListsAreFlattenedIntoTheOuterGroups) {
    FaxPerson("a", "Ada", "1");
    FaxPerson("b", "Bob", "2");
    FaxPerson("c", "Cy", "3");
    List("outer", "Outer", {"a", "inner"});
    List("inner", "Inner", {"b", "c"});
    // Both lists are in the root table, so the inner one is read twice: once as part of Outer and
    // once for its own group.
    Root({"outer", "inner"});
    BookHandle book;
    Load(book, 0);
    EXPECT_EQ(book.get()->AddrCount, 3u);
    // The inner list's group comes from its own row only.
    ASSERT_EQ(GroupNames(book), (std::vector<std::string>{"Outer (Fax)", "Inner (Fax)"}));
    // Outer holds a at 0 and then the inner list's b and c at 1 and 2, in the place where the
    // inner list stood.
    EXPECT_EQ(Slots(Group(book, 0)), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(Slots(Group(book, 1)), (std::vector<uint32_t>{1, 2}));
}

TEST_F(ImportTest, ListsThatContainThemselvesAreExpandedOncePerPath) {
    FaxPerson("a", "Ada", "1");
    FaxPerson("b", "Bob", "2");
    List("self", "Self", {"a", "self"});
    // L1 and L2 contain each other, so following members without remembering the lists already
    // open on the path would never end.
    List("l1", "L1", {"a", "l2"});
    List("l2", "L2", {"b", "l1"});
    Root({"self", "l1", "l2"});
    BookHandle book;
    Load(book, 0);
    EXPECT_EQ(book.get()->AddrCount, 2u);
    ASSERT_EQ(GroupNames(book), (std::vector<std::string>{"Self (Fax)", "L1 (Fax)", "L2 (Fax)"}));
    // The list met again inside itself adds nothing, and Ada stays the only member.
    EXPECT_EQ(Slots(Group(book, 0)), (std::vector<uint32_t>{0}));
    EXPECT_EQ(Slots(Group(book, 1)), (std::vector<uint32_t>{0, 1}));
    // L2 starts with Bob at 1 and then takes Ada at 0 from L1, where the way back to L2 is cut.
    // The order is that of the walk, not of the numbers.
    EXPECT_EQ(Slots(Group(book, 2)), (std::vector<uint32_t>{1, 0}));
}

TEST_F(ImportTest, EqualGroupsAreStoredOnce) {
    FaxPerson("a", "Ada", "1");
    List("t1", "Team", {"a"});
    List("t2", "Team", {"a"});
    Root({"t1", "t2"});
    BookHandle book;
    Load(book, 0);
    // The lists have different identifiers but the same name and members, so the second gives no
    // new group.
    EXPECT_EQ(GroupNames(book), (std::vector<std::string>{"Team (Fax)"}));
}

TEST_F(ImportTest, AListNameInWideTextIsConverted) {
    ruxel::platform::OverrideCodePage(ruxel::platform::CodePage::Utf8);
    FaxPerson("a", "Ada", "1");
    // Only the name in the table row is wide; the list is otherwise an ordinary one.
    List("t", "Team", {"a"}).rowNameWide = true;
    Root({"t"});
    BookHandle book;
    Load(book, 0);
    EXPECT_EQ(GroupNames(book), (std::vector<std::string>{"Team (Fax)"}));
}

// ---- The contents table --------------------------------------------------

TEST_F(ImportTest, TheTableIsAskedForAgainWithoutFlags) {
    FaxPerson("a", "Ada", "1");
    Root({"a"});
    P().Pab().extendedTableRefused = true;
    BookHandle book;
    Load(book, 0);
    EXPECT_EQ(book.get()->AddrCount, 1u);
    // The refusal leads to exactly one more request, with flags 0.
    EXPECT_EQ(P().account.rootTableFlags, (std::vector<uint32_t>{RUXEL_CONTENTS_EXTENDED, 0}));
    // One seek to the beginning with offset 0, made on the table that was finally given.
    EXPECT_EQ(P().account.seekArgs, (std::vector<int32_t>{RUXEL_SEEK_BEGINNING, 0}));
}

TEST_F(ImportTest, WithoutAContentsTableTheBookStaysEmpty) {
    // The two ways of failing are a call that reports an error and one that succeeds without
    // handing over a table; both must lead to the same result.
    for (bool withoutObject : {false, true}) {
        P().Reset();
        FaxPerson("a", "Ada", "1");
        Root({"a"});
        if (withoutObject) {
            P().Pab().tableWithoutObject = true;
        } else {
            P().Pab().tableFails = true;
        }
        BookHandle book;
        // Put in beforehand to show that the book is emptied even when there is nothing to load.
        AddrData own = ruxel::test::MakeAddress("own", "1");
        ASSERT_EQ(ruxelAddAddrData(book, &own), RUXEL_OK);
        // A missing table still counts as a successful load, since the helper expects RUXEL_OK
        // here.
        Load(book, 0);
        EXPECT_EQ(book.get()->AddrCount, 0u);
        EXPECT_EQ(book.get()->Origin, 1);
        // A table missing on the first request is asked for again without flags before the load
        // gives up.
        EXPECT_EQ(P().account.rootTableFlags, (std::vector<uint32_t>{RUXEL_CONTENTS_EXTENDED, 0}));
        // Checked inside the loop, because the reset at the start of the next round comes before
        // the check at the end of the test.
        EXPECT_TRUE(AllGivenBack());
    }
}

// ---- Merging members -----------------------------------------------------

TEST(MergeMembers, SearchesOnlyTheFirstSlotsAndCountsPastFifty) {
    // Count and slots are given separately, so a case can count more members than it has slots. At
    // most 50 slots may be passed, since they are written without a bound.
    auto group = [](uint32_t count, std::vector<uint32_t> slots) {
        GroupData g{};
        g.MemberCount = count;
        for (std::size_t i = 0; i < slots.size(); ++i) g.Members[i] = slots[i];
        return g;
    };
    std::vector<uint32_t> fifty;
    for (uint32_t i = 0; i < 50; ++i) fifty.push_back(i);
    const struct {
        const char* name;
        GroupData destination;
        GroupData source;
        uint32_t count;
        std::vector<uint32_t> slots;
    } cases[] = {
        {"into empty", group(0, {}), group(2, {4, 5}), 2, {4, 5}},
        {"repeat passed over", group(2, {4, 5}), group(2, {5, 6}), 3, {4, 5, 6}},
        {"repeat within the source kept", group(1, {4}), group(2, {6, 6}), 3, {4, 6, 6}},
        {"full destination only counts", group(50, fifty), group(2, {70, 71}), 52, fifty},
        {"repeat in a full destination", group(50, fifty), group(1, {3}), 50, fifty},
        {"source above fifty adds its surplus", group(0, {}), group(55, fifty), 55, fifty},
        {"count above fifty searches fifty slots", group(60, fifty), group(1, {49}), 60, fifty},
    };
    for (const auto& c : cases) {
        // MergeMembers changes its first argument, and the cases are constant, so each works on a
        // copy.
        GroupData d = c.destination;
        // Only slots filled before the merge are searched: 4 with 6, 6 gives 4, 6, 6. A full
        // destination of 50 with two new members counts 52 and keeps its slots, but a member
        // already in it is not counted again. A source of 55 brings 50 slots and adds its other 5
        // to the count alone.
        ruxel::ContactImport::MergeMembers(d, c.source);
        EXPECT_EQ(d.MemberCount, c.count) << c.name;
        // Slots stops at 50, so for counts of 52, 55 and 60 the comparison covers the whole array
        // and nothing beyond it.
        EXPECT_EQ(Slots(d), c.slots) << c.name;
    }
}

}  // namespace
