// Interoperation with a real peer: Debian's khard creates and edits contacts
// in a temporary address book, and the library imports them through the
// plug-in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "book/addr_book.h"
#include "providers/vcard_dir_harness.h"
#include "ruxelab.h"
#include "support/book_fixture.h"
#include "support/loaded_book.h"

namespace {

using ruxel::test::BookHandle;
using ruxel::test::View;
using vcardtest::ProviderSetup;
using vcardtest::TempDir;

// Tries two fixed paths and returns the first one this process may execute; PATH is not searched.
// An empty string means neither was found, and SetUp turns that into a failure.
std::string Khard() {
    for (const char* path : {"/usr/bin/khard", "/usr/local/bin/khard"}) {
        if (access(path, X_OK) == 0) return path;
    }
    return {};
}

// Work and home differ in both fax number and address, so the checks can tell which one a view
// took. The two lines under Organisation come back as Company (Holm Logistik) and Department
// (Einkauf).
const char kTemplate[] = R"(Formatted name : Karin Holm
Prefix     : Dr.
First name : Karin
Last name  : Holm
Organisation :
    -
        - Holm Logistik
        - Einkauf
Title : Leiterin
Phone :
    work, fax : +49 40 555 0101
    home, fax : +49 40 555 0202
    work, voice : +49 40 555 0100
    cell : +49 171 555 0303
Email :
    work : karin.holm@holm.example
Address :
    work :
        Street   : Speicherstadt 5
        Code     : 20457
        City     : Hamburg
        Region   : Hamburg
        Country  : Deutschland
    home :
        Street   : Elbchaussee 9
        Code     : 22763
        City     : Hamburg
        Country  : Deutschland
)";

// Keeps the address books, khard's configuration and the home directory inside one temporary
// directory per test. dir_ is declared before env_, so it is destroyed after it.
class KhardInterop : public ::testing::Test {
 protected:
    void SetUp() override {
        khard_ = Khard();
        // A fatal failure in SetUp keeps the test body from running, so a machine without khard
        // reports a failure here, not a skipped test.
        ASSERT_FALSE(khard_.empty())
            << "khard is not installed (scripts/install-deps.sh installs it)";
        books_ = dir_.path() + "/books";
        // With /bin/false as both editors, an attempt to open one ends at once with an error and
        // cannot leave the test waiting.
        config_ = dir_.Write("khard.conf", "[addressbooks]\n[[work]]\npath = " + books_ +
                                               "/work\n[general]\neditor = /bin/false\n"
                                               "merge_editor = /bin/false\n[vcard]\n"
                                               "preferred_version = 3.0\n");
        // The placeholder makes the directory books/work exist before khard is first run. It is
        // empty, so it adds nothing when the cards are read back as one text.
        dir_.Write("books/work/.keep", "");
        // HOME points at the temporary directory, so a configured path such as ~/books/home means
        // the same directory as books_ + "/home".
        env_.Set("HOME", dir_.path());
        env_.Set("XDG_CONFIG_HOME", dir_.path() + "/config");
        env_.Set("XDG_CACHE_HOME", dir_.path() + "/cache");
    }
    // Runs khard with the answers on its standard input.
    void Run(const std::string& args, const std::string& answers) {
        // The answers come from a file, so khard meets the end of its input after the last one and
        // cannot wait for a person to type.
        const std::string answerFile = dir_.Write("answers", answers);
        // config_ is read at the time of the call, so a test that reassigns it changes the file
        // khard uses from the next Run on. The shell splits this string, so the paths and
        // arguments must hold no spaces.
        const std::string command = khard_ + " -c " + config_ + " " + args + " <" + answerFile +
                                    " >" + dir_.path() + "/out 2>&1";
        // A non-zero exit status fails the test and prints khard's own output. The assertion
        // returns from Run alone; the calling test goes on to its next line.
        ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n"
                                                   << vcardtest::ReadFile(dir_.path() + "/out");
    }

    TempDir dir_;
    vcardtest::ScopedEnv env_;
    std::string khard_, books_, config_;
};

TEST_F(KhardInterop, ContactsKhardCreatesAndEditsImportWithTheirFields) {
    const std::string templ = dir_.Write("karin.yaml", kTemplate);
    // The template holds all the fields, so no answers are passed.
    Run("new -a work -i " + templ, "");
    // add-email: a second address for Karin, and a new contact for Ole.
    dir_.Write("karin.mail", "From: Karin Holm <karin@holm-privat.example>\nSubject: x\n\nhi\n");
    // The answers are consumed in order, one line per prompt, so a prompt added or dropped by
    // khard would shift the ones after it.
    Run("add-email -a work -i " + dir_.path() + "/karin.mail", "y\ny\nhome\ny\ny\ny\n");
    dir_.Write("ole.mail", "From: Ole Berg <ole.berg@berg.example>\nSubject: x\n\nhi\n");
    // The answer Berg Shipping comes back below as Ole's Company. The empty lines just press Enter
    // at their prompts.
    Run("add-email -a work -i " + dir_.path() + "/ole.mail",
        "y\nc\n\n\nBerg Shipping\ny\n\ny\ny\n");

    // Both the directory of collections and khard's own address book
    // directory work as the provider's directory.
    for (const std::string& root : {books_, books_ + "/work"}) {
        // Built anew for both roots, together with the book, so the second pass cannot succeed on
        // entries left by the first.
        ProviderSetup setup({root});
        BookHandle book;
        ASSERT_EQ(ruxelSetSendMode(book, RUXEL_FILTER_EMAIL), RUXEL_OK);
        const char* labels[] = {"Fax", "Home", "Mail"};
        AbSession* session = nullptr;
        ASSERT_EQ(ruxelInitWAB(&session, 3, labels), RUXEL_OK);
        ASSERT_EQ(ruxelLoadWAB(session, book), RUXEL_OK);
        // The session is closed before the checks: the imported entries belong to the book and
        // remain readable without it.
        ruxelExitWAB(session);

        const AddrData* fax = View(book, "Karin Holm", "Fax");
        ASSERT_NE(fax, nullptr) << root;
        EXPECT_STREQ(fax->Honorific, "Dr.");
        EXPECT_STREQ(fax->Company, "Holm Logistik");
        EXPECT_STREQ(fax->Department, "Einkauf");
        EXPECT_STREQ(fax->Title, "Leiterin");
        EXPECT_STREQ(fax->Street, "Speicherstadt 5");
        EXPECT_STREQ(fax->City, "Hamburg");
        EXPECT_STREQ(fax->State, "Hamburg");
        EXPECT_STREQ(fax->PostalCode, "20457");
        EXPECT_STREQ(fax->Country, "Deutschland");
        // The Fax view takes the number typed "work, fax" and the work address. The number typed
        // "home, fax" must turn up in the Home view instead.
        EXPECT_STREQ(fax->FaxNumber, "+49 40 555 0101");
        EXPECT_STREQ(fax->WorkPhone, "+49 40 555 0100");
        EXPECT_STREQ(fax->MobilePhone, "+49 171 555 0303");
        // Karin has two addresses by now; the view shows the one from the template, not the one
        // add-email added.
        EXPECT_STREQ(fax->Email, "karin.holm@holm.example");
        const AddrData* home = View(book, "Karin Holm", "Home");
        ASSERT_NE(home, nullptr);
        EXPECT_STREQ(home->FaxNumber, "+49 40 555 0202");
        EXPECT_STREQ(home->Street, "Elbchaussee 9");
        EXPECT_STREQ(home->PostalCode, "22763");
        EXPECT_NE(View(book, "Karin Holm", "Mail"), nullptr);
        const AddrData* ole = View(book, "Ole Berg", "Mail");
        ASSERT_NE(ole, nullptr);
        EXPECT_STREQ(ole->Email, "ole.berg@berg.example");
        EXPECT_STREQ(ole->Company, "Berg Shipping");
        // Karin gives Fax, Home and Mail, Ole gives Mail: 3 + 1 = 4. Karin's second e-mail address
        // makes no entry of its own.
        EXPECT_EQ(book.get()->AddrCount, 4u);
    }
    // The address khard added is in Karin's card.
    std::string cards;
    // khard chooses the file names, so the whole directory is read into one string and searched.
    for (const auto& e : std::filesystem::directory_iterator(books_ + "/work")) {
        cards += vcardtest::ReadFile(e.path().string());
    }
    EXPECT_NE(cards.find("karin@holm-privat.example"), std::string::npos);
}

// khard's own configuration names the books, vdirsyncer's a storage of
// collections: with no directory set for the provider, both are read.
TEST_F(KhardInterop, KhardsAndVdirsyncersConfigurationsNameTheBooksTheProviderReads) {
    const std::string configHome = dir_.path() + "/config";
    // Writes the file to the place where the provider looks for khard's configuration and points
    // config_ at it, so khard and the provider work from the same text. One path uses a variable
    // and the other a tilde: both have to be expanded to reach the directories under books_.
    const auto writeKhard = [&](const char* version) {
        config_ = dir_.Write("config/khard/khard.conf",
                             "[addressbooks]\n[[work]]\npath = $KHARD_TEST_BOOKS/work/\n"
                             "[[home]]\npath = ~/books/home\n[general]\neditor = /bin/false\n"
                             "merge_editor = /bin/false\n[vcard]\npreferred_version = " +
                                 std::string(version) + "\n");
    };
    // The variable has to be set for khard's runs and for the import as well, because the
    // configuration stores its name and not its value.
    env_.Set("KHARD_TEST_BOOKS", books_);
    dir_.Write("books/home/.keep", "");
    writeKhard("3.0");
    Run("new -a work -i " + dir_.Write("karin.yaml", kTemplate), "");
    // Changing the preferred version between the two runs gives a 3.0 card in the work book and a
    // 4.0 card in the home book.
    writeKhard("4.0");
    Run("new -a home -i " +
            dir_.Write("ole.yaml",
                       "Formatted name : Ole Berg\nFirst name : Ole\nLast name : Berg\n"
                       "Phone :\n    home, fax : +47 22 555 0404\n"
                       "Email :\n    home : ole@berg.example\n"),
        "");
    // Confirms that both versions were really written; without this the import below could pass on
    // two cards of the same version.
    std::string written;
    for (const char* book : {"work", "home"}) {
        for (const auto& e : std::filesystem::directory_iterator(books_ + "/" + book)) {
            written += vcardtest::ReadFile(e.path().string());
        }
    }
    EXPECT_NE(written.find("VERSION:3.0"), std::string::npos);
    EXPECT_NE(written.find("VERSION:4.0"), std::string::npos);

    // The path is the root of the storage, and the collection "friends" is a directory below it,
    // so the card lies one level deeper than the configured path.
    dir_.Write("config/vdirsyncer/config", "[storage cards]\ntype = \"filesystem\"\npath = \"" +
                                               dir_.path() + "/synced/\"\nfileext = \".vcf\"\n");
    dir_.Write("synced/friends/li.vcf",
               vcardtest::CrLf({"BEGIN:VCARD", "VERSION:3.0", "FN:Li Synced",
                                "TEL;TYPE=WORK,FAX:+86 10 555", "END:VCARD"}));

    ProviderSetup setup({});
    // The variable is removed, not emptied, so that no directory is set for the provider and it
    // turns to the two configurations.
    setup.env().Unset("RUXELAB_VCARD_DIRS");
    setup.env().Set("XDG_CONFIG_HOME", configHome);
    BookHandle book;
    ASSERT_EQ(ruxel::test::LoadAll(book, RUXEL_FILTER_EMAIL), RUXEL_OK);
    const AddrData* karin = View(book, "Karin Holm", "Fax");
    ASSERT_NE(karin, nullptr);
    EXPECT_STREQ(karin->FaxNumber, "+49 40 555 0101");
    const AddrData* ole = View(book, "Ole Berg", "Home");
    ASSERT_NE(ole, nullptr);
    // Ole's only number is a home fax, so it is found in the Home view.
    EXPECT_STREQ(ole->FaxNumber, "+47 22 555 0404");
    EXPECT_NE(View(book, "Ole Berg", "Mail"), nullptr);
    EXPECT_NE(View(book, "Li Synced", "Fax"), nullptr);
    // Karin: fax, home fax, mail; Ole: home fax, mail; Li: fax.
    EXPECT_EQ(book.get()->AddrCount, 6u);
}

}  // namespace
