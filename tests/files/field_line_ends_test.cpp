// Line ends inside the text fields of a record: the writers store each CR
// LF, lone CR or lone LF as one blank, so no field adds, ends or changes a
// line, a card, an address or a group of the files written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "card_test_util.h"
#include "files/card_file.h"
#include "support/book_fixture.h"

namespace {

using ruxel::test::BookHandle;
using ruxel::test::Describe;
using ruxel::test::MakeGroup;
using ruxel::test::ReadBytes;
using ruxel::test::Record;
using ruxel::test::TempDir;

// The settings file of the test's own directory, for the length of a test.
class SettingsIn {
 public:
    explicit SettingsIn(const TempDir& dir) { ruxelSetSettingFile((dir / "ruxst04a.ini").c_str()); }
    ~SettingsIn() { ruxelSetSettingFile(""); }
    SettingsIn(const SettingsIn&) = delete;
    SettingsIn& operator=(const SettingsIn&) = delete;
};

std::string FieldOf(const AddrData& r, const char* name) {
    for (const auto& f : ruxel::test::kTextFields) {
        if (std::strcmp(f.name, name) != 0) continue;
        const char* field = reinterpret_cast<const char*>(&r) + f.offset;
        return std::string(field, ruxel::FieldLength(field, f.size));
    }
    return {};
}

// The record with one text field replaced.
AddrData With(AddrData r, const ruxel::test::TextField& f, const std::string& text) {
    char* field = reinterpret_cast<char*>(&r) + f.offset;
    std::memset(field, 0, f.size);
    std::memcpy(field, text.data(), std::min(text.size(), f.size - 1));
    return r;
}

struct HostileField {
    const char* field;     // an AddrData field, or "Group" for the group name
    std::string text;      // what the field holds
    std::string readBack;  // what a load gives back for it
};

// The cases measured against the writers as they were, and the three
// forms of line end one by one.
const HostileField kHostile[] = {
    // Once: the fax number 666.
    {"Name", "Ann\r\nTEL;FAX:666", "FAX TEL"},
    // Once: the next address lost its fax number and a forged one followed.
    {"Company", "\nEND:VCARD\nBEGIN:VCARD\nN:Eve", " END"},
    {"Name", "Ann\r\nSmith", "Ann Smith"},
    {"Name", "Ann\rSmith", "Ann Smith"},
    {"Name", "Ann\nSmith", "Ann Smith"},
    {"Name", "Ann\n\rSmith", "Ann Smith"},
    {"Street", "1 Main St\r\nFloor 2\r\n", "1 Main St Floor 2 "},
    {"Title", "\r\r\nBoss", "  Boss"},
    {"FaxNumber", "0999\nSEND:2", "0999 SEND"},
    {"Email", "a@b.example\r\nNDV:dev@x.example", "a@b.example NDV"},
    {"DeviceAddress", "d@x.example\nLONGCALL:7", "d@x.example LONGCALL"},
    // Once: the group's block ended early and the real group was dropped.
    {"Group", "Team\r\nMEMNUM:0\r\nEND:GRP\r\nBEGIN:GRP\r\nGN:Forged", "Team MEMNUM"},
};

TEST(FieldLineEnds, SaveAndLoadKeepEveryAddressAndGroup) {
    for (const HostileField& c : kHostile) {
        SCOPED_TRACE(std::string(c.field) + " read back as " + c.readBack);
        const bool group = std::strcmp(c.field, "Group") == 0;
        AddrData victim = group ? Record({{"Name", "Ann Smith"}, {"FaxNumber", "0123"}}, 1)
                                : Record({{c.field, c.text}}, 1);
        if (!group && std::strcmp(c.field, "FaxNumber") != 0) {
            std::memcpy(victim.FaxNumber, "0123", 5);
        }
        const AddrData next = Record({{"Name", "Bob Next"}, {"FaxNumber", "0456"}}, 1);
        GroupData team = MakeGroup(group ? c.text : "Team", {0, 1});

        TempDir dir;
        SettingsIn settings(dir);
        const std::string path = dir / "book.txt";
        {
            BookHandle book;
            ASSERT_EQ(ruxelAddAddrData(book, &victim), 0);
            ASSERT_EQ(ruxelAddAddrData(book, &next), 0);
            ASSERT_EQ(ruxelAddGroupData(book, &team), 0);
            ASSERT_EQ(ruxelSaveAddrBookEx(book, path.c_str(), RUXEL_SAVE_BOOK), 0);
        }
        BookHandle loaded;
        ASSERT_EQ(ruxelLoadAddrBookEx(loaded, path.c_str(), 0), 0);
        ASSERT_EQ(ruxel::test::AddrCount(loaded), 2);
        ASSERT_EQ(ruxel::test::GroupCount(loaded), 1);
        AddrData first{};
        AddrData second{};
        GroupData g{};
        ASSERT_EQ(ruxelGetAddrData(loaded, 0, &first), 0);
        ASSERT_EQ(ruxelGetAddrData(loaded, 1, &second), 0);
        ASSERT_EQ(ruxelGetGroupData(loaded, 0, &g), 0);
        EXPECT_EQ(Describe(second), Describe(next));
        EXPECT_EQ(ruxel::test::GroupMembers(loaded, 0), (std::vector<uint32_t>{0, 1}));
        EXPECT_EQ(first.SendMode, 1);
        EXPECT_EQ(first.LongCall, 0);
        if (group) {
            EXPECT_EQ(ruxel::FieldText(g.Name), c.readBack);
            EXPECT_EQ(Describe(first), Describe(victim));
        } else {
            EXPECT_EQ(ruxel::FieldText(g.Name), "Team");
            EXPECT_EQ(FieldOf(first, c.field), c.readBack);
            if (std::strcmp(c.field, "FaxNumber") != 0) {
                EXPECT_EQ(FieldOf(first, "FaxNumber"), "0123");
            }
        }
        // Only what the file's own lines hold: one line per property, the
        // three GRP lines, no forged block or property.
        const std::string bytes = ReadBytes(path);
        EXPECT_EQ(bytes.find("\r\n\r\n"), std::string::npos);
        for (const char* forged : {"\r\nTEL;FAX:666", "\r\nN:Eve", "\r\nGN:Forged", "\r\nSEND:2",
                                   "\r\nNDV:dev", "\r\nLONGCALL:7", "\r\nMEMNUM:0"}) {
            EXPECT_EQ(bytes.find(forged), std::string::npos) << forged;
        }
    }
}

// A card written from a record with line ends is the card of the same
// record with a blank for each of them, byte for byte, in both forms.
TEST(FieldLineEnds, WrittenAsTheRecordWithBlanks) {
    struct Case {
        std::string text;
        std::string blanked;
    };
    const Case cases[] = {
        {"A\r\nB", "A B"},           {"A\rB", "A B"}, {"A\nB", "A B"},
        {"A\n\rB", "A  B"},          {"\r\n", " "},   {"A\r\r\nB", "A  B"},
        {"A\n\nB", "A  B"},          {"AB\r", "AB "}, {"\nA", " A"},
        {"x\ny\rz\r\nw", "x y z w"},
    };
    for (const Case& c : cases) {
        for (const auto& f : ruxel::test::kTextFields) {
            SCOPED_TRACE(std::string(f.name) + " as " + c.blanked);
            const AddrData base = Record({{"Name", "Given Family"}}, 3, 1);
            for (const auto mode : {ruxel::CardMode::StandAlone, ruxel::CardMode::InBook}) {
                TempDir dir;
                ruxel::CardFile hostile;
                ruxel::CardFile plain;
                ASSERT_EQ(hostile.Open((dir / "a").c_str(), ruxel::OpenMode::CreateForWrite), 0);
                ASSERT_EQ(plain.Open((dir / "b").c_str(), ruxel::OpenMode::CreateForWrite), 0);
                hostile.WriteCard(With(base, f, c.text), mode);
                plain.WriteCard(With(base, f, c.blanked), mode);
                ASSERT_EQ(hostile.Close(), 0);
                ASSERT_EQ(plain.Close(), 0);
                EXPECT_EQ(ReadBytes(dir / "a"), ReadBytes(dir / "b"));
            }
        }
    }
}

TEST(FieldLineEnds, SaveVCardWritesNoForgedLine) {
    TempDir dir;
    const std::string path = dir / "ann.vcf";
    const AddrData ann = Record({{"Name", "Ann\r\nTEL;FAX:666"}, {"Street", "Main St\nFloor 2"}});
    ASSERT_EQ(ruxelSaveVCard(path.c_str(), &ann), 0);
    EXPECT_EQ(ReadBytes(path),
              "BEGIN:VCARD\r\nVERSION:2.1\r\nN:TEL;FAX:666;Ann;;;\r\nFN:Ann TEL;FAX:666\r\n"
              "ADR;WORK:;;Main St Floor 2;;;;\r\nEND:VCARD\r\n");
    AddrData back{};
    ASSERT_EQ(ruxelLoadVCard(path.c_str(), &back), 0);
    EXPECT_EQ(ruxel::FieldText(back.FaxNumber), "");
    EXPECT_EQ(ruxel::FieldText(back.Street), "Main St Floor 2");
}

}  // namespace
