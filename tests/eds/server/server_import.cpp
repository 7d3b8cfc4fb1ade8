// Runs inside eds_server_test.sh, against a real Evolution Data Server that
// seed_contacts has filled: the library imports the desktop's address books
// through the plug-in, and the book holds every contact and list the server
// holds, field by field.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "book/addr_book.h"
#include "eds_harness.h"
#include "server/stopped_process.h"
#include "support/book_fixture.h"

namespace {

using edstest::FactoryPid;
using edstest::GroupTitles;
using edstest::LoadAll;
using edstest::MemberNames;
using edstest::PluginSetting;
using edstest::SecondsSince;
using edstest::ShownNames;
using edstest::StoppedProcess;
using edstest::View;
using ruxel::test::BookHandle;

const char kJoerg[] = "J\xC3\xB6rg \xC3\x84rmel";

std::vector<std::string> FieldsOf(const AddrData& a) {
    return {a.Honorific, a.Company,   a.Department,  a.Title,   a.Street,
            a.City,      a.State,     a.PostalCode,  a.Country, a.WorkPhone,
            a.HomePhone, a.FaxNumber, a.MobilePhone, a.Email,   a.DeviceAddress};
}

TEST(ServerImport, EveryPersonOfTheSystemAndEnabledBooksWithEveryField) {
    PluginSetting setting;
    BookHandle book;
    ASSERT_EQ(LoadAll(book, RUXEL_FILTER_EMAIL | RUXEL_FILTER_DEVICE), RUXEL_OK);
    // The system address book by name, then "Ruxelab Extra"; the disabled
    // book is not read. Lists come where their names put them; each
    // person's views in the order business fax, home fax, mail.
    EXPECT_EQ(ShownNames(book), (std::vector<std::string>{
                                    "Bo Berg (Fax)",
                                    "Bo Berg (Mail)",
                                    "Carl Cole (Fax)",
                                    "Dana Dahl (Fax)",
                                    "Dana Dahl (Mail)",
                                    std::string(kJoerg) + " (Fax)",
                                    std::string(kJoerg) + " (Home)",
                                    std::string(kJoerg) + " (Mail)",
                                    "Erik Extra (Fax)",
                                }));

    const AddrData* fax = View(book, kJoerg, "Fax");
    const AddrData* home = View(book, kJoerg, "Home");
    const AddrData* mail = View(book, kJoerg, "Mail");
    ASSERT_TRUE(fax != nullptr && home != nullptr && mail != nullptr);
    EXPECT_EQ(FieldsOf(*fax), (std::vector<std::string>{
                                  "Dr.", "\xC3\x84rmel & S\xC3\xB6hne", "Einkauf", "Leiter",
                                  "Speicherstadt 5", "Hamburg", "Hamburg", "20457", "Deutschland",
                                  "+49 40 555 0100", "+49 40 555 0200", "+49 40 555 0101",
                                  "+49 171 555 0300", "joerg@aermel.example", ""}));
    EXPECT_EQ(FieldsOf(*home),
              (std::vector<std::string>{"Dr.", "", "", "", "Elbchaussee 9", "Hamburg", "", "22763",
                                        "Deutschland", "+49 40 555 0100", "+49 40 555 0200",
                                        "+49 40 555 0202", "+49 171 555 0300",
                                        "joerg@aermel.example", ""}));
    EXPECT_EQ(fax->SendMode, RUXEL_SEND_FAX);
    EXPECT_EQ(home->SendMode, RUXEL_SEND_HOME_FAX);
    EXPECT_EQ(mail->SendMode, RUXEL_SEND_EMAIL);

    // A gateway address of the user@host(FAX#n) form is a device address.
    const AddrData* bo = View(book, "Bo Berg", "Mail");
    ASSERT_NE(bo, nullptr);
    EXPECT_STREQ(bo->Email, "");
    EXPECT_STREQ(bo->DeviceAddress, "bo@faxgate.example(FAX#+46 31 700 10 01)");
    EXPECT_EQ(bo->SendMode, RUXEL_SEND_DEVICE);

    const AddrData* carl = View(book, "Carl Cole", "Fax");
    ASSERT_NE(carl, nullptr);
    EXPECT_STREQ(carl->FaxNumber, "+1 212 555 0199");
    const AddrData* dana = View(book, "Dana Dahl", "Fax");
    ASSERT_NE(dana, nullptr);
    EXPECT_STREQ(dana->FaxNumber, "+44 20 7946 0101");
    EXPECT_STREQ(dana->HomePhone, "+44 20 7946 0200");
    const AddrData* erik = View(book, "Erik Extra", "Fax");
    ASSERT_NE(erik, nullptr);
    EXPECT_STREQ(erik->FaxNumber, "+45 33 12 34 56");
}

TEST(ServerImport, ContactListsBecomeGroupsWithNestedListsFlattened) {
    PluginSetting setting;
    BookHandle book;
    ASSERT_EQ(LoadAll(book, RUXEL_FILTER_EMAIL), RUXEL_OK);
    EXPECT_EQ(
        GroupTitles(book),
        (std::vector<std::string>{"Everyone (Fax)", "Everyone (Mail)", "Partners (Fax)",
                                  "Partners (Mail)", "Team (Fax)", "Team (Home)", "Team (Mail)"}));
    // Team: its member whose contact is gone is passed over.
    EXPECT_EQ(MemberNames(book, "Team (Fax)"), (std::vector<std::string>{kJoerg, "Bo Berg"}));
    EXPECT_EQ(MemberNames(book, "Team (Home)"), (std::vector<std::string>{kJoerg}));
    EXPECT_EQ(MemberNames(book, "Team (Mail)"), (std::vector<std::string>{kJoerg}));
    // Everyone: Carl, the list Partners named by its contact (Dana), and Bo
    // from the sub-list kept inside the list.
    EXPECT_EQ(MemberNames(book, "Everyone (Fax)"),
              (std::vector<std::string>{"Carl Cole", "Dana Dahl", "Bo Berg"}));
    EXPECT_EQ(MemberNames(book, "Partners (Fax)"), (std::vector<std::string>{"Dana Dahl"}));
}

TEST(ServerImport, TwoLoadsOnFreshConnectionsGiveTheSameBook) {
    PluginSetting setting;
    BookHandle first;
    BookHandle second;
    ASSERT_EQ(LoadAll(first, RUXEL_FILTER_EMAIL), RUXEL_OK);
    ASSERT_EQ(LoadAll(second, RUXEL_FILTER_EMAIL), RUXEL_OK);
    EXPECT_EQ(ShownNames(first), ShownNames(second));
    EXPECT_EQ(GroupTitles(first), GroupTitles(second));
}

TEST(ServerImport, APickByStableIdentifiersIsHandedToTheNextDialog) {
    PluginSetting setting;
    const char* labels[] = {"Fax", "Home", "Mail"};
    AbSession* session = nullptr;
    ASSERT_EQ(ruxelInitWAB(&session, 3, labels), RUXEL_OK);
    BookHandle book;
    ASSERT_EQ(ruxelSetSendMode(book, RUXEL_FILTER_EMAIL), RUXEL_OK);
    CheckOptions options{};
    CheckSummary summary{};

    // Without an answer the dialog counts as cancelled.
    EXPECT_EQ(ruxelOpenWAB(session, book, nullptr, &options, &summary), 1);

    // An entry identifier is the book's UID and the contact's UID.
    setting.env().Set("RUXELAB_EDS_PICK",
                      std::string("1:eds:system-address-book/ruxelab-joerg|2:ruxelab-joerg|1:Team|"
                                  "1:eds:ruxelab-extra/ruxelab-erik"));
    ASSERT_EQ(ruxelOpenWAB(session, book, nullptr, &options, &summary), 0);
    // The chosen persons first, then the list's member not taken yet.
    const std::vector<std::string> picked = ShownNames(book);
    EXPECT_EQ(picked, (std::vector<std::string>{kJoerg, kJoerg, "Erik Extra", "Bo Berg"}));
    EXPECT_STREQ(book.get()->Addresses[1].FaxNumber, "+49 40 555 0202");
    EXPECT_EQ(GroupTitles(book), (std::vector<std::string>{"Team"}));

    // The next dialog opens with that pick; taking it again gives the same
    // book.
    setting.env().Set("RUXELAB_EDS_PICK", std::string("previous"));
    ASSERT_EQ(ruxelOpenWAB(session, book, nullptr, &options, &summary), 0);
    EXPECT_EQ(ShownNames(book), picked);
    EXPECT_EQ(GroupTitles(book), (std::vector<std::string>{"Team"}));
    EXPECT_EQ(ruxelExitWAB(session), RUXEL_OK);
}

// Run by eds_server_test.sh with the address-book factory's process id and
// a time limit of 2 s for each wait for the server. A stopped server is no
// empty address book: the load fails, on a new connection as the provider
// that cannot be opened, on an open one at its contents table, each within
// the time limit; once the server goes on, the contacts are back.
TEST(StoppedServer, ALoadFailsWithinTheTimeLimitInsteadOfGivingAnEmptyBook) {
    const pid_t factory = FactoryPid();
    ASSERT_GT(factory, 0) << "RUXELAB_TEST_EDS_FACTORY_PID names no process";
    constexpr double kLimit = 2;  // RUXELAB_EDS_TIMEOUT of the script
    constexpr double kSlack = 8;
    PluginSetting setting;
    AbSession* session = nullptr;
    ASSERT_EQ(ruxelInitWAB(&session, 0, nullptr), RUXEL_OK);
    BookHandle opened;
    ASSERT_EQ(ruxelLoadWAB(session, opened), RUXEL_OK);
    const std::vector<std::string> contacts = ShownNames(opened);
    ASSERT_FALSE(contacts.empty());
    {
        StoppedProcess stopped(factory);
        ASSERT_TRUE(stopped.stopped());
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ruxelLoadWAB(session, opened), RUXEL_E_WAB_SEEK);
        EXPECT_EQ(opened.get()->AddrCount, 0u);
        EXPECT_LT(SecondsSince(start), kLimit + kSlack);

        start = std::chrono::steady_clock::now();
        BookHandle fresh;
        EXPECT_EQ(ruxelLoadWAB(nullptr, fresh), RUXEL_E_WAB_OPEN);
        EXPECT_EQ(fresh.get()->AddrCount, 0u);
        EXPECT_EQ(ruxelCanUseWAB(), RUXEL_E_WAB_OPEN);
        // Each call opens the provider: the registry answers, the books do
        // not.
        EXPECT_LT(SecondsSince(start), 2 * (kLimit + kSlack));
    }
    BookHandle again;
    EXPECT_EQ(ruxelLoadWAB(nullptr, again), RUXEL_OK);
    EXPECT_EQ(ShownNames(again), contacts);
    EXPECT_EQ(ruxelLoadWAB(session, opened), RUXEL_OK);
    EXPECT_EQ(ShownNames(opened), contacts);
    EXPECT_EQ(ruxelExitWAB(session), RUXEL_OK);
}

}  // namespace
