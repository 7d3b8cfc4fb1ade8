// A contact of the desktop's address book as the provider reads it: a
// person's attributes fill the fields by the vCard mapping, a contact list
// keeps its name and the members its attributes name.
#include "contact_reader.h"

#include <gtest/gtest.h>
#include <libebook-contacts/libebook-contacts.h>

#include <string>
#include <vector>

namespace {

using edsprov::ContactRecord;
using edsprov::ReadContact;
using namespace vcarddir;

// Parses the text with libebook and runs the reader on the result. The new contact belongs to this
// function and is released before the return, so the record must hold its own copies of the texts.
ContactRecord Read(const std::string& vcard) {
    EContact* contact = e_contact_new_from_vcard(vcard.c_str());
    ContactRecord record = ReadContact(contact);
    g_object_unref(contact);
    return record;
}

// Wraps the given attribute lines as a vCard 3.0 with CRLF line ends. Lines go in unchanged, so a
// case must write its own vCard escapes, with the backslash doubled for C++.
std::string Card(const std::vector<std::string>& lines) {
    std::string out = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    for (const std::string& line : lines) out += line + "\r\n";
    return out + "END:VCARD\r\n";
}

// Builds the contact through the libebook setters instead of vCard text, so the reader meets the
// attributes in the form the library itself gives them. Each text is different where two fields
// could be confused, such as the five telephone numbers, so a value in the wrong field shows up.
TEST(ContactReader, APersonStoredByTheDesktopEditorFillsEveryField) {
    // The attributes as the desktop's editor writes them (e_contact_set).
    EContact* c = e_contact_new();
    e_contact_set(c, E_CONTACT_UID, "pas-id-1");
    EContactName* name = e_contact_name_new();
    // The parts are allocated with g_strdup because e_contact_name_free releases them with the
    // structure. The contact keeps its own form of the name, so the structure can go right after
    // it is set.
    name->prefixes = g_strdup("Dr.");
    name->given = g_strdup("J\xC3\xB6rg");
    name->family = g_strdup("\xC3\x84rmel");
    e_contact_set(c, E_CONTACT_NAME, name);
    e_contact_name_free(name);
    // The full name leaves out the "Dr." held in the parts. The expected display name has no
    // prefix either, which shows that the full name is used before a name put together from parts.
    e_contact_set(c, E_CONTACT_FULL_NAME, "J\xC3\xB6rg \xC3\x84rmel");
    // The semicolon belongs to the company name. It also separates the parts of an ORG value, so
    // the reader must not split here and take the second half for the department.
    e_contact_set(c, E_CONTACT_ORG, "\xC3\x84rmel; S\xC3\xB6hne");
    e_contact_set(c, E_CONTACT_ORG_UNIT, "Einkauf");
    e_contact_set(c, E_CONTACT_TITLE, "Leiter");
    EContactAddress* work = e_contact_address_new();
    work->street = g_strdup("Speicherstadt 5");
    // The extension has no field of its own in the expected table; it follows the street after a
    // comma, as "Speicherstadt 5, Block C".
    work->ext = g_strdup("Block C");
    work->locality = g_strdup("Hamburg");
    work->region = g_strdup("HH");
    work->code = g_strdup("20457");
    work->country = g_strdup("Deutschland");
    e_contact_set(c, E_CONTACT_ADDRESS_WORK, work);
    e_contact_address_free(work);
    // Region and country are left unset, and the table below expects both home fields to be empty,
    // not filled from the work address.
    EContactAddress* home = e_contact_address_new();
    home->street = g_strdup("Elbchaussee 9");
    home->locality = g_strdup("Hamburg");
    home->code = g_strdup("22763");
    e_contact_set(c, E_CONTACT_ADDRESS_HOME, home);
    e_contact_address_free(home);
    e_contact_set(c, E_CONTACT_PHONE_BUSINESS, "+49 40 555 0100");
    e_contact_set(c, E_CONTACT_PHONE_HOME, "+49 40 555 0200");
    e_contact_set(c, E_CONTACT_PHONE_MOBILE, "+49 171 555 0300");
    e_contact_set(c, E_CONTACT_PHONE_BUSINESS_FAX, "+49 40 555 0101");
    e_contact_set(c, E_CONTACT_PHONE_HOME_FAX, "+49 40 555 0202");
    // The first address fills the single e-mail field as well; the list of addresses keeps both,
    // in this order.
    e_contact_set(c, E_CONTACT_EMAIL_1, "joerg@aermel.example");
    e_contact_set(c, E_CONTACT_EMAIL_2, "j.aermel@home.example");
    const ContactRecord r = ReadContact(c);
    // The record is checked only after the contact is gone, so it may not point into it.
    g_object_unref(c);

    EXPECT_FALSE(r.contact.isGroup);
    EXPECT_EQ(r.contact.uid, "pas-id-1");
    const std::vector<std::pair<Field, std::string>> expected = {
        {kDisplayName, "J\xC3\xB6rg \xC3\x84rmel"},
        {kNamePrefix, "Dr."},
        {kCompany, "\xC3\x84rmel; S\xC3\xB6hne"},
        {kDepartment, "Einkauf"},
        {kTitle, "Leiter"},
        {kBusinessStreet, "Speicherstadt 5, Block C"},
        {kBusinessCity, "Hamburg"},
        {kBusinessState, "HH"},
        {kBusinessPostalCode, "20457"},
        {kBusinessCountry, "Deutschland"},
        {kHomeStreet, "Elbchaussee 9"},
        {kHomeCity, "Hamburg"},
        {kHomeState, ""},
        {kHomePostalCode, "22763"},
        {kHomeCountry, ""},
        {kBusinessPhone, "+49 40 555 0100"},
        {kHomePhone, "+49 40 555 0200"},
        {kMobilePhone, "+49 171 555 0300"},
        {kBusinessFax, "+49 40 555 0101"},
        {kHomeFax, "+49 40 555 0202"},
        {kEmail, "joerg@aermel.example"},
    };
    // A failure does not stop the loop, so one run reports every field that differs, by its
    // number.
    for (const auto& [field, text] : expected) {
        EXPECT_EQ(r.contact.fields[field], text) << "field " << field;
    }
    EXPECT_EQ(r.contact.emails,
              (std::vector<std::string>{"joerg@aermel.example", "j.aermel@home.example"}));
}

// One vCard and the single field to look at; what is the text printed when the case fails.
struct FieldCase {
    const char* what;
    std::vector<std::string> lines;
    Field field;
    const char* expected;
};

class ContactReaderFields : public ::testing::TestWithParam<FieldCase> {};

// The card is built and read anew for each case, so the cases do not affect one another.
TEST_P(ContactReaderFields, TakesTheFieldFromTheAttributes) {
    const FieldCase& c = GetParam();
    EXPECT_EQ(Read(Card(c.lines)).contact.fields[c.field], c.expected) << c.what;
}

// Telephone types may come as a list, as repeated parameters or as a label tied to the number by
// the "item1" prefix. A preferred address is chosen even when it comes second. N holds family,
// given, additional, prefix and suffix in that order, so "Holm;Karin;;Dr.;" without FN gives "Dr.
// Karin Holm". The escaped line break in the street becomes a comma and a blank.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContactReaderFields,
    ::testing::Values(
        FieldCase{"a bare home type is a home phone",
                  {"FN:A", "TEL;TYPE=HOME:+44 20 7946 0200"},
                  kHomePhone,
                  "+44 20 7946 0200"},
        FieldCase{"a labelled work fax of an online account",
                  {"FN:A", "item1.TEL:+44 20 7946 0101", "item1.X-ABLabel:_$!<WorkFax>!$_"},
                  kBusinessFax,
                  "+44 20 7946 0101"},
        FieldCase{"an other fax serves as the business fax",
                  {"FN:A", "TEL;TYPE=OTHER,FAX:+1 212 555 0199"},
                  kBusinessFax,
                  "+1 212 555 0199"},
        FieldCase{"types given as repeated parameters",
                  {"FN:A", "TEL;TYPE=HOME;TYPE=FAX:+1 555 0102"},
                  kHomeFax,
                  "+1 555 0102"},
        FieldCase{"the preferred address wins",
                  {"FN:A", "EMAIL:first@example.org", "EMAIL;TYPE=PREF:pref@example.org"},
                  kEmail,
                  "pref@example.org"},
        FieldCase{"a fax gateway address is kept whole",
                  {"FN:A", "EMAIL:bo@faxgate.example(FAX#+46 31 700 10 01)"},
                  kEmail,
                  "bo@faxgate.example(FAX#+46 31 700 10 01)"},
        FieldCase{"escapes in a text value",
                  {"FN:Smith\\, John\\; Jr."},
                  kDisplayName,
                  "Smith, John; Jr."},
        FieldCase{"a line break in a street",
                  {"FN:A", "ADR;TYPE=WORK:;;Hafen 1\\nTor 3;Kiel;;;"},
                  kBusinessStreet,
                  "Hafen 1, Tor 3"},
        FieldCase{"the name from its parts without FN",
                  {"N:Holm;Karin;;Dr.;"},
                  kDisplayName,
                  "Dr. Karin Holm"},
        FieldCase{"a photo is passed over",
                  {"FN:A", "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQ==",
                   "TEL;TYPE=WORK,FAX:+1 555 0103"},
                  kBusinessFax,
                  "+1 555 0103"}));

// Four of the lines are EMAIL attributes and each gives a member. The line for the inner list
// gives none, and the address below it, whose parent is 1, stands among the others as a member of
// the outer list.
TEST(ContactReader, AContactListKeepsItsNameAndTheMembersItsAttributesName) {
    const ContactRecord r = Read(Card({
        "UID:list-1",
        "FN:Team",
        "X-EVOLUTION-LIST:TRUE",
        "X-EVOLUTION-LIST-SHOW-ADDRESSES:TRUE",
        "EMAIL;X-EVOLUTION-DEST-CONTACT-UID=pas-id-1;X-EVOLUTION-DEST-EMAIL-NUM=0;"
        "X-EVOLUTION-PARENT-UID=0:J\xC3\xB6rg <joerg@aermel.example>",
        "EMAIL;X-EVOLUTION-DEST-CONTACT-UID=pas-id-2;X-EVOLUTION-DEST-SOURCE-UID=book-2:"
        "Bo <bo@example.org>",
        "X-EVOLUTION-CONTACT-LIST-INFO;X-EVOLUTION-CONTACT-LIST-UID=1;"
        "X-EVOLUTION-PARENT-UID=0:Inner",
        "EMAIL;X-EVOLUTION-DEST-CONTACT-UID=pas-id-3;X-EVOLUTION-PARENT-UID=1:c@example.org",
        "EMAIL:Typed In <typed@example.org>",
    }));
    EXPECT_TRUE(r.contact.isGroup);
    EXPECT_EQ(r.contact.uid, "list-1");
    EXPECT_EQ(r.contact.fields[kDisplayName], "Team");
    // A list carries no destination of its own.
    EXPECT_EQ(r.contact.fields[kEmail], "");
    EXPECT_TRUE(r.contact.emails.empty());
    // Stops the test on a wrong count, since the loop below indexes the members by the expected
    // table.
    ASSERT_EQ(r.members.size(), 4u);
    // Contact, book and address for each member, in the order of the lines. The book is empty
    // unless the attribute names one, as only the second does. The address is taken out of the
    // angle brackets, and a typed address has no contact.
    const std::vector<std::vector<std::string>> expected = {
        {"pas-id-1", "", "joerg@aermel.example"},
        {"pas-id-2", "book-2", "bo@example.org"},
        {"pas-id-3", "", "c@example.org"},
        {"", "", "typed@example.org"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ((std::vector<std::string>{r.members[i].contactUid, r.members[i].sourceUid,
                                            r.members[i].email}),
                  expected[i])
            << "member " << i;
    }
}

// The card has neither FN nor N, so the name can only come from the file-as attribute.
TEST(ContactReader, AListWithoutAFullNameIsNamedByItsFileAs) {
    const ContactRecord r =
        Read(Card({"UID:l", "X-EVOLUTION-FILE-AS:Suppliers", "X-EVOLUTION-LIST:TRUE"}));
    EXPECT_TRUE(r.contact.isGroup);
    EXPECT_EQ(r.contact.fields[kDisplayName], "Suppliers");
}

}  // namespace
