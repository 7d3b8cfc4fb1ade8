// The card reader against its previous version (card_reader_oracle.h): the
// same cards, properties, types, preferences, values and components, and the
// same cap of cards per file, over the fixture files, the fuzz corpus and
// generated files that mix folding, quoted-printable soft line breaks,
// character sets, escapes, quoted parameters, nested AGENT cards, broken
// lines, every line end and the byte order marks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "card_reader.h"
#include "card_reader_oracle.h"

namespace {

std::string Describe(const std::vector<vcarddir::Card>& cards) {
    std::ostringstream out;
    for (const vcarddir::Card& card : cards) {
        out << "card " << card.version << "\n";
        for (const vcarddir::Property& p : card.properties) {
            out << " [" << p.group << "][" << p.name << "] pref " << p.pref << " types";
            for (const std::string& t : p.types) out << " <" << t << ">";
            out << " value <" << p.value << "> parts " << p.parts.size();
            for (const std::string& part : p.parts) out << " <" << part << ">";
            out << "\n";
        }
    }
    return out.str();
}

// Both readers on the bytes, whole and with a cap of two cards.
void ExpectSameCards(const std::string& bytes, const std::string& what) {
    EXPECT_EQ(Describe(vcarddir::ReadCards(bytes)),
              Describe(vcarddir::oracle::ReadCards(bytes, vcarddir::kMaxCardsPerFile, nullptr)))
        << what;
    bool more = false;
    bool oracleMore = false;
    const std::string capped = Describe(vcarddir::ReadCards(bytes, 2, &more));
    EXPECT_EQ(capped, Describe(vcarddir::oracle::ReadCards(bytes, 2, &oracleMore))) << what;
    EXPECT_EQ(more, oracleMore) << what;
}

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lines a generated file is made of; the generator adds line ends, byte
// order marks and UTF-16.
const std::vector<std::string> kLines = {
    "BEGIN:VCARD",
    "begin:vcard",
    "END:VCARD",
    "VERSION:2.1",
    "VERSION:3.0",
    "VERSION:4.0",
    "FN:Ann\\, B\\;C\\nD\\\\E",
    "N:Doe;John;Q\\;R;Dr.;Jr.",
    "item1.TEL;TYPE=\"work,fax\";PREF=2:+1 555 0100",
    "item1.X-ABLabel:_$!<WorkFax>!$_",
    "TEL;WORK;FAX;ENCODING=QUOTED-PRINTABLE:12=",
    "34=3D5",
    "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1:caf=E9 =",
    " au lait=0D=0Aend",
    "ADR;CHARSET=windows-1252;TYPE=home:;;Stra\xDF"
    "e 1\\, Hof;Town;;12345;DE",
    "ADR;WORK;PREF:;Suite 4;1 Main St;City;ST;999;US",
    "ORG:Acme\\;Inc;Sales;Fax desk",
    " folded continuation",
    "\tfolded after a tab",
    "PHOTO;ENCODING=b:AAAAAAAA",
    "PHOTO;BASE64:AAAA",
    "AGENT:",
    "AGENT;VALUE=uri:CID:x",
    "EMAIL;TYPE=pref,internet:a@example.org",
    "EMAIL;INTERNET;PREF=1:mailto:b@example.org",
    "KIND:group",
    "X-ADDRESSBOOKSERVER-KIND:Group",
    "MEMBER:urn:uuid:x-1",
    "TEL;VALUE=uri;TYPE=cell:tel:+1-555",
    "FN;LANGUAGE=en;X-P=\"a;b:c\":Quoted",
    "TITLE;X-Q=\"never closed:Broken",
    "FN;X-C=^n^^^'^x:Caret",
    "TITLE;CHARSET=SHIFT_JIS:\x93\xfa\x96\x7b",
    "TITLE;CHARSET=no-such-set:\xE9t\xE9",
    "NOTE:\xC3\xA9 \xFF\xFE",
    "ROLE;CHARSET=UTF-8:R\xC3\xB4le",
    "UID: urn:uuid:ABC ",
    "a line without a colon",
    ":nameless",
    "group.:no name",
    "TEL;PREF=300;TYPE=HOME,VOICE:+44 20",
    "TEL;PREF=abc:+49",
    "TEL;TYPE=,,fax,:123",
    "X-EMPTY:",
    "",
};

std::string Utf16(const std::string& utf8, bool little) {
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (unsigned char c : utf8) {
        // Bytes above ASCII become the code unit of the same number, so that
        // Latin-1 text and stray bytes come through too.
        const char hi = 0;
        const char lo = static_cast<char>(c);
        out += little ? std::string{lo, hi} : std::string{hi, lo};
    }
    return out;
}

std::string GeneratedFile(std::mt19937& random) {
    static const char* const kEnds[] = {"\r\n", "\n", "\r"};
    const auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    const bool oneEnd = pick(2) == 0;
    const char* end = kEnds[pick(3)];
    std::string text;
    const std::size_t lines = 1 + pick(40);
    for (std::size_t i = 0; i < lines; ++i) {
        // Mostly well-formed cards, with every other line now and then.
        const std::size_t k = pick(4);
        std::string line;
        if (k == 0) {
            line = "BEGIN:VCARD";
        } else if (k == 1 && i > 2) {
            line = "END:VCARD";
        } else {
            line = kLines[pick(kLines.size())];
        }
        text += line;
        text += oneEnd ? end : kEnds[pick(3)];
    }
    if (pick(3) == 0) text.resize(pick(text.size() + 1));  // cut anywhere
    switch (pick(8)) {
        case 0:
            return "\xEF\xBB\xBF" + text;
        case 1:
            return Utf16(text, true);
        case 2:
            return Utf16(text, false);
        default:
            return text;
    }
}

TEST(CardReaderDifferential, FixturesAndFuzzCorpusReadAsBefore) {
    std::size_t files = 0;
    for (const char* dir : {RUXELAB_VCARD_FIXTURES, RUXELAB_SOURCE_DIR "/fuzz/corpus/vcard_dir",
                            RUXELAB_SOURCE_DIR "/fuzz/corpus/vcard"}) {
        if (!std::filesystem::is_directory(dir)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
            if (!entry.is_regular_file()) continue;
            ExpectSameCards(FileBytes(entry.path()), entry.path().string());
            ++files;
        }
    }
    EXPECT_GT(files, 0u) << "no fixture found";
}

TEST(CardReaderDifferential, GeneratedFilesReadAsBefore) {
    std::mt19937 random(20270102);
    for (int i = 0; i < 3000; ++i) {
        const std::string bytes = GeneratedFile(random);
        ExpectSameCards(bytes, "generated file " + std::to_string(i));
        if (HasFailure()) break;  // one file shows the fault
    }
}

}  // namespace
