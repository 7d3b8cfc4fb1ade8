// The vCard reader: properties, the address rule, cuts and TruncFlags, the
// styles that other programs export, and hostile files.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "card_test_util.h"
#include "common/library_state.h"
#include "files/card_file.h"

namespace {

using ruxel::CardFile;
using ruxel::platform::CodePage;
using ruxel::test::AllZero;
using ruxel::test::Card;
using ruxel::test::CodePageScope;
using ruxel::test::Describe;
using ruxel::test::FileHookScope;
using ruxel::test::Fixture;
using ruxel::test::ReadCardFrom;
using ruxel::test::Record;
using ruxel::test::TempDir;
using ruxel::test::WriteBytes;

// The N value as the reader composes it into Name and Honorific.
TEST(ReadCardBody, ComposesTheNameFromGivenAdditionalFamilySuffix) {
    // The value lists family, given, additional, prefix and suffix. Name joins given, additional,
    // family and suffix with one blank, and an empty component adds none; the prefix goes to
    // Honorific. For "A;B;C;D;E;F" that is B, C, A, E with D set apart. In " Fam ; Giv ;;;" the
    // joining blank meets the blanks of the parts, which makes three in a row.
    const struct {
        const char* value;
        const char* name;
        const char* honorific;
    } cases[] = {
        {"Family;Given;Middle;Dr.;Jr.", "Given Middle Family Jr.", "Dr."},
        {"Family;Given", "Given Family", ""},
        {";Given", "Given", ""},
        {"", "", ""},
        {"Family", "Family", ""},
        {";;;Prof.;", "", "Prof."},
        {" Fam ; Giv ;;;", " Giv   Fam ", ""},  // components are not trimmed
        {"A;B;C;D;E;F", "B C A E", "D"},        // a sixth component is ignored
    };
    for (const auto& c : cases) {
        const AddrData r = ReadCardFrom(Card({std::string("N:") + c.value}));
        EXPECT_STREQ(r.Name, c.name) << c.value;
        EXPECT_STREQ(r.Honorific, c.honorific) << c.value;
    }
}

// The trailing numbers of Record are SendMode and LongCall; a card that sets neither has SendMode
// 1. Both keep the low 16 bits: 65539 becomes 3, -1 becomes 65535 and 70000 becomes 4464. Text
// without a number gives 0, not the default. For TEL, WORK and HOME count only together with
// VOICE, while CELL and FAX are enough alone, and one line may fill four fields. BEGIN and a
// foreign END inside a card do not end it.
TEST(ReadCardBody, PropertyTable) {
    // The lists refer to arrays that live as long as this table because it is brace-initialised in
    // place. A row copied to something that outlives the table would refer to dead strings.
    const struct {
        std::initializer_list<std::string> lines;
        AddrData expected;
    } cases[] = {
        {{"N:Family;Given;Middle;Dr.;Jr."},
         Record({{"Name", "Given Middle Family Jr."}, {"Honorific", "Dr."}}, 1)},
        {{"FN:Only Formatted"}, Record({}, 1)},  // FN is never read
        {{"ORG:Firm;Sales;Extra"}, Record({{"Company", "Firm"}, {"Department", "Sales"}}, 1)},
        {{"ORG:;Dept"}, Record({{"Department", "Dept"}}, 1)},
        {{"TITLE:Boss;of;all"}, Record({{"Title", "Boss;of;all"}}, 1)},
        {{"TEL;WORK;VOICE:1"}, Record({{"WorkPhone", "1"}}, 1)},
        {{"TEL;HOME;VOICE:2"}, Record({{"HomePhone", "2"}}, 1)},
        {{"TEL;CELL:3"}, Record({{"MobilePhone", "3"}}, 1)},
        {{"TEL;FAX:4"}, Record({{"FaxNumber", "4"}}, 1)},
        {{"TEL;WORK;VOICE;FAX:5"}, Record({{"WorkPhone", "5"}, {"FaxNumber", "5"}}, 1)},
        {{"TEL;HOME;WORK;VOICE;CELL;FAX:6"},
         Record({{"WorkPhone", "6"}, {"HomePhone", "6"}, {"MobilePhone", "6"}, {"FaxNumber", "6"}},
                1)},
        {{"TEL;WORK:7", "TEL;HOME:8", "TEL;VOICE:9", "TEL:10", "TEL;PAGER:11"}, Record({}, 1)},
        {{"TEL;FAX:12:34"}, Record({{"FaxNumber", "12"}}, 1)},  // cut at the colon
        {{"EMAIL:first@x", "EMAIL;INTERNET:second@x"}, Record({{"Email", "second@x"}}, 1)},
        {{"NDV:dev@x"}, Record({{"DeviceAddress", "dev@x"}}, 1)},
        {{"SEND:2", "LONGCALL:7"}, Record({}, 2, 7)},
        {{"SEND:65536"}, Record({}, 0)},
        {{"SEND:65539"}, Record({}, 3)},
        {{"SEND:-1"}, Record({}, 65535)},
        {{"SEND:x"}, Record({}, 0)},
        {{"SEND: 3rd"}, Record({}, 3)},
        {{"LONGCALL:70000"}, Record({}, 1, 70000 - 65536)},
        {{"n:Low;Case", "email:a@b", "tel;fax:1"}, Record({}, 1)},  // lower case is ignored
        {{" N:Lead;Blank"}, Record({}, 1)},
        {{"item1.TEL;FAX:1"}, Record({}, 1)},  // a group prefix is part of the name
        {{"VERSION:2.1", "BEGIN:VCARD", "END:OTHER", "X-CUSTOM:1", "TEL;FAX:9"},
         Record({{"FaxNumber", "9"}}, 1)},
    };
    // Comparing the descriptions makes a failure print both records as text. The message takes the
    // first line of the row, so a row needs at least one.
    for (const auto& c : cases) {
        const AddrData got = ReadCardFrom(Card(c.lines));
        EXPECT_EQ(Describe(got), Describe(c.expected)) << *c.lines.begin();
    }
}

// WORK beats HOME, HOME beats an address without a type, and that one beats POSTAL, in whichever
// order the lines come. A later address of the same kind replaces the earlier one, and PARCEL
// replaces a POSTAL before it. PREF alone is no obstacle to being kept.
TEST(ReadCardBody, AddressRuleKeepsTheBestKind) {
    const char* home = "ADR;HOME:;;Home St;Home City;;;";
    const char* work = "ADR;WORK:;;Work St;Work City;;;";
    const char* untyped = "ADR:;;Plain St;Plain City;;;";
    const char* postal = "ADR;POSTAL:;;Post St;Post City;;;";
    const char* parcel = "ADR;PARCEL;DOM:;;Parcel St;;;;";
    const struct {
        std::initializer_list<std::string> lines;
        const char* street;
    } cases[] = {
        {{home, work}, "Work St"},
        {{work, home}, "Work St"},
        {{home, untyped}, "Home St"},
        {{untyped, home}, "Home St"},
        {{untyped, postal}, "Plain St"},
        {{postal, untyped}, "Plain St"},
        {{postal, parcel}, "Parcel St"},
        {{work, "ADR;WORK:;;Work 2;;;;"}, "Work 2"},
        {{home, "ADR;HOME:;;Home 2;;;;"}, "Home 2"},
        {{"ADR;PREF:;;Pref;;;;"}, "Pref"},
    };
    for (const auto& c : cases) {
        const AddrData r = ReadCardFrom(Card(c.lines));
        EXPECT_STREQ(r.Street, c.street) << *c.lines.begin() << " / " << *(c.lines.begin() + 1);
    }
    // A shorter address clears the parts it lacks; the box and extended
    // address are dropped.
    const AddrData r =
        ReadCardFrom(Card({"ADR:Box;Ext;St;City;State;12345;Land", "ADR;WORK:;;Only Street"}));
    // The second line has only three components but ranks higher, so City, State, PostalCode and
    // Country from the first must be gone. Mixing two addresses in one record would be worse than
    // a short one.
    EXPECT_EQ(Describe(r), Describe(Record({{"Street", "Only Street"}}, 1)));
    // Components three to seven fill Street, City, State, PostalCode and Country in that order,
    // and an eighth is ignored.
    const AddrData full = ReadCardFrom(Card({"ADR:Box;Ext;St;City;State;12345;Land;Extra"}));
    EXPECT_EQ(Describe(full), Describe(Record({{"Street", "St"},
                                               {"City", "City"},
                                               {"State", "State"},
                                               {"PostalCode", "12345"},
                                               {"Country", "Land"}},
                                              1)));
}

TEST(StoreField, CutsAtTheLimitAndMarksTheCut) {
    // Each row gives the number of bytes kept and the flag expected. The fax rows show the edge:
    // 41 digits keep 40 and set the flag, 40 digits keep 40 and set none. Email keeps 60 bytes
    // whether 61 or 64 arrive.
    const struct {
        std::string line;
        const char* field;
        std::size_t kept;
        uint32_t bit;
    } cases[] = {
        {"TEL;FAX:" + std::string(41, '9'), "FaxNumber", 40, RUXEL_TRUNC_FAX_NUMBER},
        {"TEL;FAX:" + std::string(40, '9'), "FaxNumber", 40, 0},
        {"EMAIL:" + std::string(61, 'e'), "Email", 60, RUXEL_TRUNC_EMAIL},
        {"EMAIL:" + std::string(64, 'e'), "Email", 60, RUXEL_TRUNC_EMAIL},
        {"EMAIL:" + std::string(60, 'e'), "Email", 60, 0},
        {"NDV:" + std::string(64, 'd'), "DeviceAddress", 60, RUXEL_TRUNC_DEVICE_ADDRESS},
        {"N:" + std::string(65, 'n'), "Name", 64, RUXEL_TRUNC_NAME},
        {"N:;;;" + std::string(33, 'h'), "Honorific", 32, RUXEL_TRUNC_HONORIFIC},
        {"ORG:" + std::string(70, 'c'), "Company", 64, RUXEL_TRUNC_COMPANY},
        {"ORG:;" + std::string(70, 'd'), "Department", 64, RUXEL_TRUNC_DEPARTMENT},
        {"TITLE:" + std::string(33, 't'), "Title", 32, RUXEL_TRUNC_TITLE},
        {"ADR:;;" + std::string(129, 's'), "Street", 128, RUXEL_TRUNC_STREET},
        {"ADR:;;;" + std::string(33, 'c'), "City", 32, RUXEL_TRUNC_CITY},
        {"ADR:;;;;" + std::string(33, 's'), "State", 32, RUXEL_TRUNC_STATE},
        {"ADR:;;;;;" + std::string(17, 'p'), "PostalCode", 16, RUXEL_TRUNC_POSTAL_CODE},
        {"ADR:;;;;;;" + std::string(33, 'c'), "Country", 32, RUXEL_TRUNC_COUNTRY},
        {"TEL;WORK;VOICE:" + std::string(41, '1'), "WorkPhone", 40, RUXEL_TRUNC_WORK_PHONE},
        {"TEL;HOME;VOICE:" + std::string(41, '2'), "HomePhone", 40, RUXEL_TRUNC_HOME_PHONE},
        {"TEL;CELL:" + std::string(41, '3'), "MobilePhone", 40, RUXEL_TRUNC_MOBILE_PHONE},
    };
    for (const auto& c : cases) {
        const AddrData r = ReadCardFrom(Card({c.line}));
        SCOPED_TRACE(c.field);
        // The whole flag word is compared, so a cut in one field must not set the bit of another.
        EXPECT_EQ(r.TruncFlags, c.bit);
        for (const auto& f : ruxel::test::kTextFields) {
            // The name must be spelled as in kTextFields, since only a matching entry has its
            // length checked.
            if (std::strcmp(f.name, c.field) != 0) continue;
            const char* field = reinterpret_cast<const char*>(&r) + f.offset;
            EXPECT_EQ(ruxel::FieldLength(field, f.size), c.kept);
            // The rest of the field must be zero, not only the byte after the kept text, because
            // records are also compared and copied as raw bytes.
            EXPECT_TRUE(AllZero(field + c.kept, f.size - c.kept));
        }
    }
}

// The first EMAIL is cut and sets its bit, the second fits and clears it. Only the bit of the
// field being stored changes, so the mark of the fax number, cut from 50 to 40 bytes, remains.
TEST(StoreField, ALaterValueThatFitsClearsTheMark) {
    const AddrData r = ReadCardFrom(Card(
        {"EMAIL:" + std::string(70, 'x'), "EMAIL:short@x", "TEL;FAX:" + std::string(50, '1')}));
    EXPECT_STREQ(r.Email, "short@x");
    EXPECT_EQ(r.TruncFlags, RUXEL_TRUNC_FAX_NUMBER);
}

TEST(StoreField, NeverSplitsADoubleByteCharacter) {
    // In Shift-JIS 0x83 is a lead byte and needs the 0x41 after it. A plain cut at 40 bytes would
    // leave it alone at the end, where it could swallow whatever is placed behind it.
    CodePageScope scope(CodePage::ShiftJis);
    // 39 single bytes and then a two-byte character: it would end at byte
    // 41, so it is left out and the fax number keeps 39 bytes.
    const AddrData r = ReadCardFrom(Card({"TEL;FAX:" + std::string(39, '1') + "\x83\x41"}));
    EXPECT_EQ(std::string(r.FaxNumber), std::string(39, '1'));
    // The flag tells that text was lost, even though the 39 bytes kept are below the limit of 40.
    EXPECT_EQ(r.TruncFlags, RUXEL_TRUNC_FAX_NUMBER);
}

TEST(StoreField, ValueEndsAtANulByte) {
    // The literal is split because \0 followed by 34 would be read as the single octal escape
    // \034. The explicit length of 16 counts 8 bytes of name, 2 digits, the NUL and 5 more digits;
    // without it the string would end at the NUL.
    const AddrData r =
        ReadCardFrom(Card({std::string("TEL;FAX:12\0"
                                       "34567",
                                       16)}));
    EXPECT_STREQ(r.FaxNumber, "12");
    // Ending at a NUL is not a cut, so no flag is set for the digits behind it.
    EXPECT_EQ(r.TruncFlags, 0u);
}

// The record read must consume the END line and nothing more. Reading further would lose lines
// that the next call on the same channel needs.
TEST(ReadCardBody, StopsAtEndVcardAndLeavesTheRest) {
    ruxel::CardFile file;
    const std::string text = Card({"TEL;FAX:1"}) + "TRAILING:x\r\n";
    file.OpenBytes(text);
    AddrData r{};
    ASSERT_EQ(file.ReadNextAddress(r), 0);
    std::string name, value;
    uint32_t types;
    // The first line after the card comes next, which shows that END:VCARD itself has been used
    // up.
    ASSERT_EQ(file.ReadLine(name, types, value), 0);
    EXPECT_EQ(name, "TRAILING");
}

// The second BEGIN is just another line inside the open card, so both halves end up in one record:
// the later N replaces the first, the fax number stays and the email is added.
TEST(ReadCardBody, CardWithoutEndReadsToTheEndOfTheFile) {
    const AddrData r = ReadCardFrom(
        "BEGIN:VCARD\r\nN:One;A\r\nTEL;FAX:1\r\nBEGIN:VCARD\r\nN:Two;B\r\nEMAIL:b@x\r\n");
    EXPECT_EQ(Describe(r),
              Describe(Record({{"Name", "B Two"}, {"FaxNumber", "1"}, {"Email", "b@x"}}, 1)));
}

// ---- LoadCard and ruxelLoadVCard ---------------------------------------------

AddrData LoadFile(const std::string& path, int32_t expectedStatus = 0) {
    AddrData r;
    // The pattern makes a byte that LoadCard leaves untouched visible to the zero checks of the
    // callers.
    std::memset(&r, 0x5A, sizeof r);
    CardFile file;
    // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value.
    EXPECT_EQ(file.LoadCard(path.c_str(), r), expectedStatus) << path;
    // The file must be closed again on failure as well as on success.
    EXPECT_FALSE(file.HasOpenFile());
    return r;
}

// The fax number 0 before the BEGIN line and the END without a card are skipped, and reading stops
// at the first END that closes a card. An email from the second card would show up in the
// description.
TEST(LoadCard, FirstCardOnlyAndNothingBeforeIt) {
    TempDir dir;
    WriteBytes(dir / "v.vcf", "garbage\r\nEND:VCARD\r\nTEL;FAX:0\r\n" + Card({"TEL;FAX:1"}) +
                                  Card({"TEL;FAX:2", "EMAIL:second@x"}));
    const AddrData r = LoadFile(dir / "v.vcf");
    EXPECT_EQ(Describe(r), Describe(Record({{"FaxNumber", "1"}}, 1)));
    // The part behind the public size must be zero as well, since nothing in this card was cut.
    EXPECT_TRUE(AllZero(reinterpret_cast<const char*>(&r) + RUXEL_ADDR_PUBLIC_SIZE,
                        sizeof r - RUXEL_ADDR_PUBLIC_SIZE));
}

TEST(LoadCard, FileWithoutCardGivesAnAllZeroRecord) {
    TempDir dir;
    // The marker is matched with its case, so BEGIN:vcard opens no card, and the N line before it
    // belongs to none.
    WriteBytes(dir / "v.vcf", "N:Not;In;A;Card\r\nBEGIN:vcard\r\n");
    const AddrData r = LoadFile(dir / "v.vcf");
    // The default SendMode of 1 comes only with a card that was found, so a zero here tells an
    // empty result from a card without properties.
    EXPECT_TRUE(AllZero(&r, sizeof r)) << "SendMode must stay 0 too";
}

TEST(LoadCard, FailedReadIsReportedAndGivesNoPartialCard) {
    FileHookScope hooks;
    TempDir dir;
    WriteBytes(dir / "v.vcf", Card({"TEL;FAX:1"}));
    // Set after the file has been written, so that the failure hits the first read of LoadCard and
    // not the preparation.
    ruxel::platform::FailNthFileOp(ruxel::platform::FileOp::Read, 1, EIO);
    const AddrData r = LoadFile(dir / "v.vcf", RUXEL_E_FILE_OPEN);
    // The record held 0x5A before the call, so zeros prove that the failure path clears it.
    EXPECT_TRUE(AllZero(&r, sizeof r));
    // The error code of the failed read must still be there after LoadCard has closed the file.
    EXPECT_EQ(ruxelGetLastError(), EIO);
}

TEST(LoadVCard, CopiesExactlyThePublicPart) {
    TempDir dir;
    WriteBytes(dir / "v.vcf", Card({"N:Family;Given", "TEL;FAX:" + std::string(50, '1')}));
    unsigned char buffer[1100];
    // The marker fills the whole buffer, so a copy that runs past the public part changes a byte
    // that the loop at the end checks.
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_EQ(ruxelLoadVCard((dir / "v.vcf").c_str(), reinterpret_cast<AddrData*>(buffer)), 0);
    AddrData r;
    // Only the public part is copied, so the rest of r stays unset and must not be read.
    std::memcpy(&r, buffer, RUXEL_ADDR_PUBLIC_SIZE);
    EXPECT_STREQ(r.Name, "Given Family");
    // The 50 digits are cut to 40 as in any other read, but the caller of this function gets no
    // flag for it.
    EXPECT_EQ(std::string(r.FaxNumber), std::string(40, '1'));
    EXPECT_EQ(r.SendMode, 1);
    // Nothing past the 804 bytes: the truncation bits stay inside.
    for (std::size_t i = RUXEL_ADDR_PUBLIC_SIZE; i < sizeof buffer; ++i) {
        ASSERT_EQ(buffer[i], 0xEE) << i;
    }
}

// The zeroed output matters to a caller that ignores the status: it finds an empty record instead
// of its old bytes.
TEST(LoadVCard, FailuresZeroThePublicPartAndSetTheLastError) {
    TempDir dir;
    // Reading the last error also resets it, so this drops whatever an earlier test left behind.
    ruxelGetLastError();
    // The one byte beyond the public part is a guard against clearing too much.
    unsigned char buffer[RUXEL_ADDR_PUBLIC_SIZE + 1];
    std::memset(buffer, 0xEE, sizeof buffer);
    auto* out = reinterpret_cast<AddrData*>(buffer);
    EXPECT_EQ(ruxelLoadVCard((dir / "missing.vcf").c_str(), out), RUXEL_E_FILE_OPEN);
    EXPECT_TRUE(AllZero(buffer, RUXEL_ADDR_PUBLIC_SIZE));
    EXPECT_EQ(buffer[RUXEL_ADDR_PUBLIC_SIZE], 0xEE);
    EXPECT_EQ(ruxelGetLastError(), ruxel::test::kMissingFileError);
    // The second call returns 0 because the first one took the error away.
    EXPECT_EQ(ruxelGetLastError(), 0);

    // The call before left zeros, so the marker is written again; otherwise the zero check would
    // pass without any clearing.
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_EQ(ruxelLoadVCard(nullptr, out), RUXEL_E_FILE_OPEN);
    EXPECT_TRUE(AllZero(buffer, RUXEL_ADDR_PUBLIC_SIZE));
    EXPECT_EQ(ruxelGetLastError(), ruxel::platform::kInvalidArgumentError);
    // The file is missing too, yet the error is the one for an invalid argument, so the null
    // output decides the error and not the path.
    EXPECT_EQ(ruxelLoadVCard((dir / "missing.vcf").c_str(), nullptr), RUXEL_E_FILE_OPEN);
    EXPECT_EQ(ruxelGetLastError(), ruxel::platform::kInvalidArgumentError);
    // None of the failed loads may create a file under the name it was given.
    EXPECT_TRUE(dir.Entries().empty());
}

// ---- Files as other programs export them --------------------------------------

TEST(ExportStyles, VCard21WithQuotedPrintableAndCharsets) {
    // The escapes =FC and =DF go into Name and Street as three characters each. The whole record
    // is compared, so State, Honorific and DeviceAddress, which are not listed, must be empty.
    const AddrData r = ReadCardFrom(Fixture("style_21_quoted_printable.vcf"));
    // Values are taken literally: nothing is decoded.
    EXPECT_EQ(Describe(r), Describe(Record({{"Name", "J=FCrgen M=FCller"},
                                            {"Company", "Beispiel GmbH"},
                                            {"Department", "Vertrieb"},
                                            {"Title", "Leiter"},
                                            {"Street", "Hauptstra=DFe 1"},
                                            {"City", "Berlin"},
                                            {"PostalCode", "10115"},
                                            {"Country", "Deutschland"},
                                            {"WorkPhone", "+49 30 1234567"},
                                            {"HomePhone", "+49 30 7654321"},
                                            {"MobilePhone", "+49 170 1234567"},
                                            {"FaxNumber", "+49 30 1234568"},
                                            {"Email", "juergen@example.com"}},
                                           1)));
}

TEST(ExportStyles, VCard30WithTypeParametersAndGroupPrefixes) {
    // HomePhone is not listed and therefore must be empty. Property names are matched as a whole,
    // so a prefix such as item1. makes a line unknown to the reader.
    const AddrData r = ReadCardFrom(Fixture("style_30_type_params.vcf"));
    // item1.ADR is not ADR: the home address is the one kept.
    EXPECT_EQ(Describe(r), Describe(Record({{"Name", "Johnny Appleseed"},
                                            {"Honorific", "Mr."},
                                            {"Company", "Example Inc."},
                                            {"Title", "Engineer"},
                                            {"Street", "2 Home Road"},
                                            {"City", "Hometown"},
                                            {"State", "CA"},
                                            {"PostalCode", "95000"},
                                            {"Country", "USA"},
                                            {"WorkPhone", "(555) 555-1212"},
                                            {"MobilePhone", "(555) 555-3434"},
                                            {"FaxNumber", "(555) 555-5656"},
                                            {"Email", "johnny@example.com"}},
                                           1)));
}

TEST(ExportStyles, VCard40InLowerCase) {
    // The card itself is opened here, because a record with the default SendMode comes out. Only
    // the value of the fax line is a URI, and the text before its colon is what remains.
    const AddrData r = ReadCardFrom(Fixture("style_40_lower_case.vcf"));
    // Lower-case properties are not read; a URI value is cut at its colon.
    EXPECT_EQ(Describe(r),
              Describe(Record({{"FaxNumber", "tel"}, {"Email", "jane@example.com"}}, 1)));
    // Lowering the whole text also changes the BEGIN line, so this time no card is found and
    // SendMode stays 0 too.
    std::string all = Fixture("style_40_lower_case.vcf");
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes from 0x80 up become where char is signed.
    for (char& c : all) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const AddrData lower = ReadCardFrom(all);
    EXPECT_TRUE(AllZero(&lower, sizeof lower)) << "begin:vcard is no card";
}

// ---- Hostile files --------------------------------------------------------------

TEST(HostileInput, GarbageNulBytesAndEndlessCards) {
    // The fixed second argument and size keep this input the same from run to run, provided the
    // helper draws from nothing else.
    const std::string garbage = ruxel::test::Garbage(512 * 1024, 12345);
    // The array form keeps the NULs inside the text. sizeof less 1 drops only the closing
    // terminator, whereas a string built from the bare pointer would end after the first
    // BEGIN:VCARD.
    const char kNuls[] = "BEGIN:VCARD\0\r\nBEGIN:VCARD\r\nN:\0\0;\0\r\nTEL;FAX:\0\0\0\r\n";
    // Aside from noise, the rows stress one thing each: four million empty components, a single
    // value of 4 MiB, long runs of LF or CR with no property between them, and numbers too large
    // for 32 bits, the first even for 64.
    const std::string cases[] = {
        garbage,
        "BEGIN:VCARD\r\n" + garbage,
        std::string(kNuls, sizeof kNuls - 1),
        "BEGIN:VCARD\r\nN:" + std::string(4 * 1024 * 1024, ';') + "\r\n",
        "BEGIN:VCARD\r\nADR:" + std::string(4 * 1024 * 1024, 'a') + "\r\nEND:VCARD",
        "BEGIN:VCARD\r\n" + std::string(200 * 1024, '\n'),
        "BEGIN:VCARD\r\n" + std::string(1024 * 1024, '\r'),
        "BEGIN:VCARD\r\nSEND:99999999999999999999999\r\nLONGCALL:-99999999999999\r\n",
    };
    // No content is expected for these inputs, only that reading comes to an end and leaves usable
    // fields.
    for (const std::string& text : cases) {
        const AddrData r = ReadCardFrom(text);
        for (const auto& f : ruxel::test::kTextFields) {
            const char* field = reinterpret_cast<const char*>(&r) + f.offset;
            // The length must be below the field size, so a terminator lies inside the field and C
            // string functions can stop there.
            EXPECT_LT(ruxel::FieldLength(field, f.size), f.size) << f.name << " unterminated";
        }
    }
    // The same through a file.
    TempDir dir;
    // LoadCard reads through its own file handling here, and garbage inside a card is no error:
    // the status must still be 0.
    WriteBytes(dir / "g.vcf", "BEGIN:VCARD\r\n" + garbage);
    AddrData r;
    CardFile file;
    EXPECT_EQ(file.LoadCard((dir / "g.vcf").c_str(), r), 0);
}

}  // namespace
