// The contacts of a whole card file and the address records they give.
#include "contact_records.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "card_reader.h"
#include "contact_file.h"
#include "providers/vcard_dir_harness.h"

namespace {

using vcardtest::CrLf;

// Follows card text through two steps: ReadContacts turns a file's bytes into contacts and a list
// of the cards that gave none, then LoadViews, WholeContactRecord or MakeWorkingRecords turns one
// contact into address records. OneContact wraps property lines in a 3.0 card to supply the record
// tests. The three labels are passed to LoadViews and come back as the AltName of the fax, home
// and mail views, in that order.
const vcarddir::ViewLabels kLabels = {"Fax", "Home", "Mail"};

vcarddir::Contact OneContact(const std::vector<std::string>& body) {
    std::vector<std::string> lines = {"BEGIN:VCARD", "VERSION:3.0"};
    lines.insert(lines.end(), body.begin(), body.end());
    lines.push_back("END:VCARD");
    const vcarddir::FileContacts file = vcarddir::ReadContacts(CrLf(lines));
    EXPECT_EQ(file.contacts.size(), 1u);
    // The size check above does not stop the test, so an empty contact is returned rather than
    // indexing an empty vector.
    return file.contacts.empty() ? vcarddir::Contact{} : file.contacts[0];
}

// Passed to the record functions to decide which e-mail address counts as a device address.
bool HasFaxPart(std::string_view address) { return address.find("(FAX#") != std::string::npos; }

TEST(ContactFile, EveryCardOfAFileAndTheReasonForOneThatGivesNothing) {
    // A 4.0 card, an empty card, a 2.1 card without END:VCARD at the end.
    const std::string bytes =
        CrLf({"BEGIN:VCARD", "VERSION:4.0", "FN:Ada", "UID:a-1", "END:VCARD", "BEGIN:VCARD",
              "END:VCARD", "BEGIN:VCARD", "VERSION:2.1", "N:Lovelace;Bea", "TEL;WORK;FAX:+44 1"});
    const vcarddir::FileContacts file = vcarddir::ReadContacts(bytes);
    ASSERT_EQ(file.contacts.size(), 2u);
    EXPECT_EQ(file.contacts[0].fields[vcarddir::kDisplayName], "Ada");
    EXPECT_EQ(file.contacts[0].uid, "a-1");
    // This card has no FN, so the display name is put together from N, given name first.
    EXPECT_EQ(file.contacts[1].fields[vcarddir::kDisplayName], "Bea Lovelace");
    EXPECT_EQ(file.contacts[1].fields[vcarddir::kBusinessFax], "+44 1");
    ASSERT_EQ(file.unreadable.size(), 1u);
    // Positions count every card of the file from 0, so the empty second card is 1, while contacts
    // closes the gap and holds the third card at index 1.
    EXPECT_EQ(file.unreadable[0].position, 1u);
    EXPECT_FALSE(file.unreadable[0].reason.empty());
}

TEST(ContactFile, CardsPastTheCapOfAFileAreNotRead) {
    std::string bytes;
    // Goes three cards past the cap, to show below that the surplus is reported once and not per
    // card.
    for (std::size_t i = 0; i < vcarddir::kMaxCardsPerFile + 3; ++i) {
        bytes += "BEGIN:VCARD\r\nFN:n" + std::to_string(i) + "\r\nEND:VCARD\r\n";
    }
    const vcarddir::FileContacts file = vcarddir::ReadContacts(bytes);
    ASSERT_EQ(file.contacts.size(), vcarddir::kMaxCardsPerFile);
    // The names are numbered from 0, so this last one proves that the first cards were kept and
    // the later ones dropped.
    EXPECT_EQ(file.contacts.back().fields[vcarddir::kDisplayName],
              "n" + std::to_string(vcarddir::kMaxCardsPerFile - 1));
    ASSERT_EQ(file.unreadable.size(), 1u);
    EXPECT_EQ(file.unreadable[0].position, vcarddir::kMaxCardsPerFile);
}

TEST(ContactRecords, BusinessHomeAndMailViewsCarryTheirOwnFields) {
    const vcarddir::Contact c =
        OneContact({"FN:Ada Example", "ORG:Example Ltd", "ADR;TYPE=WORK:;;1 Work Rd;Worktown;;;",
                    "ADR;TYPE=HOME:;;2 Home Ln;Hometown;;;", "TEL;TYPE=WORK,FAX:400",
                    "TEL;TYPE=HOME,FAX:500", "TEL;TYPE=CELL:300", "EMAIL:ada@example.com"});
    // The fax and home views come with this filter as well; the e-mail bit adds the third view.
    const std::vector<AddrData> views = vcarddir::LoadViews(c, RUXEL_FILTER_EMAIL, kLabels);
    ASSERT_EQ(views.size(), 3u);
    // The home view takes its own fax and city and has no company, while the mail view repeats the
    // business fields. Name, mobile phone and e-mail address are the same in all three.
    const struct {
        uint16_t mode;
        const char* alt;
        const char* fax;
        const char* city;
        const char* company;
    } expected[] = {{RUXEL_SEND_FAX, "Fax", "400", "Worktown", "Example Ltd"},
                    {RUXEL_SEND_HOME_FAX, "Home", "500", "Hometown", ""},
                    {RUXEL_SEND_EMAIL, "Mail", "400", "Worktown", "Example Ltd"}};
    for (std::size_t i = 0; i < views.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(views[i].SendMode, expected[i].mode);
        EXPECT_STREQ(views[i].AltName, expected[i].alt);
        EXPECT_EQ(views[i].DisplayFlags, uint32_t{RUXEL_DISPLAY_ALT_NAME});
        EXPECT_STREQ(views[i].FaxNumber, expected[i].fax);
        EXPECT_STREQ(views[i].City, expected[i].city);
        EXPECT_STREQ(views[i].Company, expected[i].company);
        EXPECT_STREQ(views[i].Name, "Ada Example");
        EXPECT_STREQ(views[i].MobilePhone, "300");
        EXPECT_STREQ(views[i].Email, "ada@example.com");
    }
    // Without the e-mail filter bit there is no mail view.
    EXPECT_EQ(vcarddir::LoadViews(c, RUXEL_FILTER_FAX, kLabels).size(), 2u);
}

TEST(ContactRecords, ACardWithoutFaxLandsWithItsMailAndPhones) {
    const vcarddir::Contact c =
        OneContact({"FN:No Fax", "TEL;TYPE=WORK:100", "TEL;TYPE=HOME:200", "EMAIL:nf@example.com"});
    // Neither fax number nor e-mail filter bit is there, so no view results, although the contact
    // has an e-mail address.
    EXPECT_TRUE(vcarddir::LoadViews(c, RUXEL_FILTER_FAX, kLabels).empty());
    const AddrData whole = vcarddir::WholeContactRecord(c);
    EXPECT_STREQ(whole.Name, "No Fax");
    EXPECT_STREQ(whole.WorkPhone, "100");
    EXPECT_STREQ(whole.HomePhone, "200");
    EXPECT_STREQ(whole.Email, "nf@example.com");
    EXPECT_STREQ(whole.FaxNumber, "");
    // With no fax number to send to, the whole record falls back to e-mail.
    EXPECT_EQ(whole.SendMode, RUXEL_SEND_EMAIL);

    // Only a home fax: the whole record sends to it.
    const AddrData home = vcarddir::WholeContactRecord(OneContact({"FN:H", "TEL;TYPE=HOME,FAX:9"}));
    EXPECT_STREQ(home.FaxNumber, "9");
    // The home number has moved into the general fax field, so the mode is the plain fax one and
    // not RUXEL_SEND_HOME_FAX.
    EXPECT_EQ(home.SendMode, RUXEL_SEND_FAX);
}

TEST(ContactRecords, DeviceAddressAndCutsOnCharacterBoundaries) {
    // 31 "é" (2 bytes each), "x", then more "é": the 64th byte would split
    // an "é", so 63 bytes are kept.
    std::string name;
    for (int i = 0; i < 31; ++i) name += "\xC3\xA9";
    // Brings the name to 62 + 1 + 4 = 67 bytes, with the next "é" filling bytes 64 and 65.
    name += "x\xC3\xA9\xC3\xA9";
    const vcarddir::Contact c = OneContact({"FN:" + name, "EMAIL:u@h.example(FAX#123)"});
    const vcarddir::WorkingRecords r = vcarddir::MakeWorkingRecords(c, HasFaxPart);
    EXPECT_EQ(std::string(r.business.Name), name.substr(0, 63));
    // The cut has to be flagged in both working records, since both carry the name.
    EXPECT_NE(r.business.TruncFlags & RUXEL_TRUNC_NAME, 0u);
    EXPECT_NE(r.home.TruncFlags & RUXEL_TRUNC_NAME, 0u);
    EXPECT_STREQ(r.business.DeviceAddress, "u@h.example(FAX#123)");
    // The address has moved to DeviceAddress and must not show up as ordinary e-mail too.
    EXPECT_STREQ(r.business.Email, "");
    const std::vector<AddrData> views =
        vcarddir::LoadViews(c, RUXEL_FILTER_DEVICE, kLabels, HasFaxPart);
    // The contact has no fax number, so the device view is the only one.
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].SendMode, RUXEL_SEND_DEVICE);
}

}  // namespace
