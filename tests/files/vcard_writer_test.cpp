// The vCard writer: the two card forms line by line, the name split, round
// trips through the reader, and ruxelSaveVCard's failures.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "card_test_util.h"
#include "common/library_state.h"
#include "files/card_file.h"

namespace {

using ruxel::CardFile;
using ruxel::CardMode;
using ruxel::OpenMode;
using ruxel::test::Card;
using ruxel::test::Describe;
using ruxel::test::Exists;
using ruxel::test::Fixture;
#ifndef _WIN32
using ruxel::test::ModeOf;
#endif
using ruxel::test::ReadBytes;
using ruxel::test::ReadCardFrom;
using ruxel::test::Record;
#ifndef _WIN32
using ruxel::test::RunInChild;
#endif
using ruxel::test::TempDir;
using ruxel::test::WriteBytes;

// The bytes WriteCard gives for a record.
std::string CardText(const AddrData& r, CardMode mode) {
    // Each call writes one card to a new file. The bytes are read back only after Close, because
    // until then the written text need not be in the target. The checks are EXPECT and not ASSERT
    // because an ASSERT can only return from a void function; a failed step is reported and
    // whatever bytes are there are still returned.
    TempDir dir;
    CardFile file;
    EXPECT_EQ(file.Open((dir / "c").c_str(), OpenMode::CreateForWrite), 0);
    EXPECT_EQ(file.WriteCard(r, mode), 0);
    EXPECT_EQ(file.Close(), 0);
    return ReadBytes(dir / "c");
}

// The two arguments after the fields are SendMode and LongCall; LongCall is left out here. The
// record is compared byte for byte with two fixture files, so a change to any field here needs the
// same change in both. The failure tests below reuse it merely as a valid record.
const AddrData kExample = Record({{"Name", "Given Middle Family"},
                                  {"Honorific", "Dr."},
                                  {"Company", "Firm"},
                                  {"Department", "Sales"},
                                  {"City", "Town"},
                                  {"FaxNumber", "0123"}},
                                 1);

TEST(WriteCard, ExampleCardsByteForByte) {
    EXPECT_EQ(CardText(kExample, CardMode::StandAlone), Fixture("standalone_example.vcf"));
    EXPECT_EQ(CardText(kExample, CardMode::InBook), Fixture("inbook_example.txt"));
}

TEST(WriteCard, SaveVCardWritesTheStandAloneForm) {
    TempDir dir;
    // The public call takes no mode, so comparing with the same fixture as CardMode::StandAlone
    // pins which form it picks.
    ASSERT_EQ(ruxelSaveVCard((dir / "e.vcf").c_str(), &kExample), 0);
    EXPECT_EQ(ReadBytes(dir / "e.vcf"), Fixture("standalone_example.vcf"));
#ifndef _WIN32
    EXPECT_EQ(ModeOf(dir / "e.vcf"), 0660);
#endif
    // The target must be the only entry: the file that a replacement writes beside it has to be
    // gone by the time the call returns.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"e.vcf"});
}

TEST(WriteCard, EveryLineInItsOrderAndForm) {
    // Nearly every field has its own value, so two fields written in each other's place change the
    // text. SendMode and LongCall are both 65535, which shows that values this large are written
    // out in full as decimal numbers.
    const AddrData full = Record({{"Name", "A B"},
                                  {"Honorific", "Hon"},
                                  {"Company", "Co"},
                                  {"Department", "Dep"},
                                  {"Title", "Ti"},
                                  {"Street", "St"},
                                  {"City", "Ci"},
                                  {"State", "Sta"},
                                  {"PostalCode", "PC"},
                                  {"Country", "Cou"},
                                  {"WorkPhone", "1"},
                                  {"HomePhone", "2"},
                                  {"FaxNumber", "3"},
                                  {"MobilePhone", "4"},
                                  {"Email", "e@x"},
                                  {"DeviceAddress", "d@x"}},
                                 65535, 65535);
    // This form alone has VERSION, FN and the type words on ADR and EMAIL. DeviceAddress, SendMode
    // and LongCall are set in the record but must leave no trace here.
    EXPECT_EQ(CardText(full, CardMode::StandAlone),
              "BEGIN:VCARD\r\nVERSION:2.1\r\nN:B;A;;Hon;\r\nFN:A B\r\nORG:Co;Dep\r\nTITLE:Ti\r\n"
              "ADR;WORK:;;St;Ci;Sta;PC;Cou\r\nTEL;WORK;VOICE:1\r\nTEL;HOME;VOICE:2\r\n"
              "TEL;FAX:3\r\nTEL;CELL:4\r\nEMAIL;PREF;INTERNET:e@x\r\nEND:VCARD\r\n");
    // The in-book form drops VERSION and FN, writes ADR and EMAIL without type words, and adds
    // NDV, SEND and LONGCALL before END.
    EXPECT_EQ(CardText(full, CardMode::InBook),
              "BEGIN:VCARD\r\nN:B;A;;Hon;\r\nORG:Co;Dep\r\nTITLE:Ti\r\n"
              "ADR:;;St;Ci;Sta;PC;Cou\r\nTEL;WORK;VOICE:1\r\nTEL;HOME;VOICE:2\r\n"
              "TEL;FAX:3\r\nTEL;CELL:4\r\nEMAIL:e@x\r\nNDV:d@x\r\nSEND:65535\r\n"
              "LONGCALL:65535\r\nEND:VCARD\r\n");
}

TEST(WriteCard, LinesLeftOutWhenNotSet) {
    // A line is left out when all its parts are empty, but once one part is set the empty ones
    // before it keep their separators. Department alone gives "ORG:;D", and Country alone gives
    // six semicolons before "C", because the reader tells the parts apart by position. A Honorific
    // without a Name does not start an N line.
    const struct {
        AddrData record;
        CardMode mode;
        const char* text;
    } cases[] = {
        {Record({}), CardMode::StandAlone, "BEGIN:VCARD\r\nVERSION:2.1\r\nEND:VCARD\r\n"},
        {Record({}), CardMode::InBook, "BEGIN:VCARD\r\nEND:VCARD\r\n"},
        {Record({{"Honorific", "Dr."}}), CardMode::InBook, "BEGIN:VCARD\r\nEND:VCARD\r\n"},
        {Record({{"Department", "D"}}), CardMode::InBook, "BEGIN:VCARD\r\nORG:;D\r\nEND:VCARD\r\n"},
        {Record({{"Country", "C"}}), CardMode::InBook,
         "BEGIN:VCARD\r\nADR:;;;;;;C\r\nEND:VCARD\r\n"},
        {Record({}, 0, 9), CardMode::InBook, "BEGIN:VCARD\r\nLONGCALL:9\r\nEND:VCARD\r\n"},
        {Record({{"DeviceAddress", "d"}}, 3), CardMode::StandAlone,
         "BEGIN:VCARD\r\nVERSION:2.1\r\nEND:VCARD\r\n"},
        {Record({{"Email", "e"}}), CardMode::StandAlone,
         "BEGIN:VCARD\r\nVERSION:2.1\r\nEMAIL;PREF;INTERNET:e\r\nEND:VCARD\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(CardText(c.record, c.mode), c.text);
}

TEST(WriteCard, NameSplitByTheNumberOfBlanks) {
    // The count of blanks picks the form: none gives only a given name, one gives given and
    // family, two add a middle name, three add a suffix, and from four on the whole text goes into
    // the given name. Blanks are counted singly, so "Two  Blanks" has two and gets an empty middle
    // name, while "a  b  c" has four and stays in one piece.
    const struct {
        const char* name;
        const char* nLine;
        const char* readBack;
    } cases[] = {
        {"Single", "N:;Single;;H;", "Single"},
        {"Given Family", "N:Family;Given;;H;", "Given Family"},
        {"Given Middle Family", "N:Family;Given;Middle;H;", "Given Middle Family"},
        {"Given Middle Family Jr.", "N:Family;Given;Middle;H;Jr.", "Given Middle Family Jr."},
        {"A B C D E", "N:;A B C D E;;H;", "A B C D E"},
        {" Leading", "N:Leading;;;H;", "Leading"},
        {"Trailing ", "N:;Trailing;;H;", "Trailing"},
        {"Two  Blanks", "N:Blanks;Two;;H;", "Two Blanks"},
        {"a  b  c", "N:;a  b  c;;H;", "a  b  c"},
    };
    for (const auto& c : cases) {
        // The Honorific is set in each case to show that it keeps the fourth place however the
        // name is split.
        const AddrData r = Record({{"Name", c.name}, {"Honorific", "H"}});
        const std::string text = CardText(r, CardMode::InBook);
        EXPECT_EQ(text, std::string("BEGIN:VCARD\r\n") + c.nLine + "\r\nEND:VCARD\r\n") << c.name;
        // Reading joins the parts that are not empty with one blank each. Leading, trailing and
        // doubled blanks are therefore lost when the name was split, as "Two  Blanks" comes back
        // as "Two Blanks", but doubled ones survive in "a  b  c", which was never split.
        const AddrData back = ReadCardFrom(text);
        EXPECT_STREQ(back.Name, c.readBack) << c.name;
        EXPECT_STREQ(back.Honorific, "H");
    }
}

TEST(WriteCard, BlanksAreCountedByCharacter) {
    // In Shift_JIS the 0x20 after the lead byte 0x81 is its trail byte, not
    // a blank: the name has one blank.
    ruxel::test::CodePageScope scope(ruxel::platform::CodePage::ShiftJis);
    // The bytes are 81 20 78 20 79. Counted by byte there would be two blanks, giving the given
    // name 81, the middle name "x" and the family name "y". Counted by character only the second
    // 20 is a blank, so 81 20 78 is the given name and "y" the family name.
    const AddrData r = Record({{"Name", "\x81 x y"}});
    EXPECT_EQ(CardText(r, CardMode::InBook), "BEGIN:VCARD\r\nN:y;\x81 x;;;\r\nEND:VCARD\r\n");
}

TEST(WriteCard, FieldsWithoutTerminatorStayInsideTheirField) {
    AddrData r = Record({{"Honorific", "H"}});
    // With no zero in the field, the writer has to stop at the field's size. Reading on would put
    // bytes of the following memory between the last "n" and the semicolons.
    std::memset(r.Name, 'n', sizeof r.Name);  // 65 bytes, no zero
    const std::string text = CardText(r, CardMode::InBook);
    EXPECT_EQ(text, "BEGIN:VCARD\r\nN:;" + std::string(65, 'n') + ";;H;\r\nEND:VCARD\r\n");
}

// ---- Round trips ----------------------------------------------------------

TEST(RoundTrip, StandAloneCardKeepsThePublicFields) {
    TempDir dir;
    // Three blanks in the name fill all the name parts, and the Honorific fills the fourth, so the
    // whole N line takes part in the round trip.
    const AddrData in = Record({{"Name", "Given Middle Family Jr."},
                                {"Honorific", "Prof."},
                                {"Company", "Company"},
                                {"Department", "Department"},
                                {"Title", "Title"},
                                {"Street", "Street 1"},
                                {"City", "City"},
                                {"State", "State"},
                                {"PostalCode", "12345"},
                                {"Country", "Country"},
                                {"WorkPhone", "+1 111"},
                                {"HomePhone", "+2 222"},
                                {"FaxNumber", "+3 333"},
                                {"MobilePhone", "+4 444"},
                                {"Email", "mail@example.com"},
                                {"DeviceAddress", "device@example.com"}},
                               2, 5);
    ASSERT_EQ(ruxelSaveVCard((dir / "r.vcf").c_str(), &in), 0);
    AddrData out;
    // Zeroing first gives every byte that the load might leave alone a known value for the
    // comparison.
    std::memset(&out, 0, sizeof out);
    ASSERT_EQ(ruxelLoadVCard((dir / "r.vcf").c_str(), &out), 0);
    // The stand-alone form carries no NDV, SEND or LONGCALL.
    AddrData expected = in;
    std::memset(expected.DeviceAddress, 0, sizeof expected.DeviceAddress);
    // A card without a SEND line reads back as SendMode 1, so the 2 that went in is not expected
    // to return. LongCall falls back to 0 in the same way.
    expected.SendMode = 1;
    expected.LongCall = 0;
    EXPECT_EQ(Describe(out), Describe(expected));
}

TEST(RoundTrip, DocumentedLosses) {
    // Each pair is the record written and the record expected back. "A;B" is written as "ORG:A;B",
    // which reads as two components, so B lands in Department. TITLE has no components, so its
    // semicolon stays in the value.
    const struct {
        AddrData in;
        AddrData back;
    } cases[] = {
        // A semicolon shifts the components, a colon cuts the value.
        {Record({{"Company", "A;B"}}, 1), Record({{"Company", "A"}, {"Department", "B"}}, 1)},
        {Record({{"FaxNumber", "12:34"}}, 1), Record({{"FaxNumber", "12"}}, 1)},
        {Record({{"Title", "T;x"}}, 1), Record({{"Title", "T;x"}}, 1)},
        // A Honorific beside an empty Name is lost.
        {Record({{"Honorific", "Dr."}}, 1), Record({}, 1)},
        // SendMode 0 writes no SEND line and reads back as 1.
        {Record({{"FaxNumber", "1"}}, 0), Record({{"FaxNumber", "1"}}, 1)},
        // E-mail and device addresses come back cut to 60 bytes and marked.
        {Record({{"Email", std::string(64, 'e')}, {"DeviceAddress", std::string(61, 'd')}}, 3),
         [] {
             // Record has no argument for TruncFlags here, so the flags are set afterwards. The
             // inputs are 64 and 61 bytes long: being one byte over the 60 is already enough to be
             // cut and marked.
             AddrData r = Record(
                 {{"Email", std::string(60, 'e')}, {"DeviceAddress", std::string(60, 'd')}}, 3);
             r.TruncFlags = RUXEL_TRUNC_EMAIL | RUXEL_TRUNC_DEVICE_ADDRESS;
             return r;
         }()},
    };
    for (const auto& c : cases) {
        // The in-book form is used because it is the one that carries the device address and
        // SendMode.
        const AddrData back = ReadCardFrom(CardText(c.in, CardMode::InBook));
        EXPECT_EQ(Describe(back), Describe(c.back)) << Describe(c.in);
    }
}

// ---- ruxelSaveVCard failures ----------------------------------------------

TEST(SaveVCard, NullArgumentsWriteNothing) {
    TempDir dir;
    ruxelGetLastError();
    EXPECT_EQ(ruxelSaveVCard(nullptr, &kExample), RUXEL_E_FILE_OPEN);
    EXPECT_EQ(ruxelGetLastError(), ruxel::platform::kInvalidArgumentError);
    // The record is checked before the path is used, so the empty directory below also proves that
    // no file was created for a card that cannot be written.
    EXPECT_EQ(ruxelSaveVCard((dir / "x.vcf").c_str(), nullptr), RUXEL_E_FILE_OPEN);
    EXPECT_EQ(ruxelGetLastError(), ruxel::platform::kInvalidArgumentError);
    EXPECT_TRUE(dir.Entries().empty());
}

TEST(SaveVCard, FileInUseOrMissingDirectoryIsRefusedAndKept) {
    TempDir dir;
    const std::string path = dir / "held.vcf";
    WriteBytes(path, "old");
    {
        CardFile holder;
        // A shared reader is enough to block the save, since replacing a file needs it
        // exclusively. The holder's block ends before the content is checked.
        ASSERT_EQ(holder.Open(path.c_str(), OpenMode::ReadShared), 0);
        EXPECT_EQ(ruxelSaveVCard(path.c_str(), &kExample), RUXEL_E_FILE_OPEN);
        EXPECT_EQ(ruxelGetLastError(), ruxel::test::kHeldFileError);
    }
    EXPECT_EQ(ReadBytes(path), "old");
    // The save does not create missing directories; the failure is reported as one of opening.
    EXPECT_EQ(ruxelSaveVCard((dir / "no/such.vcf").c_str(), &kExample), RUXEL_E_FILE_OPEN);
    EXPECT_EQ(ruxelGetLastError(), ruxel::test::kMissingPathError);
}

#ifndef _WIN32
TEST(SaveVCard, ReadOnlyFileIsRefused) {
    TempDir dir;
#ifndef _WIN32
    // The child gives up root and still has to be able to create files in this directory.
    // Otherwise the directory could cause the refusal, and the test would say nothing about the
    // mode of the file itself.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
#endif
    const std::string path = dir / "ro.vcf";
    WriteBytes(path, "old");
#ifndef _WIN32
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
#endif
    // Run without root rights, so that the mode bits apply.
    const int result = RunInChild([&] {
        // The exit code separates a setup that failed (99) from a wrong result (1), since the
        // child can hand back only a number.
        if (!ruxel::test::DropRoot()) return 99;
        const int32_t status = ruxelSaveVCard(path.c_str(), &kExample);
        const int32_t error = ruxelGetLastError();
        return status == RUXEL_E_FILE_OPEN && error == EACCES ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadBytes(path), "old");
}
#endif

#ifndef _WIN32
TEST(SaveVCard, FileSizeLimitMidWriteKeepsTheOldFile) {
    // The child may write at most 100 bytes per file: the card is cut short
    // by EFBIG, and the old file must stay whole.
    TempDir dir;
    const std::string path = dir / "big.vcf";
    const std::string old = "BEGIN:VCARD\r\nN:Old;Card\r\nEND:VCARD\r\n";
    WriteBytes(path, old);
    // The three values alone are 240 bytes, and the name appears in both N and FN, so the card is
    // well past the 100 bytes allowed.
    const AddrData big = Record({{"Name", std::string(60, 'n')},
                                 {"Street", std::string(120, 's')},
                                 {"Email", std::string(60, 'e')}});
    const int result = RunInChild([&] {
        // The default action of SIGXFSZ ends the process. Ignoring it turns the excess into a
        // write that fails with EFBIG, which the save can then report.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit belongs to the child process alone, so the parent can still write the full
        // card below.
        const rlimit limit{100, 100};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 99;
        const int32_t status = ruxelSaveVCard(path.c_str(), &big);
        const int32_t error = ruxelGetLastError();
        if (status != RUXEL_E_FILE_WRITE) return 1;
        return error == EFBIG ? 0 : 2;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"big.vcf"}) << "temporary file left";
    // Without the limit the same save works.
    EXPECT_EQ(ruxelSaveVCard(path.c_str(), &big), 0);
    EXPECT_EQ(ReadBytes(path), CardText(big, CardMode::StandAlone));
}
#endif

TEST(SaveVCard, EveryFailingStepOfTheReplacementReturnsFileWrite) {
    using ruxel::platform::FileOp;
    ruxel::test::FileHookScope hooks;
    TempDir dir;
    const std::string path = dir / "c.vcf";
    WriteBytes(path, "old");
    // Each pass makes the first operation of one kind fail. As the old content and the single
    // entry are checked every time, the next pass starts from the same state.
    for (const FileOp op :
         {FileOp::Write, FileOp::Flush, FileOp::Sync, FileOp::Close, FileOp::Rename}) {
        ruxel::platform::FailNthFileOp(op, 1, ENOSPC);
        EXPECT_EQ(ruxelSaveVCard(path.c_str(), &kExample), RUXEL_E_FILE_WRITE);
        EXPECT_EQ(ruxelGetLastError(), ENOSPC);
        EXPECT_EQ(ReadBytes(path), "old");
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"c.vcf"});
    }
    // A failing open is a refused open.
    ruxel::platform::FailNthFileOp(FileOp::Open, 1, EMFILE);
    EXPECT_EQ(ruxelSaveVCard(path.c_str(), &kExample), RUXEL_E_FILE_OPEN);
    EXPECT_EQ(ruxelGetLastError(), EMFILE);
    EXPECT_TRUE(Exists(path));
}

}  // namespace
