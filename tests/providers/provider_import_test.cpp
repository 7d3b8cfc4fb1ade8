// The plug-in loaded by the library through the provider setting: a full
// import of directories in the styles real programs write, groups as
// distribution lists, and a directory that is partly unreadable.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "book/addr_book.h"
#include "providers/vcard_dir_harness.h"
#include "ruxelab.h"
#include "support/book_fixture.h"
#include "support/loaded_book.h"

namespace {

using ruxel::test::BookHandle;
using ruxel::test::MemberNames;
using ruxel::test::View;
using vcardtest::CrLf;
using vcardtest::ProviderSetup;
using vcardtest::TempDir;

// Loads the provider's contacts with the labels Fax, Home and Mail.
int32_t Load(AddrBook* book, uint32_t filter = RUXEL_FILTER_EMAIL) {
    // A second load into the same book replaces its contents, which the default directory test
    // relies on. Tests whose cards hold just a fax number pass 0 as the filter.
    return ruxel::test::LoadAll(book, filter);
}

// One expected view of a person: name and alt together pick it, so the same name may appear in
// several rows.
struct Expected {
    const char* name;
    const char* alt;
    // Honorific, company, department, title, street, city, state, postal
    // code, country, work phone, home phone, fax, mobile, e-mail.
    std::vector<std::string> fields;
};

// The order must match the one listed in Expected, as the two are compared position by position.
// Comparing whole vectors shows all fields of a view in one failure.
std::vector<std::string> FieldsOf(const AddrData& a) {
    return {a.Honorific, a.Company,   a.Department,  a.Title,   a.Street,
            a.City,      a.State,     a.PostalCode,  a.Country, a.WorkPhone,
            a.HomePhone, a.FaxNumber, a.MobilePhone, a.Email};
}

TEST(ProviderImport, CardsInTheStylesOfRealProgramsImportWithEveryField) {
    ProviderSetup setup({vcardtest::FixturePath("styles")});
    BookHandle book;
    ASSERT_EQ(Load(book), RUXEL_OK);
    // A Home row has the home address and home fax and leaves company, department and title empty;
    // phones, mobile and e-mail are the same in both rows. Maja's Fax row has the number ending in
    // 10 01 at Hamngatan 4, her Home row the one ending in 27 28 at Björkvägen 12.
    const Expected expected[] = {
        {"Maja Lindqvist",
         "Fax",
         {"Ms.", "Nordvik AB", "Logistics", "Dispatcher", "Hamngatan 4", "G\xC3\xB6teborg",
          "V\xC3\xA4stra G\xC3\xB6taland", "411 06", "Sweden", "+46 31 700 10 00",
          "+46 31 27 27 27", "+46 31 700 10 01", "+46 70 123 45 67",
          "maja.lindqvist@nordvik.example"}},
        {"Maja Lindqvist",
         "Home",
         {"Ms.", "", "", "", "Bj\xC3\xB6rkv\xC3\xA4gen 12", "M\xC3\xB6lndal", "", "431 30",
          "Sweden", "+46 31 700 10 00", "+46 31 27 27 27", "+46 31 27 27 28", "+46 70 123 45 67",
          "maja.lindqvist@nordvik.example"}},
        {"Tom\xC3\xA1s Ferreira",
         "Fax",
         {"", "Ferreira & Filhos", "Exporta\xC3\xA7\xC3\xA3o", "Director", "Rua Augusta 100",
          "Lisboa", "", "1100-053", "Portugal", "+351 21 000 0001", "+351 21 999 0000",
          "+351 21 000 0002", "+351 91 000 0003", "tomas@ferreira.example"}},
        {"Priya Raman",
         "Fax",
         {"", "Corp Example", "", "Engineer", "Tech Park, Block C", "Bengaluru", "KA", "560103",
          "India", "+91 80 4000 0000", "", "+91 80 4000 0009", "+91 98450 00000",
          "priya.raman@corp.example"}},
        {"Li Wei",
         "Home",
         {"", "", "", "", "8 Chaoyang Rd", "Beijing", "", "100020", "China", "", "+86 10 6500 0001",
          "+86 10 6500 0002", "", ""}},
        {"Dr. Chidi Okafor",
         "Fax",
         {"Dr.", "Lagos General", "Cardiology", "Consultant", "Broad Street 1", "Lagos", "Lagos",
          "100001", "Nigeria", "+234 1 555 0100", "", "+234 1 555 0102", "+234 802 555 0101",
          "chidi.okafor@lgh.example"}},
        {"Dr. Chidi Okafor",
         "Home",
         {"Dr.", "", "", "", "Admiralty Way 7", "Lekki", "Lagos", "106104", "Nigeria",
          "+234 1 555 0100", "", "+234 1 555 0103", "+234 802 555 0101",
          "chidi.okafor@lgh.example"}},
        {"J\xC3\xBCrgen M\xC3\xBCller",
         "Fax",
         {"", "M\xC3\xBCller GmbH", "Vertrieb", "Leiter",
          "Stra\xC3\x9F"
          "e des 17. Juni 1",
          "Berlin", "Berlin", "10623", "Deutschland", "+49 30 1234567", "+49 30 7777777",
          "+49 30 1234568", "+49 170 1234567", "juergen@mueller.example"}},
        {"J\xC3\xBCrgen M\xC3\xBCller",
         "Home",
         {"", "", "", "", "Am Wald 3", "Potsdam", "Brandenburg", "14467", "Deutschland",
          "+49 30 1234567", "+49 30 7777777", "+49 30 7654321", "+49 170 1234567",
          "juergen@mueller.example"}},
    };
    for (const Expected& e : expected) {
        // A missing view ends the test here, because the next line reads through the pointer.
        const AddrData* a = View(book, e.name, e.alt);
        ASSERT_NE(a, nullptr) << e.name << " (" << e.alt << ")";
        EXPECT_EQ(FieldsOf(*a), e.fields) << e.name << " (" << e.alt << ")";
    }
    // The views that must not exist: no home fax, no fax at all.
    EXPECT_EQ(View(book, "Tom\xC3\xA1s Ferreira", "Home"), nullptr);
    // Li Wei's one fax number is a home fax, so there is a Home view and no business view.
    EXPECT_EQ(View(book, "Li Wei", "Fax"), nullptr);
    EXPECT_NE(View(book, "Priya Raman", "Mail"), nullptr);
    // 6 persons: 6 mail views but Li Wei's, 5 business and 4 home faxes.
    EXPECT_EQ(book.get()->AddrCount, 5u + 5u + 4u);

    // Groups: the Apple form, and the 4.0 form holding it (nested) and a
    // member that names no card.
    EXPECT_EQ(MemberNames(book, "Cardiology Team (Fax)"),
              (std::vector<std::string>{"Dr. Chidi Okafor", "Tom\xC3\xA1s Ferreira"}));
    // A list is made per view and takes the members who have that view. Tomás has no home fax, so
    // Dr. Okafor is left alone in the Home list.
    EXPECT_EQ(MemberNames(book, "Cardiology Team (Home)"),
              (std::vector<std::string>{"Dr. Chidi Okafor"}));
    // The nested team is replaced by its members: Jürgen and Maja come from Suppliers itself, the
    // other two from Cardiology Team. The member that names no card adds nothing.
    EXPECT_EQ(MemberNames(book, "Suppliers (Fax)"),
              (std::vector<std::string>{"J\xC3\xBCrgen M\xC3\xBCller", "Maja Lindqvist",
                                        "Dr. Chidi Okafor", "Tom\xC3\xA1s Ferreira"}));
    // All four have an e-mail address, so the Mail list is as long as the Fax list.
    EXPECT_EQ(MemberNames(book, "Suppliers (Mail)").size(), 4u);
    EXPECT_EQ(book.get()->Origin, 1);
}

TEST(ProviderImport, WideTextReachesTheBookInTheSystemCodePage) {
    // The provider hands UTF-16; the library converts it to the code page.
    TempDir dir;
    // The name is written as UTF-8 bytes, three for each of its characters but the space, so a
    // conversion that loses or replaces one shows up in the comparison below.
    dir.Write("c/a.vcf",
              CrLf({"BEGIN:VCARD", "VERSION:4.0", "FN:\xE5\xB1\xB1\xE7\x94\xB0 \xE2\x82\xAC",
                    "TEL;TYPE=fax:03-1234", "UID:a", "END:VCARD"}));
    ProviderSetup setup({dir.path()});
    vcardtest::ScopedEnv env;
    // Even with the plain C locale the name has to come back with the same UTF-8 bytes that are in
    // the card.
    env.Set("LC_ALL", "C");
    BookHandle book;
    ASSERT_EQ(Load(book, 0), RUXEL_OK);
    ASSERT_EQ(book.get()->AddrCount, 1u);
    EXPECT_STREQ(book.get()->Addresses[0].Name, "\xE5\xB1\xB1\xE7\x94\xB0 \xE2\x82\xAC");
}

TEST(ProviderImport, BrokenFilesNeverStopTheImportOfTheRest) {
    TempDir dir;
    std::string many;
    // Five cards in a single file: a file is not limited to one contact.
    for (int i = 0; i < 5; ++i) {
        many += CrLf({"BEGIN:VCARD", "VERSION:3.0", "FN:Multi " + std::to_string(i),
                      "TEL;TYPE=FAX:10" + std::to_string(i), "END:VCARD"});
    }
    dir.Write("c/many.vcf", many);
    dir.Write("c/bad.vcf", "\x01\x02 not a card at all \xFF\xFE");
    // This card lacks both END:VCARD and a final line break, and it is still imported.
    dir.Write("c/cut.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cut\r\nTEL;TYPE=FAX:55");
    // 17 MiB without a line break or a card in it: it must add no entry and must not keep the
    // other files from being read.
    dir.Write("c/huge.vcf", std::string(17 * 1024 * 1024, 'x'));
    dir.Write("c/long.vcf", CrLf({"BEGIN:VCARD", "VERSION:3.0", "FN:" + std::string(5000, 'L'),
                                  "TEL;TYPE=FAX:" + std::string(3000, '9'), "END:VCARD"}));
    ProviderSetup setup({dir.path()});
    BookHandle book;
    ASSERT_EQ(Load(book, 0), RUXEL_OK);
    std::vector<std::string> names = ruxel::test::AddressNames(book);
    // Five cards from many.vcf, the cut one and the long one make 7; bad.vcf and huge.vcf add
    // none.
    EXPECT_EQ(names.size(), 7u);
    EXPECT_EQ(names[0], "Cut (Fax)");
    // A long value is cut by the library and flagged.
    const AddrData* longOne = View(book, std::string(64, 'L'), "Fax");
    ASSERT_NE(longOne, nullptr);
    // Tests just the lowest flag bit, so other bits may be set as well, for instance for the fax
    // number of 3000 digits.
    EXPECT_NE(longOne->TruncFlags & 0x0001u, 0u);
}

TEST(ProviderImport, AMissingConfiguredDirectoryFailsAndAnEmptyOneGivesAnEmptyBook) {
    TempDir empty;
    TempDir locked;
    // Mode 0 keeps an ordinary user out but not root, so the case for this directory expects a
    // different result when the test runs as root.
    ASSERT_EQ(chmod(locked.path().c_str(), 0), 0);
    // The third case joins a good directory and a missing one with a colon: the whole load fails,
    // and the good one is not imported by itself. A relative path is refused as an invalid
    // argument, not looked up from the current directory.
    struct Case {
        std::string dirs;
        int32_t status;
        int32_t lastError;  // 0: not looked at
    } cases[] = {
        {empty.path(), RUXEL_OK, 0},
        {"/nonexistent/contacts", RUXEL_E_WAB_OPEN, ENOENT},
        {empty.path() + ":/nonexistent/contacts", RUXEL_E_WAB_OPEN, ENOENT},
        {"relative/contacts", RUXEL_E_WAB_OPEN, EINVAL},
        {locked.path(), geteuid() == 0 ? RUXEL_OK : RUXEL_E_WAB_OPEN, geteuid() == 0 ? 0 : EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dirs);
        ProviderSetup setup({});
        // The text is set directly, so that lists and bad paths reach the provider exactly as
        // written in the table.
        setup.env().Set("RUXELAB_VCARD_DIRS", c.dirs);
        BookHandle book;
        ruxelGetLastError();
        EXPECT_EQ(Load(book), c.status);
        if (c.lastError != 0) {
            EXPECT_EQ(ruxelGetLastError(), c.lastError);
        }
        EXPECT_EQ(book.get()->AddrCount, 0u);
        // The availability check has to agree with the load in all the cases. It comes after the
        // last-error check, which must see the error left by the load.
        EXPECT_EQ(ruxelCanUseWAB(), c.status);
    }
    // Gives the rights back before TempDir cleans up. The loop uses EXPECT and no ASSERT, so this
    // line is also reached after a failed case.
    chmod(locked.path().c_str(), 0700);
}

TEST(ProviderImport, AMissingDefaultDirectoryGivesAnEmptyBook) {
    TempDir home;
    // A missing directory is an error when it was configured, but not when it is the default. The
    // variables below point into an empty home, so no settings and no contacts are found there.
    ProviderSetup setup({});
    setup.env().Unset("RUXELAB_VCARD_DIRS");
    setup.env().Set("HOME", home.path());
    setup.env().Set("XDG_CONFIG_HOME", home.path() + "/config");
    setup.env().Unset("XDG_DATA_HOME");
    BookHandle book;
    EXPECT_EQ(Load(book), RUXEL_OK);
    EXPECT_EQ(book.get()->AddrCount, 0u);
}

TEST(ProviderImport, ASettingsFileThatIsAFifoDoesNotHangTheLoad) {
    TempDir home;
    // The FIFO takes the place of the provider's settings file; a plain open for reading would
    // wait for a writer that does not come.
    vcardtest::MakeFifo(home, "config/ruxelab/vcard-dir.conf");
    ProviderSetup setup({});
    setup.env().Unset("RUXELAB_VCARD_DIRS");
    setup.env().Set("HOME", home.path());
    setup.env().Set("XDG_CONFIG_HOME", home.path() + "/config");
    setup.env().Set("XDG_DATA_HOME", home.path() + "/data");
    // The file is there but is no regular file: the load fails at once and
    // says why.
    const int result = vcardtest::InChildWithin(5, [] {
        BookHandle book;
        return Load(book) == RUXEL_E_WAB_OPEN && ruxelGetLastError() == ENODEV ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << "-1: the load still waited after 5 s";
}

TEST(ProviderImport, WithoutTheVariableTheDefaultDirectoryIsRead) {
    TempDir home;
    // Both possible default directories hold a card with a different name, so the imported name
    // tells which one was read.
    home.Write("data/contacts/default/x.vcf",
               CrLf({"BEGIN:VCARD", "VERSION:3.0", "FN:From XDG", "TEL;TYPE=FAX:1", "END:VCARD"}));
    home.Write(".local/share/contacts/default/y.vcf",
               CrLf({"BEGIN:VCARD", "VERSION:3.0", "FN:From home", "TEL;TYPE=FAX:2", "END:VCARD"}));
    ProviderSetup setup({});
    setup.env().Unset("RUXELAB_VCARD_DIRS");
    setup.env().Set("HOME", home.path());
    setup.env().Set("XDG_CONFIG_HOME", home.path() + "/config");
    setup.env().Set("XDG_DATA_HOME", home.path() + "/data");
    BookHandle book;
    // With XDG_DATA_HOME set, its contacts/default is read and the one under .local/share is left
    // out.
    ASSERT_EQ(Load(book, 0), RUXEL_OK);
    EXPECT_EQ(ruxel::test::AddressNames(book), (std::vector<std::string>{"From XDG (Fax)"}));
    // Without that variable the default falls back to .local/share below HOME. The directory is
    // worked out at each load, so the change takes effect within the same setup.
    setup.env().Unset("XDG_DATA_HOME");
    ASSERT_EQ(Load(book, 0), RUXEL_OK);
    EXPECT_EQ(ruxel::test::AddressNames(book), (std::vector<std::string>{"From home (Fax)"}));
}

}  // namespace
