// The card readers and writers held against the oracle of card_oracle.h on
// random input in every code page: the same lines (name, type bits, value),
// the same records and groups of a book load, the same first card of a
// stand-alone import, and the same bytes of every book and card written.
//
// RUXELAB_DIFF_FILES and RUXELAB_DIFF_BOOKS set the number of random files
// and books (defaults are small enough for every test run; the full check
// is RUXELAB_DIFF_FILES=100000 RUXELAB_DIFF_BOOKS=5000).
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "card_oracle.h"
#include "card_test_util.h"
#include "files/card_file.h"
#include "platform/file_test_util.h"

namespace ruxel::test {
namespace {

using platform::CodePage;

// Both random tests index this table with i % 6, so the divisor has to follow the number of
// entries: a seventh would not be reached, and a removed one would be read past the end.
constexpr CodePage kPages[] = {CodePage::Utf8, CodePage::ShiftJis, CodePage::Gbk,
                               CodePage::Uhc,  CodePage::Big5,     CodePage::SingleByte};
// Handed to the oracle and applied to the loops in ExpectSameLoad, so both sides stop at the same
// record however large a count the text claims.
constexpr uint32_t kMaxRecords = 5000;

// atoi yields 0 for text that does not start with a number, so an unset variable, an empty one,
// abc, 0 and a negative number give the fallback.
int Count(const char* variable, int fallback) {
    const char* text = std::getenv(variable);
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

// Random card-file text: real property lines and blocks mixed with noise,
// long values, lead bytes before separators, NULs, every kind of line end.
class TextMaker {
 public:
    // One generator feeds the whole text, so a seed from a failure message rebuilds the same file
    // until a draw is added, dropped or reordered.
    explicit TextMaker(uint32_t seed) : rng_(seed) {}

    // Appends 0 to 59 blocks, then goes on while the text is shorter than minBytes. With minBytes
    // 0 and a first draw of 0 the result is an empty file.
    std::string File(std::size_t minBytes) {
        std::string out;
        const int lines = Pick(60);
        for (int i = 0; i < lines || out.size() < minBytes; ++i) Block(out);
        // One byte goes, not a whole line end: after CR LF a lone CR is left as the last byte.
        if (Pick(4) == 0 && !out.empty()) out.pop_back();  // no last line end
        return out;
    }

 private:
    int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

    // CR LF stands twice in the table, so about a third of the ends are ordinary. After a lone CR
    // the next property follows with no LF between.
    void End(std::string& out) {
        static const char* const kEnds[] = {"\r\n", "\n", "\r\n", "\r\r\n", "\n\n", "\r"};
        out += kEnds[Pick(6)];
    }

    void Piece(std::string& out) {
        // Beside whole type words stand near misses, such as WOR, VOIC and CA without their last
        // letter and home in lower case. Pick(24) below has to follow the length of this table.
        static const char* const kWords[] = {
            "HOME",     "CELL",  "WORK",  "FAX", "PREF",  "BBS",    "CAR",    "VIDEO",
            "ISDN",     "PCS",   "PAGER", "MSG", "MODEM", "POSTAL", "PARCEL", "DOM",
            "INTERNET", "VOICE", "TYPE=", "WOR", "VOIC",  "home",   "CA",     "INTERNE"};
        switch (Pick(10)) {
            case 0:
            case 1:
                out += kWords[Pick(24)];
                break;
            case 2:
                out += ":;= ,"[Pick(5)];
                break;
            case 3:  // a lead byte, often before a separator
                // Gives 0x81 to 0xFE. Of the six bytes that may follow, a colon, semicolon, LF or
                // blank is too low to be a second byte in the double-byte code pages, while 0x40
                // and 0xA1 can complete a character in some of them. A reader that skipped two
                // bytes at any lead byte would step over a separator.
                out += static_cast<char>(0x81 + Pick(0x7E));
                out += ":;\n \x40\xA1"[Pick(6)];
                break;
            case 4:
                // The cast makes about half the numbers negative, and the shift spreads their
                // size: by 0 the full 32-bit range stays, by 30 only -2 to 1.
                out += std::to_string(static_cast<int>(rng_()) >> Pick(31));
                break;
            case 5:
                out += static_cast<char>(rng_());
                break;
            case 6: {  // UTF-8 text
                static const char* const kUtf8[] = {"\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80",
                                                    "\xE2\x82"};
                out += kUtf8[Pick(4)];
                break;
            }
            default: {
                const int n = Pick(Pick(8) == 0 ? 200 : 20);
                for (int k = 0; k < n; ++k) out += static_cast<char>('a' + Pick(26));
            }
        }
    }

    void Value(std::string& out) {
        const int n = Pick(Pick(6) == 0 ? 40 : 8);
        for (int k = 0; k < n; ++k) Piece(out);
    }

    void Property(std::string& out) {
        static const char* const kNames[] = {"N",
                                             "ORG",
                                             "TITLE",
                                             "ADR",
                                             "TEL",
                                             "EMAIL",
                                             "NDV",
                                             "SEND",
                                             "LONGCALL",
                                             "FN",
                                             "VERSION",
                                             "BEGIN",
                                             "END",
                                             "ANUM",
                                             "GNUM",
                                             "GN",
                                             "MEMNUM",
                                             "MEMBER",
                                             " N",
                                             "TEL;",
                                             "X-ADR",
                                             "tel",
                                             "ADR;WORK",
                                             "TEL;WORK;VOICE",
                                             "TEL;HOME;VOICE",
                                             "TEL;FAX",
                                             "TEL;CELL",
                                             "ADR;HOME",
                                             "ADR;POSTAL",
                                             "EMAIL;PREF;INTERNET",
                                             "TEL;WORK;FAX",
                                             "TEL;HOME;FAX",
                                             "ADR;WORK;CHARSET=UTF-8",
                                             "ADR;HOME;CHARSET=UTF-8",
                                             "NOTE;ENCODING=QUOTED-PRINTABLE"};
        if (Pick(12) != 0) out += kNames[Pick(static_cast<int>(std::size(kNames)))];
        // A colon among these random parameters comes before the one written below, so the place
        // where head and value part is itself random.
        if (Pick(3) == 0) {
            out += ';';
            Value(out);
        }
        if (Pick(10) != 0) out += ':';
        Value(out);
        End(out);
    }

    void Block(std::string& out) {
        switch (Pick(8)) {
            case 0:
            case 1: {
                out += "BEGIN:VCARD";
                End(out);
                const int n = Pick(14);
                for (int k = 0; k < n; ++k) Property(out);
                // One card in eight lacks its END line. A bare line end is still written, and the
                // next block starts inside the open card.
                if (Pick(8) != 0) out += "END:VCARD";
                End(out);
                break;
            }
            case 2: {
                out += "BEGIN:GRP";
                End(out);
                const int n = Pick(5);
                for (int k = 0; k < n; ++k) {
                    static const char* const kGroup[] = {"GN:", "MEMNUM:", "MEMBER:", "GN;X:"};
                    out += kGroup[Pick(4)];
                    if (Pick(2) == 0) {
                        const int m = Pick(60);
                        for (int j = 0; j < m; ++j) {
                            if (j > 0) out += Pick(10) == 0 ? ";;" : ";";
                            out += std::to_string(static_cast<int>(rng_() % 200000) - 100);
                        }
                    } else {
                        Value(out);
                    }
                    End(out);
                }
                if (Pick(8) != 0) out += "END:GRP";
                End(out);
                break;
            }
            case 3:
                out += Pick(2) == 0 ? "ANUM:" : "GNUM:";
                out += Pick(5) == 0 ? " -" : "";
                out += std::to_string(Pick(40));
                End(out);
                break;
            default:
                Property(out);
        }
    }

    std::mt19937 rng_;
};

std::string Which(CodePage cp, uint32_t seed) {
    return "code page " + std::to_string(static_cast<int>(cp)) + ", seed " + std::to_string(seed);
}

// The lines of an open channel against the oracle's.
void ExpectSameLines(CardFile& file, std::string_view bytes, CodePage cp, const std::string& what) {
    oracle::Reader reader(bytes, cp);
    std::string name, value;
    uint32_t types = 0;
    oracle::Line expected;
    for (int k = 0;; ++k) {
        // Both sides take one step before anything is compared, and the end must come at the same
        // k, so either flag can then end the loop.
        const bool more = reader.NextLine(expected);
        const int32_t status = file.ReadLine(name, types, value);
        ASSERT_EQ(status == RUXEL_OK, more) << what << ", line " << k;
        if (!more) break;
        ASSERT_EQ(name, expected.name) << what << ", line " << k;
        ASSERT_EQ(value, expected.value) << what << ", line " << k;
        ASSERT_EQ(types, oracle::ParseTypes(expected.head, cp)) << what << ", line " << k;
    }
}

// The book load sequence of an open channel against the oracle's.
void ExpectSameLoad(CardFile& file, std::string_view bytes, CodePage cp, const std::string& what) {
    const oracle::LoadedBook expected = oracle::LoadBook(bytes, cp, kMaxRecords);
    // A negative count turns into a large one here, -1 into 4294967295, and the loop then ends at
    // kMaxRecords or at the first read that finds no address.
    const auto a = static_cast<uint32_t>(file.ReadAddressCount());
    file.Rewind();
    std::size_t i = 0;
    for (; i < a && i < kMaxRecords; ++i) {
        AddrData r;
        // memcmp below also covers padding, so the record is cleared as raw bytes first.
        std::memset(&r, 0, sizeof r);
        if (file.ReadNextAddress(r) != RUXEL_OK) break;
        ASSERT_LT(i, expected.addresses.size()) << what;
        ASSERT_EQ(std::memcmp(&r, &expected.addresses[i], sizeof r), 0)
            << what << ", address " << i << "\n"
            << Describe(r) << "\nexpected\n"
            << Describe(expected.addresses[i]);
    }
    // A failed read ends the loop without an error of its own; this check catches a load that
    // stopped sooner than the oracle's.
    ASSERT_EQ(i, expected.addresses.size()) << what;
    // No Rewind comes before this: the group count is asked for right where the address loop left
    // the channel, and that order of calls is part of what is compared.
    const auto g = static_cast<uint32_t>(file.ReadGroupCount());
    file.Rewind();
    std::size_t j = 0;
    for (; j < g && j < kMaxRecords; ++j) {
        GroupData group;
        std::memset(&group, 0, sizeof group);
        if (file.ReadNextGroup(group) != RUXEL_OK) break;
        ASSERT_LT(j, expected.groups.size()) << what;
        ASSERT_EQ(std::memcmp(&group, &expected.groups[j], sizeof group), 0)
            << what << ", group " << j;
    }
    ASSERT_EQ(j, expected.groups.size()) << what;
}

TEST(ReaderDifferential, RandomFilesReadAsTheOracleReadsThem) {
    const int files = Count("RUXELAB_DIFF_FILES", 3000);
    TempDir dir;
    const std::string path = dir / "random.txt";
    for (int i = 0; i < files; ++i) {
        // The multiplier is odd, so different i give different seeds modulo 2^32: file 0 has seed
        // 17 and file 1 has 2654435778.
        const auto seed = static_cast<uint32_t>(i) * 2654435761u + 17u;
        const CodePage cp = kPages[i % 6];
        // CardFile is given no code page here while the oracle is passed cp, so the scope has to
        // be in place before the file is read.
        CodePageScope scope(cp);
        // Every 50th file goes through a real file, some of them larger than
        // the read buffer so that lines span two reads.
        const bool onDisk = i % 50 == 0;
        // The stand-alone import of every fifth file (its first card).
        const bool imported = i % 5 == 0;
        TextMaker maker(seed);
        // Every second file on disk, numbers 0, 100, 200 and so on, is made at least 200000 bytes
        // long, less the byte that File may drop.
        const std::string bytes = maker.File(onDisk && i % 100 == 0 ? 200000 : 0);
        const std::string what = Which(cp, seed);
        CardFile file;
        if (onDisk) {
            WriteBytes(path, bytes);
            ASSERT_EQ(file.Open(path.c_str(), OpenMode::ReadShared), RUXEL_OK);
        } else {
            file.OpenBytes(bytes);
        }
        ExpectSameLines(file, bytes, cp, what);
        // A failed ASSERT leaves only the helper it stands in, so the test has to look for it and
        // stop itself.
        if (HasFatalFailure()) return;
        file.Rewind();
        ExpectSameLoad(file, bytes, cp, what);
        if (HasFatalFailure()) return;
        file.CloseIfOpen();
        // 5 and 6 share no factor, so the imports go through all six code pages: files 0, 5, 10,
        // 15, 20 and 25 take entries 0, 5, 4, 3, 2 and 1.
        if (imported) {
            if (!onDisk) WriteBytes(path, bytes);
            oracle::Reader reader(bytes, cp);
            AddrData expected;
            std::memset(&expected, 0, sizeof expected);
            // When no card begins in the text the expected record stays zero, and LoadCard must
            // still report success.
            if (reader.SkipToBegin("VCARD")) reader.ReadCardBody(expected);
            // This record is not cleared here, so LoadCard itself must set its bytes, padding
            // included, for the compare to hold.
            AddrData got;
            ASSERT_EQ(file.LoadCard(path.c_str(), got), RUXEL_OK) << what;
            ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
                << what << "\n"
                << Describe(got) << "\nexpected\n"
                << Describe(expected);
        }
    }
}

// Lines of every length up to past two 64-byte halves, with one ':', ';',
// NUL or CR at every place, after heads that end early, late or nowhere:
// the line ends and separators found near the edges of the 16-byte blocks
// and 64-byte halves the reader scans in, and at the end of the bytes.
TEST(ReaderDifferential, SeparatorsAtEveryPlaceOfLinesUpTo140BytesReadAsTheOracleReadsThem) {
    CodePageScope scope(CodePage::Utf8);
    // The heads have 4, 50 and 0 bytes, so the same place in the run of x falls at other offsets
    // in the line; the longest line, 190 bytes, reaches past 64 and 128.
    for (const char* head : {"ADR:", "N;CHARSET=UTF-8;X-A-LONG-PARAMETER-THAT-RUNS-ON=1:", ""}) {
        for (std::size_t length = 1; length <= 140; ++length) {
            // One card holds the lines for this length, four stop bytes times length places, so
            // length 140 gives 560 lines. ANUM:1 announces that one card to the load.
            std::string bytes = "ANUM:1\r\nBEGIN:VCARD\r\n";
            for (const char stop : {':', ';', '\0', '\r'}) {
                for (std::size_t at = 0; at < length; ++at) {
                    std::string line(length, 'x');
                    line[at] = stop;
                    bytes += head + line + "\r\n";
                }
            }
            bytes += "END:VCARD\r\nADR:;;a;b;c;d;";  // the last line without its end
            const std::string what =
                std::string("head \"") + head + "\", length " + std::to_string(length);
            CardFile file;
            file.OpenBytes(bytes);
            ExpectSameLines(file, bytes, CodePage::Utf8, what);
            if (HasFatalFailure()) return;
            file.Rewind();
            ExpectSameLoad(file, bytes, CodePage::Utf8, what);
            if (HasFatalFailure()) return;
        }
    }
}

// Random records: fields empty, short, full to the last byte (no
// terminator) or cut by a NUL, holding LFs, CRs, separators, percent signs
// and bytes of any code page.
class RecordMaker {
 public:
    explicit RecordMaker(uint32_t seed) : rng_(seed) {}

    AddrData Address() {
        AddrData r;
        std::memset(&r, 0, sizeof r);
        for (const TextField& f : kTextFields) {
            Fill(reinterpret_cast<char*>(&r) + f.offset, f.size);
        }
        r.SendMode = static_cast<uint16_t>(Pick(3) == 0 ? rng_() : static_cast<uint32_t>(Pick(3)));
        r.LongCall = static_cast<uint16_t>(Pick(3) == 0 ? rng_() : static_cast<uint32_t>(Pick(2)));
        return r;
    }

    GroupData Group() {
        GroupData g;
        std::memset(&g, 0, sizeof g);
        Fill(g.Name, sizeof g.Name);
        // One count in ten is any 32-bit number and can lie far beyond the Members array, so a
        // writer cannot use it unchecked as a loop bound.
        g.MemberCount = Pick(10) == 0 ? rng_() : static_cast<uint32_t>(Pick(52));
        for (uint32_t& m : g.Members) m = Pick(5) == 0 ? rng_() : static_cast<uint32_t>(Pick(500));
        return g;
    }

 private:
    int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

    void Fill(char* field, std::size_t size) {
        if (Pick(3) == 0) return;
        static const char kAlphabet[] = "ab Z09;:%\n\r\t,=";
        // One filled field in four uses the full size and so has no terminator; the others take
        // size - 1 bytes at most and keep a zero at the end.
        const std::size_t n =
            Pick(4) == 0 ? size : static_cast<std::size_t>(Pick(static_cast<int>(size)));
        for (std::size_t k = 0; k < n; ++k) {
            const int kind = Pick(10);
            // The - 1 keeps the literal's own terminator out of the draw. About six bytes in ten
            // come from the alphabet, three are 0x80 to 0xFF and one is a NUL or a blank.
            field[k] = kind < 6   ? kAlphabet[Pick(sizeof kAlphabet - 1)]
                       : kind < 9 ? static_cast<char>(0x80 + Pick(0x80))
                                  : static_cast<char>(Pick(2) == 0 ? 0 : ' ');
        }
    }

    std::mt19937 rng_;
};

TEST(WriterDifferential, RandomBooksWriteTheOracleBytes) {
    const int books = Count("RUXELAB_DIFF_BOOKS", 300);
    TempDir dir;
    const std::string path = dir / "book.txt";
    const std::string card = dir / "card.vcf";
    for (int i = 0; i < books; ++i) {
        // The seed also sets the sizes: book 0 has seed 7, so 7 addresses and no group; book 1 has
        // 40510, so 30 addresses and 1 group. Book 31 has no address at all, with 3 groups.
        const auto seed = static_cast<uint32_t>(i) * 40503u + 7u;
        const CodePage cp = kPages[i % 6];
        CodePageScope scope(cp);
        RecordMaker maker(seed);
        std::vector<AddrData> addresses(static_cast<std::size_t>(seed % 40));
        for (AddrData& a : addresses) a = maker.Address();
        std::vector<GroupData> groups(static_cast<std::size_t>(seed % 7));
        for (GroupData& g : groups) g = maker.Group();
        const std::string what = Which(cp, seed);

        CardFile file;
        ASSERT_EQ(file.OpenBookForWrite(path.c_str()), RUXEL_OK);
        ASSERT_EQ(
            file.WriteBook(static_cast<uint32_t>(addresses.size()),
                           static_cast<uint32_t>(groups.size()), addresses.data(), groups.data()),
            RUXEL_OK);
        ASSERT_EQ(file.Close(), RUXEL_OK);
        const std::string written = ReadBytes(path);
        ASSERT_EQ(written, oracle::WriteBook(addresses, groups, cp)) << what;

        // What was written reads back as the oracle reads it.
        ASSERT_EQ(file.Open(path.c_str(), OpenMode::ReadShared), RUXEL_OK);
        ExpectSameLoad(file, written, cp, what);
        if (HasFatalFailure()) return;
        file.CloseIfOpen();

        // An empty book has no front() to save.
        if (!addresses.empty()) {
            ASSERT_EQ(file.SaveCard(card.c_str(), addresses.front()), RUXEL_OK);
            std::string expected;
            oracle::WriteCard(expected, addresses.front(), true, cp);
            ASSERT_EQ(ReadBytes(card), expected) << what;
        }
    }
}

}  // namespace
}  // namespace ruxel::test
