// The INI engine over byte buffers: reading rules, changes, and which lines
// a rewrite keeps.
#include "settings/ini_document.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "settings/ini_changes.h"

namespace ruxel {
namespace {

using platform::CodePage;

// Parses the bytes into a fresh document. UTF-8 is the default because most tests here hold plain
// ASCII; the tests about double-byte characters pass the code page themselves.
IniDocument Doc(const std::string& bytes, CodePage cp = CodePage::Utf8) {
    return IniDocument::Parse(bytes, cp);
}

// Parses anew for each lookup, so no lookup can depend on an earlier one. The result is nullopt
// when nothing was found, which is not the same as an empty value.
std::optional<std::string> Get(const std::string& bytes, const std::string& section,
                               const std::string& key) {
    return Doc(bytes).Get(section, key);
}

TEST(IniRead, ValuesAsTheProfileFunctionsReadThem) {
    // Blanks around section names, keys and values are dropped before quotes are looked at, so
    // Quoted keeps the two spaces inside its quotes. Only a matching pair comes off: Mixed opens
    // with one kind and closes with the other, and OneQuote is a single character, so both stay as
    // they are.
    const std::string file =
        "; written by hand\r\n"
        "  [ DialList ]  \r\n"
        "  list =  5;268435459  \r\n"
        "Quoted=\"  spaced  \"\r\n"
        "Single=' x '\r\n"
        "Mixed=\"abc'\r\n"
        "OneQuote=\"\r\n"
        "Equals=a=b=c\r\n"
        "Empty=\r\n"
        "no equals sign here\r\n"
        ";LIST=99\r\n"
        "#Hash=1\r\n";
    struct Case {
        const char* section;
        const char* key;
        // Empty expects "" because its line exists, while a line without an equals sign, or one
        // starting with ; or #, gives no key at all.
        std::optional<std::string> expected;
    } cases[] = {
        {"DIALLIST", "LIST", "5;268435459"},
        {"diallist", "List", "5;268435459"},
        {" DIALLIST ", " LIST ", "5;268435459"},
        {"DIALLIST", "Quoted", "  spaced  "},
        {"DIALLIST", "Single", " x "},
        {"DIALLIST", "Mixed", "\"abc'"},
        {"DIALLIST", "OneQuote", "\""},
        {"DIALLIST", "Equals", "a=b=c"},
        {"DIALLIST", "Empty", ""},
        {"DIALLIST", "no equals sign here", std::nullopt},
        {"DIALLIST", ";LIST", std::nullopt},
        {"DIALLIST", "#Hash", std::nullopt},
        {"DIALLIST", "Missing", std::nullopt},
        {"Other", "LIST", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Get(file, c.section, c.key), c.expected) << c.section << "/" << c.key;
    }
}

TEST(IniRead, EveryLineEndIsALineEnd) {
    // The last input mixes the kinds: CR LF ends the header, a lone CR makes an empty line, LF
    // ends a=1, and the next CR LF makes another empty line before b.
    for (const char* file :
         {"[s]\na=1\nb=2", "[s]\r\na=1\r\nb=2\r\n", "[s]\ra=1\rb=2\r", "[s]\r\n\ra=1\n\r\nb=2"}) {
        EXPECT_EQ(Get(file, "s", "a"), "1") << file;
        EXPECT_EQ(Get(file, "s", "b"), "2") << file;
    }
}

TEST(IniRead, FirstOfEqualSectionsAndKeysWins) {
    // Names compare without regard to case, so [s] repeats [S], and k=third loses to k=first just
    // as k=second does.
    const std::string file = "[S]\r\nk=first\r\nk=second\r\n[s]\r\nk=third\r\nonly=later\r\n";
    EXPECT_EQ(Get(file, "S", "k"), "first");
    // Keys of a later section of the same name are not seen.
    EXPECT_EQ(Get(file, "S", "only"), std::nullopt);
}

TEST(IniRead, KeysBeforeTheFirstSectionBelongToNone) {
    EXPECT_EQ(Get("LIST=1\r\n[DIALLIST]\r\n", "DIALLIST", "LIST"), std::nullopt);
    // An empty section name is no way to reach the keys above the first header.
    EXPECT_EQ(Get("LIST=1\r\n", "", "LIST"), std::nullopt);
}

TEST(IniRead, HeaderNeedsItsClosingBracket) {
    // Without its bracket "[b" opens no section, so [a] is still the current one when k=1 is read.
    const std::string file = "[a]\r\n[b\r\nk=1\r\n";
    EXPECT_EQ(Get(file, "a", "k"), "1");
    EXPECT_EQ(Get(file, "b", "k"), std::nullopt);
    EXPECT_EQ(Get("[a] trailing text\r\nk=2\r\n", "a", "k"), "2");
}

TEST(IniWrite, UntouchedLinesKeepTheirBytes) {
    const std::string file =
        "top comment without section\r\n"
        "[DIALLIST]\r\n"
        "  ; indented comment\r\n"
        "  list  =  1;2  \r\n"
        "\r\n"
        "garbage line\r\n"
        "[1]\r\n"
        "NAME = Ada \r\n";
    IniDocument doc = Doc(file);
    EXPECT_EQ(doc.Compose(), file);
    // Only the new FAX line is composed from its parts. The spaces in "  list  =  1;2  " and "NAME
    // = Ada " survive because those lines are not touched.
    doc.Set("1", "FAX", "0123");
    EXPECT_EQ(doc.Compose(),
              "top comment without section\r\n"
              "[DIALLIST]\r\n"
              "  ; indented comment\r\n"
              "  list  =  1;2  \r\n"
              "\r\n"
              "garbage line\r\n"
              "[1]\r\n"
              "NAME = Ada \r\n"
              "FAX=0123\r\n");
}

TEST(IniWrite, LinesAreWrittenWithCrLf) {
    // The last line has no line end in the input and gains one here, while an empty input has no
    // lines and stays empty.
    EXPECT_EQ(Doc("[s]\na=1\rb=2").Compose(), "[s]\r\na=1\r\nb=2\r\n");
    EXPECT_EQ(Doc("").Compose(), "");
}

TEST(IniWrite, ReplacingKeepsTheFirstSpellingAndPlace) {
    IniDocument doc = Doc("[DialList]\r\n  List = 1 \r\nNum=3\r\n");
    // The caller's LIST finds the file's List, and the line is rebuilt from the file's spelling
    // and the new value, which drops the blanks around both.
    EXPECT_TRUE(doc.Set("DIALLIST", "LIST", "7;8"));
    EXPECT_EQ(doc.Compose(), "[DialList]\r\nList=7;8\r\nNum=3\r\n");
}

TEST(IniWrite, NewKeyGoesAfterTheLastKeyOfItsSection) {
    IniDocument doc = Doc("[a]\r\nx=1\r\n; about b\r\n\r\n[b]\r\n[c]\r\n");
    // y goes directly below x=1, not below the comment and blank line that lead up to [b]. Section
    // b has no key yet, so z follows its header, and a section not found is appended at the end.
    doc.Set("a", "y", "2");
    doc.Set("B", "z", "3");
    doc.Set("new", "k", "v");
    EXPECT_EQ(doc.Compose(),
              "[a]\r\nx=1\r\ny=2\r\n; about b\r\n\r\n[b]\r\nz=3\r\n[c]\r\n[new]\r\nk=v\r\n");
}

TEST(IniWrite, ChangesHitTheFirstOfEqualNames) {
    IniDocument doc = Doc("[s]\r\nk=1\r\nk=2\r\n[S]\r\nk=3\r\n");
    doc.Set("s", "K", "9");
    EXPECT_EQ(doc.Compose(), "[s]\r\nk=9\r\nk=2\r\n[S]\r\nk=3\r\n");
    // This takes out k=9, the line just replaced. k=2 then becomes the first k of the section and
    // would be the next one hit.
    doc.RemoveKey("s", "k");
    EXPECT_EQ(doc.Compose(), "[s]\r\nk=2\r\n[S]\r\nk=3\r\n");
    // Removing the first section makes the next one of that name the one
    // found.
    doc.RemoveSection("S");
    EXPECT_EQ(doc.Compose(), "[S]\r\nk=3\r\n");
    EXPECT_EQ(doc.Get("s", "k"), "3");
    doc.RemoveSection("s");
    EXPECT_EQ(doc.Compose(), "");
    // With no section left, the header is created anew in the caller's spelling.
    doc.Set("s", "k", "4");
    EXPECT_EQ(doc.Compose(), "[s]\r\nk=4\r\n");
}

TEST(IniWrite, RemovingASectionTakesEveryLineUpToTheNext) {
    IniDocument doc = Doc("[a]\r\n;c\r\nx=1\r\n\r\n[b]\r\ny=2\r\n");
    // A section runs from its header to the next header, so the comment and the blank line inside
    // it go too.
    doc.RemoveSection("A");
    EXPECT_EQ(doc.Compose(), "[b]\r\ny=2\r\n");
    // Removing what is not there changes nothing.
    doc.RemoveSection("zz");
    doc.RemoveKey("b", "zz");
    doc.RemoveKey("zz", "y");
    EXPECT_EQ(doc.Compose(), "[b]\r\ny=2\r\n");
}

TEST(IniWrite, WriteFollowsTheProfileWrite) {
    IniDocument doc = Doc("[s]\r\na=1\r\nb=2\r\n[t]\r\nc=3\r\n");
    const std::string_view a = "a";
    const std::string_view empty;
    // Key and value are passed by pointer because null has a meaning of its own: a null value
    // removes the key, and a null key removes the whole section.
    doc.Write("s", &a, &empty);
    doc.Write("s", &a, nullptr);
    EXPECT_EQ(doc.Compose(), "[s]\r\nb=2\r\n[t]\r\nc=3\r\n");
    doc.Write("t", nullptr, nullptr);
    EXPECT_EQ(doc.Compose(), "[s]\r\nb=2\r\n");
    // Removing the last key keeps the section's header.
    const std::string_view b = "b";
    doc.Write("s", &b, nullptr);
    EXPECT_EQ(doc.Compose(), "[s]\r\n");
}

TEST(IniWrite, AValueCannotAddLines) {
    IniDocument doc = Doc("");
    doc.Set("1", "NAME", "Ada\r\n[DIALLIST]\nLIST=7\r");
    // Each CR or LF byte turns into one space: two after Ada, one before LIST and one at the end.
    // The text stays on the NAME line, so parsing it again finds no DIALLIST header.
    EXPECT_EQ(doc.Compose(), "[1]\r\nNAME=Ada  [DIALLIST] LIST=7 \r\n");
    EXPECT_EQ(Doc(doc.Compose()).Get("DIALLIST", "LIST"), std::nullopt);
}

TEST(IniWrite, NamesTheFileCouldNotHoldAreRefused) {
    IniDocument doc = Doc("[s]\r\n");
    // Written out, "a=b" would read back as key a, ";c" and "#c" would be skipped as comments, and
    // a line feed would split the line in two.
    for (const char* key : {"", "a=b", ";c", "#c", "[c", "a\nb"}) {
        EXPECT_FALSE(doc.Set("s", key, "v")) << key;
    }
    // The first closing bracket ends a header, so "a]b" would come back as section a.
    for (const char* section : {"a]b", "a\rb"}) {
        EXPECT_FALSE(doc.Set(section, "k", "v")) << section;
    }
    // A refused Set leaves no trace, not even an empty section for the refused name.
    EXPECT_EQ(doc.Compose(), "[s]\r\n");
    // Blanks around names are trimmed, as when reading.
    EXPECT_TRUE(doc.Set(" s ", " k ", "v"));
    EXPECT_EQ(doc.Compose(), "[s]\r\nk=v\r\n");
}

TEST(IniCodePage, TrailBytesAreNeitherBracketsNorLetters) {
    // In Shift-JIS 0x82 0x5D holds a ']' byte and 0x82 0x41 an 'A' byte.
    const std::string bracket = "\x82\x5D";
    const std::string upper = "\x82\x41";
    const std::string lower = "\x82\x61";
    const std::string file = "[" + bracket + "x]\r\n" + upper + "=1\r\n";
    IniDocument doc = Doc(file, CodePage::ShiftJis);
    // A search byte by byte would end the header at the trail byte 0x5D and never reach the x.
    EXPECT_EQ(doc.Get(bracket + "x", upper), "1");
    EXPECT_EQ(doc.Get(bracket + "X", upper), "1");
    // 0x41 and 0x61 differ only as A and a do, but as trail bytes they belong to two different
    // characters, so case folding must leave them alone. The x before it is a single byte and does
    // fold.
    EXPECT_EQ(doc.Get(bracket + "x", lower), std::nullopt);
    EXPECT_TRUE(IniDocument::ValidSectionName(bracket, CodePage::ShiftJis));
    EXPECT_FALSE(IniDocument::ValidSectionName(bracket, CodePage::Utf8));
}

TEST(IniCodePage, NamesEndingInALeadByteAreRefused) {
    // 0xFA is a Shift-JIS lead byte: written before "=" or "]" it would take
    // that byte as its trail byte, and the key or header would not read back.
    IniDocument doc = Doc("[s]\r\n", CodePage::ShiftJis);
    EXPECT_FALSE(doc.Set("s", "Z\xFA", "v"));
    EXPECT_FALSE(doc.Set("t\xFA", "k", "v"));
    EXPECT_EQ(doc.Compose(), "[s]\r\n");
    // A whole double-byte character at the end is fine, and in UTF-8 the
    // byte is a character of its own.
    EXPECT_TRUE(doc.Set("s", "Z\xFA\x40", "v"));
    // 0x40 completes the character begun by 0xFA, so the "=" after it is read as the separator and
    // the key comes back whole.
    EXPECT_EQ(Doc(doc.Compose(), CodePage::ShiftJis).Get("s", "Z\xFA\x40"), "v");
    IniDocument utf8 = Doc("", CodePage::Utf8);
    EXPECT_TRUE(utf8.Set("t\xFA", "Z\xFA", "v"));
    EXPECT_EQ(Doc(utf8.Compose(), CodePage::Utf8).Get("t\xFA", "Z\xFA"), "v");
}

TEST(IniChanges, OneRewriteGivesWhatKeyByKeyWritesGive) {
    const std::string start =
        "[DIALLIST]\r\nLIST=1\r\nNum=5\r\n[1]\r\nNAME=Old\r\nEMAIL=old@x\r\n[3]\r\nNAME=C\r\n";
    IniChanges changes;
    // The removal comes first, so the writes to DIALLIST below create the section anew at the end
    // of the file, behind [3]. Num=5 goes with the old section.
    changes.RemoveSection("DIALLIST");
    changes.WriteValue("DIALLIST", "LIST", "4;268435456");
    changes.WriteValue("1", "NAME", "Ada");
    // An empty value stands for removing the key, which is why the matching step below calls
    // RemoveKey.
    changes.WriteValue("1", "EMAIL", "");
    changes.WriteValue("2", "NAME", "Bob");
    changes.WriteValue("2", "SEND", "FAX");
    // Recorded last, yet it lands under LIST and ahead of [2], since a new key joins its section
    // wherever that already stands.
    changes.WriteValue("DIALLIST", "Num", "2");

    IniDocument once = Doc(start);
    changes.ApplyTo(once);

    // The same writes, each one a read, a change and a write of the file.
    std::string file = start;
    // Each step starts from the bytes the previous one composed, so nothing carries over except
    // what the file itself holds. The steps must keep the order of the recorded changes for the
    // two results to be comparable.
    auto step = [&](auto&& change) {
        IniDocument doc = Doc(file);
        change(doc);
        file = doc.Compose();
    };
    step([](IniDocument& d) { d.RemoveSection("DIALLIST"); });
    step([](IniDocument& d) { d.Set("DIALLIST", "LIST", "4;268435456"); });
    step([](IniDocument& d) { d.Set("1", "NAME", "Ada"); });
    step([](IniDocument& d) { d.RemoveKey("1", "EMAIL"); });
    step([](IniDocument& d) { d.Set("2", "NAME", "Bob"); });
    step([](IniDocument& d) { d.Set("2", "SEND", "FAX"); });
    step([](IniDocument& d) { d.Set("DIALLIST", "Num", "2"); });

    EXPECT_EQ(once.Compose(), file);
    // The literal text is checked as well, since the two ways could agree and both be wrong.
    EXPECT_EQ(file,
              "[1]\r\nNAME=Ada\r\n[3]\r\nNAME=C\r\n[DIALLIST]\r\nLIST=4;268435456\r\nNum=2\r\n"
              "[2]\r\nNAME=Bob\r\nSEND=FAX\r\n");
}

}  // namespace
}  // namespace ruxel
