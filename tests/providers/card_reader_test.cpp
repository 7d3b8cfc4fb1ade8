// The vCard reader: unfolding, encodings, escapes and parameters of each
// version, and cards that are cut, nested or malformed.
#include "card_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content_line.h"
#include "providers/vcard_dir_harness.h"

namespace {

using vcarddir::Card;
using vcarddir::Property;
using vcarddir::ReadCards;
using vcardtest::CrLf;

// The one card of a text.
Card OneCard(const std::string& text) {
    // EXPECT and not ASSERT, because ASSERT returns without a value and so compiles only in a void
    // function. A wrong count is therefore reported together with the text, and the test goes on.
    // The check for an empty list on the return line keeps cards[0] from being read when no card
    // was found.
    const std::vector<Card> cards = ReadCards(text);
    EXPECT_EQ(cards.size(), 1u) << text;
    return cards.empty() ? Card{} : cards[0];
}

// The marker "<missing>" keeps an absent property apart from one that is present but empty.
// BinaryValuesGiveNoText relies on this: it expects "" for PHOTO, which an absent property would
// not satisfy.
std::string Value(const Card& card, const char* name) {
    const Property* p = card.Find(name);
    return p != nullptr ? p->value : "<missing>";
}

// A text as a UTF-16 file with its byte order mark.
std::string Utf16Le(const std::u16string& text, bool bigEndian = false) {
    // Walks code units, not characters, so a character outside the basic plane goes out as its two
    // surrogates in order. U+1F600 is D83D DE00, written little-endian as the bytes 3D D8 00 DE.
    // The flag swaps the two bytes within each unit and never the order of the units.
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : text) {
        const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

// One row of the table: a whole file as bytes, the property to look up in its single card, and the
// UTF-8 text that must come out, whatever charset or byte order the file used.
struct ValueCase {
    const char* what;
    std::string text;
    const char* property;
    std::string expected;
};

class CardValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(CardValues, DecodeAsTheirVersionSays) {
    const ValueCase& c = GetParam();
    const Card card = OneCard(c.text);
    EXPECT_EQ(Value(card, c.property), c.expected) << c.what;
}

// Rows differ in where a line may be joined. In 2.1 a quoted-printable line ending in "="
// continues on the next line, which need not start with a blank. In "3.0 folding drops one blank"
// the lines "folded", "  line" and "\tend" give "folded lineend", one blank or tab lost at each
// join. The row folded inside a character has C3 at the end of one line and AB at the start of the
// next, so lines must be joined as bytes before the text is judged or decoded as UTF-8.
const ValueCase kValueCases[] = {
    // vCard 2.1
    {"2.1 quoted-printable with a soft line break and CHARSET",
     CrLf({"BEGIN:VCARD", "VERSION:2.1",
           "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=B6rg M=", "=C3=BCller", "END:VCARD"}),
     "FN", "J\xC3\xB6rg M\xC3\xBCller"},
    {"2.1 bare QUOTED-PRINTABLE and ISO-8859-1",
     CrLf({"BEGIN:VCARD", "VERSION:2.1", "FN;CHARSET=ISO-8859-1;QUOTED-PRINTABLE:Fran=E7oise",
           "END:VCARD"}),
     "FN", "Fran\xC3\xA7oise"},
    {"2.1 quoted-printable line end inside the value",
     CrLf({"BEGIN:VCARD", "VERSION:2.1", "NOTE;ENCODING=QUOTED-PRINTABLE:one=0D=0Atwo",
           "END:VCARD"}),
     "NOTE", "one\r\ntwo"},
    {"2.1 CHARSET without quoted-printable",
     CrLf({"BEGIN:VCARD", "VERSION:2.1", "FN;CHARSET=WINDOWS-1252:Caf\xE9 \x80", "END:VCARD"}),
     "FN", "Caf\xC3\xA9 \xE2\x82\xAC"},
    {"2.1 other charset through iconv",
     CrLf({"BEGIN:VCARD", "VERSION:2.1", "FN;CHARSET=KOI8-R:\xF0\xC5\xD4\xD2", "END:VCARD"}), "FN",
     "\xD0\x9F\xD0\xB5\xD1\x82\xD1\x80"},
    {"2.1 folding keeps the blank it was made at",
     CrLf({"BEGIN:VCARD", "VERSION:2.1", "NOTE:folded", " line", "END:VCARD"}), "NOTE",
     "folded line"},
    {"2.1 backslash stays except before a semicolon",
     CrLf({"BEGIN:VCARD", "VERSION:2.1", "NOTE:C:\\dir\\n a\\;b", "END:VCARD"}), "NOTE",
     "C:\\dir\\n a;b"},
    {"8-bit text without CHARSET that is not UTF-8 is read as Windows-1252",
     CrLf({"BEGIN:VCARD", "VERSION:2.1", "FN:Ren\xE9", "END:VCARD"}), "FN", "Ren\xC3\xA9"},
    // vCard 3.0
    {"3.0 folding drops one blank",
     CrLf({"BEGIN:VCARD", "VERSION:3.0", "NOTE:folded", "  line", "\tend", "END:VCARD"}), "NOTE",
     "folded lineend"},
    {"3.0 escapes",
     CrLf({"BEGIN:VCARD", "VERSION:3.0", "NOTE:a\\, b\\; c\\nd\\Ne\\\\f", "END:VCARD"}), "NOTE",
     "a, b; c\nd\ne\\f"},
    {"3.0 UTF-8 folded inside a character",
     CrLf({"BEGIN:VCARD", "VERSION:3.0", "FN:Z\xC3", " \xABlie", "END:VCARD"}), "FN",
     "Z\xC3\xABlie"},
    {"3.0 lower-case names and LF line ends",
     "begin:vcard\nversion:3.0\nfn:Lower Case\nend:vcard\n", "FN", "Lower Case"},
    {"3.0 CR line ends", "BEGIN:VCARD\rVERSION:3.0\rFN:Old Mac\rEND:VCARD\r", "FN", "Old Mac"},
    {"3.0 a value with colons",
     CrLf({"BEGIN:VCARD", "VERSION:3.0", "URL:http://x.example:80/a", "END:VCARD"}), "URL",
     "http://x.example:80/a"},
    // vCard 4.0
    {"4.0 escapes and folding",
     CrLf({"BEGIN:VCARD", "VERSION:4.0", "NOTE:first\\nsec", " ond\\, third", "END:VCARD"}), "NOTE",
     "first\nsecond, third"},
    {"4.0 quoted parameter value holding : and ;",
     CrLf({"BEGIN:VCARD", "VERSION:4.0", "EMAIL;LABEL=\"a:b;c\":q@example.org", "END:VCARD"}),
     "EMAIL", "q@example.org"},
    {"UTF-8 byte order mark",
     "\xEF\xBB\xBF" + CrLf({"BEGIN:VCARD", "VERSION:4.0", "FN:Bom", "END:VCARD"}), "FN", "Bom"},
    {"UTF-16LE file", Utf16Le(u"BEGIN:VCARD\nFN:\u00E9\U0001F600\nEND:VCARD\n"), "FN",
     "\xC3\xA9\xF0\x9F\x98\x80"},
    {"UTF-16BE file", Utf16Le(u"BEGIN:VCARD\nFN:\u4E2D\nEND:VCARD\n", true), "FN", "\xE4\xB8\xAD"},
};

// ValuesIn copies the rows, and each becomes a test named by its index, such as
// Versions/CardValues.DecodeAsTheirVersionSays/0. A row put in the middle renumbers those after
// it, so new rows at the end keep existing test filters valid.
INSTANTIATE_TEST_SUITE_P(Versions, CardValues, ::testing::ValuesIn(kValueCases));

// Empty parts are kept, also at the end: "Doe;John;;;" has four semicolons and gives five parts,
// and an empty value gives one empty part. Position is what tells the parts of N or ADR apart, so
// dropping an empty one would shift the rest. Splitting and unescaping happen in one call, since
// once "\;" has become ";" it could no longer be told from a separator. A backslash with nothing
// after it stays.
TEST(CardReader, StructuredValuesSplitAtUnescapedSemicolons) {
    const struct {
        int version;
        std::string value;
        std::vector<std::string> parts;
    } cases[] = {
        {30,
         ";;12 Main St\\; Suite 4;Town;;12345;Land",
         {"", "", "12 Main St; Suite 4", "Town", "", "12345", "Land"}},
        {40, "Doe;Jane\\, Q.;;Dr.;", {"Doe", "Jane, Q.", "", "Dr.", ""}},
        {21, "Doe;John;;;", {"Doe", "John", "", "", ""}},
        {21, "A\\;B;C", {"A;B", "C"}},
        {30, "Only", {"Only"}},
        {30, "", {""}},
        {30, "trail\\", {"trail\\"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vcarddir::SplitComponents(c.value, c.version), c.parts) << c.value;
    }
}

// Types come out in lower case and in the order written, whichever of the four spellings carried
// them. A "pref" type stays in the list and also sets pref to 1, PREF=7 sets it to 7, and 0 means
// that no preference was given.
TEST(CardReader, TypesComeFromTypeParametersBareWordsAndQuotedLists) {
    const Card card =
        OneCard(CrLf({"BEGIN:VCARD", "VERSION:3.0",
                      "TEL;TYPE=WORK,FAX:1",          // comma list
                      "TEL;type=HOME;type=pref:2",    // repeated, lower case
                      "TEL;TYPE=\"cell,voice\":3",    // quoted list
                      "item1.TEL;WORK;VOICE;PREF:4",  // bare 2.1-style words and a group
                      "EMAIL;PREF=7;TYPE=work:m@x.example", "END:VCARD"}));
    // ASSERT, because the lines below index up to p[4]. The count also shows that the VERSION line
    // is not kept among the properties.
    ASSERT_EQ(card.properties.size(), 5u);
    const auto& p = card.properties;
    EXPECT_EQ(p[0].types, (std::vector<std::string>{"work", "fax"}));
    EXPECT_EQ(p[0].pref, 0);
    EXPECT_EQ(p[1].types, (std::vector<std::string>{"home", "pref"}));
    EXPECT_EQ(p[1].pref, 1);
    EXPECT_EQ(p[2].types, (std::vector<std::string>{"cell", "voice"}));
    EXPECT_EQ(p[3].group, "item1");
    EXPECT_EQ(p[3].name, "TEL");
    EXPECT_EQ(p[3].types, (std::vector<std::string>{"work", "voice", "pref"}));
    EXPECT_EQ(p[3].pref, 1);
    EXPECT_EQ(p[4].pref, 7);
}

// The three cards hold the same NOTE line, so only the version can cause the difference: 2.1 keeps
// the backslash and the n, 3.0 turns them into a line end. The third card follows a 3.0 card and
// names no version.
TEST(CardReader, VersionDecidesTheRulesOfEachCardOfAFile) {
    const std::vector<Card> cards = ReadCards(
        CrLf({"BEGIN:VCARD", "VERSION:2.1", "NOTE:a\\nb", "END:VCARD", "BEGIN:VCARD", "VERSION:3.0",
              "NOTE:a\\nb", "END:VCARD", "BEGIN:VCARD", "NOTE:a\\nb", "END:VCARD"}));
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[0].version, 21);
    EXPECT_EQ(Value(cards[0], "NOTE"), "a\\nb");
    EXPECT_EQ(cards[1].version, 30);
    EXPECT_EQ(Value(cards[1], "NOTE"), "a\nb");
    EXPECT_EQ(cards[2].version, 30);  // none named: 3.0's rules
    EXPECT_EQ(Value(cards[2], "NOTE"), "a\nb");
}

TEST(CardReader, MalformedInputIsPassedOverAndTheRestRead) {
    const std::vector<Card> cards =
        ReadCards(CrLf({"garbage before any card", "FN:outside a card", "BEGIN:VCARD",
                        "VERSION:3.0", "no colon here", ":no name", ";X=1:no name either",
                        "EMAIL;LABEL=\"unclosed:x@y", "FN:Kept", "END:VCARD",
                        "END:VCARD",                                   // a stray end
                        "BEGIN:VCARD", "VERSION:3.0", "FN:Cut short",  // ends at the next BEGIN
                        "BEGIN:VCARD", "VERSION:4.0", "FN:Last, no END"}));
    // The stray END opens no card, a BEGIN inside an open card closes that card and starts the
    // next, and the end of the input closes the last one. That leaves "Kept", "Cut short" and
    // "Last, no END".
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(Value(cards[0], "FN"), "Kept");
    // Of the lines in the first card only FN counts as a property. The quote of the EMAIL label
    // never closes, so the colon after it lies inside the quoted text and the line has no value to
    // split off.
    EXPECT_EQ(cards[0].properties.size(), 1u);
    EXPECT_EQ(Value(cards[1], "FN"), "Cut short");
    EXPECT_EQ(Value(cards[2], "FN"), "Last, no END");
}

// A BEGIN inside a card normally starts the next card, as in the test above. Here it follows an
// AGENT line, so everything up to its own END is dropped and the outer card goes on.
TEST(CardReader, ANestedAgentCardIsSkippedWhole) {
    const std::vector<Card> cards = ReadCards(
        CrLf({"BEGIN:VCARD", "VERSION:2.1", "FN:Boss", "AGENT:", "BEGIN:VCARD", "VERSION:2.1",
              "FN:Assistant", "TEL:999", "END:VCARD", "TEL;WORK:111", "END:VCARD"}));
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(Value(cards[0], "FN"), "Boss");
    // TEL:111 stands after the inner END, so this fails both when the inner END closes the outer
    // card and when the inner TEL:999 leaks into it.
    EXPECT_EQ(Value(cards[0], "TEL"), "111");
}

// The property stays in the card with an empty value. The folded second line of the data belongs
// to PHOTO and must not disturb the FN after it.
TEST(CardReader, BinaryValuesGiveNoText) {
    const Card card =
        OneCard(CrLf({"BEGIN:VCARD", "VERSION:3.0", "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ",
                      " SkZJRgABAQ", "FN:Pic", "END:VCARD"}));
    EXPECT_EQ(Value(card, "PHOTO"), "");
    EXPECT_EQ(Value(card, "FN"), "Pic");
}

// "=3D" becomes "=", while "=ZZ" is not hexadecimal and "=4" is cut short, so both stay as
// written. Lower-case digits count too. The result is raw bytes: "=e9" gives the single byte E9,
// with no charset applied at this level.
TEST(CardReader, QuotedPrintableKeepsWhatIsNoEscape) {
    EXPECT_EQ(vcarddir::DecodeQuotedPrintable("a=3Db=ZZc=4"), "a=b=ZZc=4");
    EXPECT_EQ(vcarddir::DecodeQuotedPrintable("=e9="), "\xE9=");
}

TEST(CardReader, CaretEscapesOfVersion4ParameterValues) {
    vcarddir::ContentLine line;
    ASSERT_TRUE(
        vcarddir::SplitContentLine("ADR;LABEL=\"1 Main^nTown ^'X^' ^^\":;;1 Main", 40, line));
    ASSERT_EQ(line.params.size(), 1u);
    EXPECT_EQ(line.params[0].second, "1 Main\nTown \"X\" ^");
    // The same line object is used again, so the call must replace the parameters of the previous
    // split and not add to them. Under version 30 the caret is plain text and "^n" stays two
    // characters.
    ASSERT_TRUE(vcarddir::SplitContentLine("ADR;LABEL=a^nb:x", 30, line));
    EXPECT_EQ(line.params[0].second, "a^nb");
}

}  // namespace
