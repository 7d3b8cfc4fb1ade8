// Names that are not clean text (bytes of another code page, a UTF-8
// character cut in half, terminal escapes, C1 controls, line ends) through
// every command that prints them: the JSON stays a valid UTF-8 document that
// keeps the raw bytes, and plain output holds no control character at all.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "support/book_fixture.h"

namespace {

using ruxel::test::CliRun;
using ruxel::test::RunCli;

struct HostileName {
    const char* what;
    std::string bytes;  // as stored in the book
    std::string utf8;   // what JSON's "name" must give back
    std::string hex;    // "name_hex", empty when the name decodes
    std::string shown;  // what plain output must show
};

const std::vector<HostileName>& Names() {
    static const std::vector<HostileName> names = {
        {"Windows-1252", "M\xfcller", "M\xef\xbf\xbdller", "4dfc6c6c6572", "M\\xfcller"},
        {"UTF-8 cut by a field limit", "Jos\xc3", "Jos\xef\xbf\xbd", "4a6f73c3", "Jos\\xc3"},
        {"title and clear-screen escapes", "T\x1b]0 pwned\x07\x1b[2Jx", "T\x1b]0 pwned\x07\x1b[2Jx",
         "", "T\\u001b]0 pwned\\u0007\\u001b[2Jx"},
        {"C1 controls in UTF-8",
         "N\xc2\x85L\xc2\x9b"
         "2J",
         "N\xc2\x85L\xc2\x9b"
         "2J",
         "", "N\\u0085L\\u009b2J"},
        {"DEL, backspace and a tab",
         "a\x7f\x08"
         "b\tc",
         "a\x7f\x08"
         "b\tc",
         "", "a\\u007f\\u0008b\\u0009c"},
    };
    return names;
}

// A byte a terminal acts on: C0 other than the line feed ending a line, DEL,
// and in UTF-8 the C1 controls (C2 80 to C2 9F) or a byte that starts no
// character.
std::string FirstControl(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n') || c == 0x7f) return "byte " + std::to_string(c);
        if (c == 0xc2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9f) return "C1 " + std::to_string(next);
        }
        if (c >= 0x80) {
            size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 ? 2 : 0;
            if (length == 0 || i + length > text.size()) return "stray byte " + std::to_string(c);
            for (size_t k = 1; k < length; ++k) {
                if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) {
                    return "stray byte " + std::to_string(c);
                }
            }
            i += length - 1;
        }
    }
    return "";
}

class HostileTextTest : public ::testing::TestWithParam<const char*> {
 protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ruxhostile-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        book_ = dir_ + "/book.txt";
        setenv("WINDIR", dir_.c_str(), 1);
        setenv("LC_ALL", GetParam(), 1);
        ruxelSetSettingFile("");

        ruxel::test::BookHandle book;
        std::vector<uint32_t> all;
        for (const HostileName& name : Names()) {
            const AddrData a = ruxel::test::MakeAddress(name.bytes, "+1 " + name.bytes,
                                                        name.bytes + "@x", RUXEL_SEND_FAX);
            ASSERT_EQ(ruxelAddAddrData(book, &a), RUXEL_OK);
            all.push_back(static_cast<uint32_t>(all.size()));
        }
        const GroupData g = ruxel::test::MakeGroup(Names()[2].bytes, all);
        ASSERT_EQ(ruxelAddGroupData(book, &g), RUXEL_OK);
        ASSERT_EQ(ruxelSaveAddrBookEx(book, book_.c_str(), RUXEL_SAVE_BOOK), RUXEL_OK);
        ASSERT_EQ(Run({"send", book_, "--to-group", "0", "--save"}).exitCode, 0);
        ASSERT_EQ(Run({"speed-dial", "set", book_, "1", "--to-group", "0"}).exitCode, 0);
    }

    void TearDown() override {
        std::filesystem::remove_all(dir_);
        unsetenv("LC_ALL");
        unsetenv("WINDIR");
    }

    CliRun Run(const std::vector<std::string>& args) { return RunCli(args, dir_); }

    std::string dir_;
    std::string book_;
};

// Every address object of a document, wherever it sits.
void CollectAddresses(const nlohmann::json& node, std::vector<const nlohmann::json*>& out) {
    if (node.is_object() && node.contains("send_mode_name")) out.push_back(&node);
    if (node.is_structured()) {
        for (const auto& child : node) CollectAddresses(child, out);
    }
}

TEST_P(HostileTextTest, JsonIsValidUtf8AndKeepsTheBytes) {
    const std::vector<std::vector<std::string>> commands = {
        {"list", book_},          {"show", book_, "0"},
        {"group", "list", book_}, {"send", book_, "--to-group", "0", "--to", "1"},
        {"speed-dial", "list"},   {"settings", "show"},
    };
    for (const auto& command : commands) {
        std::vector<std::string> args = command;
        args.push_back("--json");
        SCOPED_TRACE(args[0] + " " + args[1]);
        const CliRun run = Run(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(FirstControl(run.out.substr(0, run.out.size() - 1)), "") << run.out;
        nlohmann::json doc;
        try {
            doc = nlohmann::json::parse(run.out);
        } catch (const nlohmann::json::exception& e) {
            ADD_FAILURE() << e.what() << "\n" << run.out;
            continue;
        }
        std::vector<const nlohmann::json*> addresses;
        CollectAddresses(doc, addresses);
        if (doc.contains("groups")) {
            EXPECT_EQ(doc["groups"][0]["name"].get<std::string>(), Names()[2].utf8);
        } else {
            EXPECT_FALSE(addresses.empty());
        }
        for (const nlohmann::json* a : addresses) {
            // In a member list the index is the book's position; the slot
            // holds the group, whose members are the addresses in order.
            const size_t index = (*a)["index"].get<size_t>();
            ASSERT_LT(index, Names().size());
            const HostileName& name = Names()[index];
            SCOPED_TRACE(name.what);
            EXPECT_EQ((*a)["name"].get<std::string>(), name.utf8);
            EXPECT_EQ((*a)["fax"].get<std::string>(), "+1 " + name.utf8);
            if (name.hex.empty()) {
                EXPECT_FALSE(a->contains("name_hex"));
            } else {
                EXPECT_EQ((*a)["name_hex"].get<std::string>(), name.hex);
                EXPECT_EQ((*a)["email_hex"].get<std::string>(), name.hex + "4078");
            }
        }
    }
}

TEST_P(HostileTextTest, PlainOutputShowsControlsAsEscapes) {
    const std::vector<std::vector<std::string>> commands = {
        {"list", book_},        {"group", "list", book_}, {"send", book_, "--to-group", "0"},
        {"speed-dial", "list"}, {"settings", "show"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const CliRun run = Run(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(FirstControl(run.out), "") << run.out;
        // The group is named by the escapes; the other commands show addresses.
        for (const HostileName& name : Names()) {
            if (args[0] == "group" && &name != &Names()[2]) continue;
            EXPECT_NE(run.out.find(name.shown), std::string::npos) << name.what << "\n" << run.out;
        }
    }
    for (size_t i = 0; i < Names().size(); ++i) {
        const CliRun run = Run({"show", book_, std::to_string(i)});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(FirstControl(run.out), "") << Names()[i].what << "\n" << run.out;
        EXPECT_NE(run.out.find("  name: " + Names()[i].shown + "\n"), std::string::npos) << run.out;
        // One line per field, whatever the name holds.
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 5) << run.out;
    }
}

TEST_P(HostileTextTest, ImportAndErrorsShowControlsAsEscapes) {
    const std::string card = dir_ + "/evil.vcf";
    std::ofstream(card, std::ios::binary)
        << "BEGIN:VCARD\r\nN:Evil\x1b]0;pwned\x07\x1b[2J\xc2\x9b;Eve\r\nTEL;FAX:1\r\nEND:VCARD\r\n";
    // The library's literal reading keeps every byte; the provider's reader
    // blanks C0 controls and keeps C1 ones: neither reaches the output raw.
    struct Reading {
        std::vector<std::string> args;
        const char* shown;
    };
    for (const Reading& reading :
         {Reading{{"import-vcard", book_, card, "--literal"}, "Evil\\u001b]0"},
          Reading{{"import-vcard", book_, card}, "[2J\\u009b"}}) {
        const CliRun imported = Run(reading.args);
        ASSERT_EQ(imported.exitCode, 0) << imported.err;
        EXPECT_EQ(FirstControl(imported.out), "") << imported.out;
        EXPECT_NE(imported.out.find(reading.shown), std::string::npos) << imported.out;
    }

    const CliRun missing = Run({"list", dir_ + "/\x1b[2J\x9b.txt"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(FirstControl(missing.err), "") << missing.err;
    EXPECT_NE(missing.err.find("/\\u001b[2J\\x9b.txt"), std::string::npos) << missing.err;
}

INSTANTIATE_TEST_SUITE_P(Locales, HostileTextTest, ::testing::Values("C.UTF-8", "C"),
                         [](const auto& info) {
                             return std::string(info.param == std::string("C") ? "C" : "CUtf8");
                         });

// Text in other code pages: the program reads the book by the locale's code
// page (here Latin-1 and Shift_JIS locales made for the test with
// localedef), so JSON gives the right characters, plain output passes the
// book's own bytes, and cards read as UTF-8 are stored in the code page.
class CodePageTest : public ::testing::Test {
 protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "ruxcp-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        setenv("WINDIR", dir_.c_str(), 1);
        for (const char* locale : {"de_DE -f ISO-8859-1 ", "ja_JP -f SHIFT_JIS "}) {
            const std::string name =
                std::string(locale).substr(0, 5) +
                (std::string(locale).find("SHIFT") != std::string::npos ? ".SJIS" : ".ISO-8859-1");
            const std::string command = "localedef --no-warnings=ascii -i " + std::string(locale) +
                                        dir_ + "/" + name + " >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef cannot make " << name;
        }
        setenv("LOCPATH", dir_.c_str(), 1);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        unsetenv("LOCPATH");
        unsetenv("LC_ALL");
        unsetenv("WINDIR");
    }
    std::string dir_;
};

TEST_F(CodePageTest, OutputAndImportFollowTheLocalesCodePage) {
    struct Case {
        const char* locale;
        std::string stored;  // the name's bytes in the book
        std::string utf8;    // JSON's "name"
        std::string hex;     // "name_hex", empty when it decodes
        std::string shown;   // plain output
        std::string card;    // a card's FN, UTF-8
        std::string kept;    // the bytes import-vcard stores for it
    };
    const Case cases[] = {
        {"de_DE.ISO-8859-1", "M\xfcller\x9b", "M\xc3\xbcller\xc2\x9b", "", "M\xfcller\\u009b",
         "J\xc3\xb6rg \xe6\x97\xa5", "J\xf6rg ?"},
        {"ja_JP.SJIS", "\x93\xfa\x96\x7b\x80", "\xe6\x97\xa5\xe6\x9c\xac\xef\xbf\xbd", "93fa967b80",
         "\x93\xfa\x96\x7b\\x80", "J\xc3\xb6rg \xe6\x97\xa5", "J?rg \x93\xfa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const std::string book = dir_ + "/" + c.locale + ".txt";
        {
            ruxel::test::BookHandle handle;
            const AddrData a = ruxel::test::MakeAddress(c.stored, "1", "", RUXEL_SEND_FAX);
            ASSERT_EQ(ruxelAddAddrData(handle, &a), RUXEL_OK);
            ASSERT_EQ(ruxelSaveAddrBookEx(handle, book.c_str(), RUXEL_SAVE_BOOK), RUXEL_OK);
        }
        setenv("LC_ALL", c.locale, 1);
        const CliRun json = RunCli({"list", book, "--json"}, dir_);
        ASSERT_EQ(json.exitCode, 0) << json.err;
        const nlohmann::json doc = nlohmann::json::parse(json.out);
        EXPECT_EQ(doc["addresses"][0]["name"].get<std::string>(), c.utf8);
        EXPECT_EQ(doc["addresses"][0].value("name_hex", ""), c.hex);

        const CliRun plain = RunCli({"show", book, "0"}, dir_);
        ASSERT_EQ(plain.exitCode, 0) << plain.err;
        EXPECT_NE(plain.out.find("  name: " + c.shown + "\n"), std::string::npos) << plain.out;

        const std::string card = dir_ + "/card.vcf";
        std::ofstream(card, std::ios::binary) << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" << c.card
                                              << "\r\nTEL;TYPE=fax:2\r\nEND:VCARD\r\n";
        const CliRun imported = RunCli({"import-vcard", book, card}, dir_);
        ASSERT_EQ(imported.exitCode, 0) << imported.err;
        unsetenv("LC_ALL");
        ruxel::test::BookHandle loaded;
        ASSERT_EQ(ruxelLoadAddrBookEx(loaded, book.c_str(), 0), RUXEL_OK);
        AddrData a;
        ASSERT_EQ(ruxelGetAddrData(loaded, 1, &a), RUXEL_OK);
        EXPECT_EQ(std::string(a.Name), c.kept);
    }
}

}  // namespace
