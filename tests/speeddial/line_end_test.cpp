// Text fields that hold line ends: whatever a name or company holds, the
// speed-dial file keeps one value per line for every reader, also for one
// that ends a line at a lone CR (as the settings reader does).
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "platform/platform.h"
#include "settings/ini_document.h"
#include "speeddial/speed_dial_expect.h"
#include "speeddial/speed_dial_format.h"
#include "speeddial/speed_dial_table.h"

namespace {

using ruxel::SpeedDialTable;
using ruxel::test::ExpectSlots;

enum class Field { Name, Company, Email, GroupName };

struct ForgeCase {
    const char* label;
    Field field;
    const char* text;
    // What a reader keeps of the field: the text up to its first line end.
    const char* kept;
};

void PrintTo(const ForgeCase& c, std::ostream* os) { *os << c.label; }

// The lines of bytes for a reader that ends a line at CR, LF or CR LF.
std::vector<std::string> SplitAtAnyLineEnd(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = bytes.size();
        lines.emplace_back(bytes.substr(start, end - start));
        if (end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return lines;
}

// One slot 0 (an address, or a group of one for the group-name case) whose
// member carries the case's text in its field.
void Fill(SpeedDialTable& table, const ForgeCase& c) {
    AddrData a{};
    ruxel::StoreText(a.Name, c.field == Field::Name ? c.text : "Ann");
    if (c.field == Field::Company) ruxel::StoreText(a.Company, c.text);
    if (c.field == Field::Email) ruxel::StoreText(a.Email, c.text);
    a.SendMode = RUXEL_SEND_FAX;
    ASSERT_EQ(table.AddMember(0, a), RUXEL_OK);
    SpeedDialInfo info{1, c.field == Field::GroupName ? 2u : 1u, {}};
    if (c.field == Field::GroupName) ruxel::StoreText(info.GroupName, c.text);
    ASSERT_EQ(table.SetInfo(0, info), RUXEL_OK);
}

class ForgedLines : public testing::TestWithParam<ForgeCase> {};

TEST_P(ForgedLines, EveryReaderSeesTheOneSlotThatWasWritten) {
    const ForgeCase& c = GetParam();
    SpeedDialTable table;
    Fill(table, c);
    const std::string bytes = table.Compose();

    // Line by line, whichever line end a reader honours.
    const std::string kept = c.kept;
    std::vector<std::string> expected = {"SS", "IS", "NO=1", "NUM=1"};
    expected.push_back(c.field == Field::GroupName ? "TY=2" : "TY=1");
    // A text key is written only when what is kept of it is not empty.
    if (c.field == Field::GroupName && !kept.empty()) expected.push_back("GN=" + kept);
    expected.insert(expected.end(), {"IE", "MS"});
    expected.push_back("NAM=" + (c.field == Field::Name ? kept : std::string("Ann")));
    if (c.field == Field::Company && !kept.empty()) expected.push_back("COM=" + kept);
    if (c.field == Field::Email && !kept.empty()) expected.push_back("EML=" + kept);
    expected.insert(expected.end(), {"SND=1", "ME", "SE"});
    EXPECT_EQ(SplitAtAnyLineEnd(bytes), expected) << bytes;
    // Every line end on disk is CR LF: no lone CR or LF is left.
    std::string rebuilt;
    for (const std::string& line : expected) rebuilt += line + "\r\n";
    EXPECT_EQ(bytes, rebuilt);

    const std::string name = c.field == Field::Name ? kept : "Ann";
    const std::string group = c.field == Field::GroupName ? kept : "";
    const uint32_t kind = c.field == Field::GroupName ? 2 : 1;

    // The library's reader (lines end at LF).
    SpeedDialTable back;
    ASSERT_EQ(back.Parse(bytes), RUXEL_OK);
    ExpectSlots(back, {{0, 1, kind, group, 1, {name}}});

    // A reader that also ends a line at a lone CR.
    SpeedDialTable crBack;
    ruxel::SpeedDialReader reader(crBack);
    for (const std::string& line : SplitAtAnyLineEnd(bytes)) ASSERT_EQ(reader.Line(line), RUXEL_OK);
    ASSERT_EQ(reader.Finish(), RUXEL_OK);
    ExpectSlots(crBack, {{0, 1, kind, group, 1, {name}}});

    // The settings reader, which takes a lone CR as a line end, finds no
    // section or key forged by the text.
    const ruxel::IniDocument ini =
        ruxel::IniDocument::Parse(bytes, ruxel::platform::CodePage::Utf8);
    EXPECT_FALSE(ini.Get("1", "NAME").has_value());
    EXPECT_FALSE(ini.Get("DIALLIST", "LIST").has_value());
}

INSTANTIATE_TEST_SUITE_P(
    SpeedDialWriter, ForgedLines,
    testing::Values(
        ForgeCase{"SlotMarkersInAName", Field::Name,
                  "Eve\rME\rSE\rSS\rIS\rNO=2\rNUM=1\rTY=1\rIE\rMS\rNAM=Mallory\rFAX=666\rME\rSE",
                  "Eve"},
        ForgeCase{"SectionsInAName", Field::Name, "Eve\r[1]\rNAME=Mallory\r[DIALLIST]\rLIST=0",
                  "Eve"},
        ForgeCase{"CrBeforeLfInACompany", Field::Company, "ACME\r\nSE\r\nSS\r\nIS\r\nNO=3", "ACME"},
        ForgeCase{"LeadingCrInAnEmail", Field::Email, "\rSE\rSS\rIS\rNO=4\rTY=1\rIE", ""},
        ForgeCase{"SlotMarkersInAGroupName", Field::GroupName,
                  "Team\rIE\rSE\rSS\rIS\rNO=10\rNUM=1\rTY=1\rIE", "Team"}),
    [](const testing::TestParamInfo<ForgeCase>& info) { return std::string(info.param.label); });

}  // namespace
