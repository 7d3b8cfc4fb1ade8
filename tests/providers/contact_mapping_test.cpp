// Which vCard property feeds which field of a person.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card_reader.h"
#include "contact.h"
#include "providers/vcard_dir_harness.h"

namespace {

using vcarddir::Contact;
using vcardtest::CrLf;

// Puts the lines into a whole card and sends it through ReadCards before MapCard, so these tests
// cover the reader and the mapping together. Escapes and parameters in the body are thus read by
// the rules of the given version, 3.0 unless stated.
Contact Map(const std::vector<std::string>& body, const char* version = "3.0") {
    std::vector<std::string> lines = {"BEGIN:VCARD", std::string("VERSION:") + version};
    lines.insert(lines.end(), body.begin(), body.end());
    lines.push_back("END:VCARD");
    const auto cards = vcarddir::ReadCards(CrLf(lines));
    EXPECT_EQ(cards.size(), 1u);
    return cards.empty() ? Contact{} : vcarddir::MapCard(cards[0]);
}

// The seven parts of ADR are post office box, extension, street, city, region, postal code and
// country. The street field joins the first three with the street in front: "PO 7;Floor 3;1 Work
// Rd" becomes "1 Work Rd, Floor 3, PO 7". The first part of ORG is the company and the rest
// together are the department.
TEST(ContactMapping, EveryFieldFromItsProperty) {
    const Contact c = Map(
        {"FN:Dr. Ada Example", "N:Example;Ada;;Dr.;", "ORG:Example Ltd;Research;Lab 2",
         "TITLE:Chief", "ADR;TYPE=WORK:PO 7;Floor 3;1 Work Rd;Worktown;WS;11111;Workland",
         "ADR;TYPE=HOME:;;2 Home Ln\\nFlat 5;Hometown;HS;22222;Homeland", "TEL;TYPE=WORK,VOICE:100",
         "TEL;TYPE=HOME,VOICE:200", "TEL;TYPE=CELL:300", "TEL;TYPE=WORK,FAX:400",
         "TEL;TYPE=HOME,FAX:500", "EMAIL;TYPE=INTERNET:ada@example.com"});
    const std::pair<std::size_t, const char*> expected[] = {
        {vcarddir::kDisplayName, "Dr. Ada Example"},
        {vcarddir::kNamePrefix, "Dr."},
        {vcarddir::kCompany, "Example Ltd"},
        {vcarddir::kDepartment, "Research, Lab 2"},
        {vcarddir::kTitle, "Chief"},
        {vcarddir::kBusinessStreet, "1 Work Rd, Floor 3, PO 7"},
        {vcarddir::kBusinessCity, "Worktown"},
        {vcarddir::kBusinessState, "WS"},
        {vcarddir::kBusinessPostalCode, "11111"},
        {vcarddir::kBusinessCountry, "Workland"},
        {vcarddir::kHomeStreet, "2 Home Ln, Flat 5"},
        {vcarddir::kHomeCity, "Hometown"},
        {vcarddir::kHomeState, "HS"},
        {vcarddir::kHomePostalCode, "22222"},
        {vcarddir::kHomeCountry, "Homeland"},
        {vcarddir::kBusinessPhone, "100"},
        {vcarddir::kHomePhone, "200"},
        {vcarddir::kMobilePhone, "300"},
        {vcarddir::kBusinessFax, "400"},
        {vcarddir::kHomeFax, "500"},
        {vcarddir::kEmail, "ada@example.com"},
    };
    // The loop goes on after a mismatch, and the field's index in the message tells which one was
    // wrong.
    for (const auto& [field, text] : expected) EXPECT_EQ(c.fields[field], text) << field;
    EXPECT_FALSE(c.isGroup);
}

// A number first has to fit the slot by its types, then the better preference wins, then the
// earlier line. An exact type beats a guess: an untyped number fills the business phone only when
// no work number is there, and a fax never counts as a voice number.
TEST(ContactMapping, PhonesGoToTheirSlotsByTypeThenPreference) {
    // Each row maps a card made of just these lines and looks at one slot; an expected "" means
    // that the slot must stay empty. The rows all run under a 3.0 header, so bare words and PREF=n
    // have to work whatever the version.
    const struct {
        const char* what;
        std::vector<std::string> tels;
        std::size_t field;
        const char* expected;
    } cases[] = {
        {"a fax without home or work is the business fax",
         {"TEL;TYPE=FAX:1"},
         vcarddir::kBusinessFax,
         "1"},
        {"a typed work fax beats an untyped fax",
         {"TEL;FAX:1", "TEL;WORK;FAX:2"},
         vcarddir::kBusinessFax,
         "2"},
        {"a home fax is never the business fax",
         {"TEL;TYPE=HOME,FAX:1"},
         vcarddir::kBusinessFax,
         ""},
        {"PREF picks among equals (2.1 bare word)",
         {"TEL;WORK;FAX:1", "TEL;WORK;FAX;PREF:2"},
         vcarddir::kBusinessFax,
         "2"},
        {"PREF=n picks the lowest (4.0)",
         {"TEL;TYPE=fax;PREF=5:1", "TEL;TYPE=fax;PREF=2:2"},
         vcarddir::kBusinessFax,
         "2"},
        {"type=pref (3.0)",
         {"TEL;TYPE=HOME,FAX:1", "TEL;TYPE=HOME,FAX,pref:2"},
         vcarddir::kHomeFax,
         "2"},
        {"first among equals",
         {"TEL;TYPE=WORK:1", "TEL;TYPE=WORK:2"},
         vcarddir::kBusinessPhone,
         "1"},
        {"an untyped number is the business phone", {"TEL:123"}, vcarddir::kBusinessPhone, "123"},
        {"a typed work number beats an untyped one",
         {"TEL:1", "TEL;TYPE=WORK:2"},
         vcarddir::kBusinessPhone,
         "2"},
        {"a fax is no voice number", {"TEL;TYPE=WORK,FAX:1"}, vcarddir::kBusinessPhone, ""},
        {"a pager is nothing", {"TEL;TYPE=PAGER:1"}, vcarddir::kBusinessPhone, ""},
        {"mobile and iPhone are cell", {"TEL;TYPE=IPHONE:7"}, vcarddir::kMobilePhone, "7"},
        {"a 4.0 tel: URI",
         {"TEL;VALUE=uri;TYPE=\"work,fax\":tel:+1-555-0100"},
         vcarddir::kBusinessFax,
         "+1-555-0100"},
        {"an X-ABLabel of the group gives the type",
         {"item1.TEL:9", "item1.X-ABLabel:_$!<HomeFAX>!$_"},
         vcarddir::kHomeFax,
         "9"},
        {"a custom label naming a fax",
         {"item2.TEL:8", "item2.X-ABLabel:Work fax"},
         vcarddir::kBusinessFax,
         "8"},
        {"a label of another group does not count",
         {"item1.TEL:9", "item2.X-ABLabel:_$!<HomeFAX>!$_"},
         vcarddir::kHomeFax,
         ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Map(c.tels).fields[c.field], c.expected) << c.what;
    }
}

TEST(ContactMapping, AddressesByTypeAnUntypedOneIsTheBusinessAddress) {
    EXPECT_EQ(Map({"ADR:;;1 Plain St;Town;;;"}).fields[vcarddir::kBusinessStreet], "1 Plain St");
    // The untyped address comes first in the card but yields to the one typed as work, and of the
    // two home addresses the one with pref wins.
    const Contact both =
        Map({"ADR:;;1 Plain St;A;;;", "ADR;TYPE=work:;;2 Work St;B;;;",
             "ADR;TYPE=home;TYPE=pref:;;3 Home St;C;;;", "ADR;TYPE=home:;;4 Other;D;;;"});
    EXPECT_EQ(both.fields[vcarddir::kBusinessStreet], "2 Work St");
    EXPECT_EQ(both.fields[vcarddir::kHomeStreet], "3 Home St");
    // The city has to come from the same ADR as the street; "D" here would mean that fields of two
    // addresses were mixed.
    EXPECT_EQ(both.fields[vcarddir::kHomeCity], "C");
    // A short ADR fills what it has.
    const Contact shortAdr = Map({"ADR;HOME:;;5 Short"}, "2.1");
    // This ADR ends after the street, its third part. The parts that are not there count as empty.
    EXPECT_EQ(shortAdr.fields[vcarddir::kHomeStreet], "5 Short");
    EXPECT_EQ(shortAdr.fields[vcarddir::kHomeCountry], "");
}

// The order tried is FN, N, the company, the e-mail address and last a number. N is stored family
// name first, so "Doe;John;Q;Mr.;Jr." is put together as prefix, given, middle, family, suffix.
// Its empty parts leave no double blanks.
TEST(ContactMapping, TheNameFallsBackToNThenCompanyThenAddresses) {
    EXPECT_EQ(Map({"N:Doe;John;Q;Mr.;Jr."}).fields[vcarddir::kDisplayName], "Mr. John Q Doe Jr.");
    // An FN that is present but empty counts as missing, so N is used.
    EXPECT_EQ(Map({"FN:", "N:Doe;Jane;;;"}).fields[vcarddir::kDisplayName], "Jane Doe");
    EXPECT_EQ(Map({"ORG:Acme"}).fields[vcarddir::kDisplayName], "Acme");
    EXPECT_EQ(Map({"EMAIL:x@y.example"}).fields[vcarddir::kDisplayName], "x@y.example");
    EXPECT_EQ(Map({"TEL;FAX:555"}).fields[vcarddir::kDisplayName], "555");
    // ROLE fills the title only when there is no TITLE, as the next line shows.
    EXPECT_EQ(Map({"ROLE:Manager"}).fields[vcarddir::kTitle], "Manager");
    EXPECT_EQ(Map({"TITLE:Boss", "ROLE:Manager"}).fields[vcarddir::kTitle], "Boss");
}

TEST(ContactMapping, TheMostPreferredEmailAndADeviceAddress) {
    // The first address has no preference, held as 0, and the second has 1. Picking simply the
    // lowest number would choose the wrong one, so 0 has to rank behind any stated preference.
    EXPECT_EQ(Map({"EMAIL:a@x.example", "EMAIL;TYPE=pref:b@x.example"}).fields[vcarddir::kEmail],
              "b@x.example");
    EXPECT_EQ(Map({"EMAIL;PREF=3:a@x.example", "EMAIL;PREF=1:b@x.example"}, "4.0")
                  .fields[vcarddir::kEmail],
              "b@x.example");
    // An address with a fax part is handed as it is: the library files it
    // as the device address.
    EXPECT_EQ(Map({"EMAIL:fax@gw.example(FAX#0123)"}).fields[vcarddir::kEmail],
              "fax@gw.example(FAX#0123)");
    EXPECT_EQ(Map({"EMAIL:mailto:m@x.example"}).fields[vcarddir::kEmail], "m@x.example");
    const Contact c = Map({"EMAIL:a@x.example", "EMAIL:b@x.example"});
    // The list keeps all addresses in the order of the card, while the field holds just the chosen
    // one.
    EXPECT_EQ(c.emails, (std::vector<std::string>{"a@x.example", "b@x.example"}));
}

// "\\n" reaches the reader as a backslash and an n and becomes a line end there, so the mapping
// has to deal with it. In a name or company it turns into a blank, in a street into ", ", and one
// at the very end leaves nothing behind. The control character is dropped.
TEST(ContactMapping, FieldsHoldNoLineEndsOrControlCharacters) {
    const Contact c = Map(
        {"FN:Two\\nLines\x01", "ORG:A\\nB;C", "ADR;TYPE=work:;;L1\\nL2\\n;T;;;", "NOTE:ignored"});
    EXPECT_EQ(c.fields[vcarddir::kDisplayName], "Two Lines");
    EXPECT_EQ(c.fields[vcarddir::kCompany], "A B");
    EXPECT_EQ(c.fields[vcarddir::kBusinessStreet], "L1, L2");
}

TEST(ContactMapping, GroupsInBothForms) {
    const Contact v4 =
        Map({"KIND:group", "FN:Team", "MEMBER:urn:uuid:A", "MEMBER:urn:uuid:b"}, "4.0");
    EXPECT_TRUE(v4.isGroup);
    // Members are kept as the card writes them, prefix and capitals included; MemberKey brings
    // them into the form used for comparing.
    EXPECT_EQ(v4.members, (std::vector<std::string>{"urn:uuid:A", "urn:uuid:b"}));
    const Contact apple =
        Map({"X-ADDRESSBOOKSERVER-KIND:group", "FN:Team", "X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:c"});
    EXPECT_TRUE(apple.isGroup);
    EXPECT_EQ(apple.members, (std::vector<std::string>{"urn:uuid:c"}));
    // MEMBER lines alone make no group; the kind decides.
    EXPECT_FALSE(Map({"KIND:individual", "MEMBER:urn:uuid:x"}, "4.0").isGroup);
    // Drops the blanks around the value and the urn:uuid: prefix in either case, then lowers the
    // rest, so a UID and a member reference to it give the same key.
    EXPECT_EQ(vcarddir::MemberKey(" urn:UUID:AbC "), "abc");
    EXPECT_EQ(vcarddir::MemberKey("plain-UID"), "plain-uid");
}

}  // namespace
