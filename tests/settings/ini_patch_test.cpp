// The patch of a settings file gives exactly the file that the whole
// document composes after the same writes, for the shapes where taking only
// part of the file apart could go wrong: duplicate sections and keys, a new
// key after a removed last key, keys the writes do not name, line ends of
// every kind. The streamed lookup reads what the document reads.
#include "settings/ini_patch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/ini_changes.h"
#include "settings/ini_document.h"
#include "settings/ini_value_finder.h"

namespace ruxel {
namespace {

using platform::CodePage;

struct Write {
    const char* section;
    const char* key;  // nullptr: remove the section
    const char* value;
};

IniChanges ChangesOf(const std::vector<Write>& writes) {
    IniChanges changes;
    for (const Write& w : writes) {
        if (w.key == nullptr) {
            changes.RemoveSection(w.section);
        } else {
            changes.WriteValue(w.section, w.key, w.value);
        }
    }
    return changes;
}

std::string Patched(const std::string& bytes, const IniChanges& changes, CodePage cp,
                    bool* differs = nullptr) {
    const IniPatch patch(bytes, changes, cp);
    std::string out;
    const bool d = patch.WriteTo([&](std::string_view piece) { out += piece; });
    if (differs != nullptr) *differs = d;
    return out;
}

std::string Modelled(const std::string& bytes, const IniChanges& changes, CodePage cp) {
    IniDocument doc = IniDocument::Parse(bytes, cp);
    changes.ApplyTo(doc);
    return doc.Compose();
}

TEST(IniPatch, GivesTheDocumentsResult) {
    struct Case {
        const char* name;
        std::string file;
        std::vector<Write> writes;
        std::string expected;
    } cases[] = {
        {"a new key goes after the last key line, before blank lines",
         "[s]\r\na=1\r\n\r\n; note\r\n[t]\r\n",
         {{"s", "b", "2"}},
         "[s]\r\na=1\r\nb=2\r\n\r\n; note\r\n[t]\r\n"},
        {"with the last key removed, a new key goes after the key before it",
         "[s]\r\nx=0\r\n\r\ny=1\r\n\r\n",
         {{"s", "y", ""}, {"s", "z", "2"}},
         "[s]\r\nx=0\r\nz=2\r\n\r\n\r\n"},
        {"with every key removed, a new key goes right after the header",
         "[s]\r\n\r\nk=1\r\n",
         {{"s", "k", ""}, {"s", "n", "2"}},
         "[s]\r\nn=2\r\n\r\n"},
        {"removing a section twice takes its first two occurrences",
         "[d]\r\na=1\r\n[x]\r\n[d]\r\na=2\r\n[d]\r\na=3\r\n",
         {{"d", nullptr, nullptr}, {"d", nullptr, nullptr}},
         "[x]\r\n[d]\r\na=3\r\n"},
        {"after a removal the next occurrence takes the write",
         "[d]\r\na=1\r\n[d]\r\na=2\r\n",
         {{"D", nullptr, nullptr}, {"d", "A", "9"}},
         "[d]\r\na=9\r\n"},
        {"removing a key twice takes its first two occurrences",
         "[s]\r\nk=1\r\nk=2\r\nk=3\r\nother=4\r\n",
         {{"s", "k", ""}, {"s", "K", ""}},
         "[s]\r\nk=3\r\nother=4\r\n"},
        {"a replaced key keeps the file's spelling of its name",
         "[S]\r\n  List  =  old  \r\n",
         {{"s", "LIST", "new"}},
         "[S]\r\nList=new\r\n"},
        {"a missing section is added at the end",
         "[a]\r\nk=1",
         {{"b", "k", "2"}},
         "[a]\r\nk=1\r\n[b]\r\nk=2\r\n"},
        {"line ends of every kind become CR LF",
         "pre\n[s]\rk=1\r\r\n[t]\nx=1",
         {{"s", "k", "2"}},
         "pre\r\n[s]\r\nk=2\r\n\r\n[t]\r\nx=1\r\n"},
        {"a lone CR at the end ends the last line",
         "[s]\r\nk=1\r",
         {{"s", "j", "2"}},
         "[s]\r\nk=1\r\nj=2\r\n"},
        {"lines that look like the patch's own stand only for themselves",
         std::string("[s]\r\n\0 0=x\r\n[\0 1]\r\nk=\0 2\r\n", 26),
         {{"s", "k", "v"}},
         std::string("[s]\r\n\0 0=x\r\nk=v\r\n[\0 1]\r\nk=\0 2\r\n", 31)},
        {"a header that names the section with text after it is that section",
         "[s] tail\r\nk=1\r\n",
         {{"s", "k", ""}},
         "[s] tail\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IniChanges changes = ChangesOf(c.writes);
        EXPECT_EQ(Modelled(c.file, changes, CodePage::Utf8), c.expected);
        EXPECT_EQ(Patched(c.file, changes, CodePage::Utf8), c.expected);
    }
}

TEST(IniPatch, TellsWhetherTheFileChanges) {
    struct Case {
        std::string file;
        std::vector<Write> writes;
        bool mayChange;
        bool differs;
    } cases[] = {
        // Nothing reached: known at once.
        {"[s]\r\nk=1\r\n", {{"t", "k", ""}}, false, false},
        // The same value again: only writing it out shows that.
        {"[s]\r\nk=1\r\n", {{"s", "k", "1"}}, true, false},
        // LF line ends are rewritten even when no key changes.
        {"[s]\nk=1\n", {{"t", "k", ""}}, true, true},
        {"[s]\r\nk=1\r\n", {{"s", "k", "2"}}, true, true},
        {"", {{"s", "k", ""}}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const IniChanges changes = ChangesOf(c.writes);
        const IniPatch patch(c.file, changes, CodePage::Utf8);
        EXPECT_EQ(patch.MayChange(), c.mayChange);
        bool differs = false;
        EXPECT_EQ(Patched(c.file, changes, CodePage::Utf8, &differs),
                  Modelled(c.file, changes, CodePage::Utf8));
        EXPECT_EQ(differs, c.differs);
    }
}

TEST(IniPatch, ReadsNamesByTheCodePage) {
    // In Shift_JIS 0x81 0x5D is one character whose trail byte is "]", and
    // 0x83 0x3D one whose trail byte is "=".
    const std::string file = "[a\x81]b]\r\nk\x83=x=1\r\n";
    const IniChanges changes = ChangesOf({{"a\x81]b", "k\x83=x", "2"}});
    EXPECT_EQ(Patched(file, changes, CodePage::ShiftJis),
              Modelled(file, changes, CodePage::ShiftJis));
    EXPECT_EQ(Patched(file, changes, CodePage::ShiftJis), "[a\x81]b]\r\nk\x83=x=2\r\n");
}

std::optional<std::string> Streamed(const std::string& file, const char* section, const char* key) {
    IniValueFinder finder(section, key, CodePage::Utf8);
    std::size_t pos = 0;
    while (pos < file.size()) {
        const std::size_t lf = file.find('\n', pos);
        std::string_view piece = std::string_view(file).substr(pos, lf - pos);
        if (lf != std::string::npos && !piece.empty() && piece.back() == '\r') {
            piece.remove_suffix(1);
        }
        if (finder.Take(piece)) break;
        pos = lf == std::string::npos ? file.size() : lf + 1;
    }
    return finder.Value();
}

TEST(IniValueFinder, ReadsWhatTheDocumentReads) {
    struct Case {
        std::string file;
        const char* section;
        const char* key;
        std::optional<std::string> expected;
    } cases[] = {
        {"[DIALLIST]\r\nLIST=1;2\r\n", "diallist", "list", "1;2"},
        // Only the first section of a name is looked at.
        {"[d]\r\nx=1\r\n[d]\r\nk=2\r\n", "d", "k", std::nullopt},
        // The first key of a name wins.
        {"[d]\r\nk=1\r\nk=2\r\n", "d", "k", "1"},
        // A lone CR ends a line, so the key is in section d.
        {"[d]\rk=\"quoted\"\r", "d", "k", "quoted"},
        {"[e]\r\n[d] tail\r\n;k=1\r\n k = 'v' \r\n", "d", "k", "v"},
        {"k=1\r\n[d]\r\n", "", "k", std::nullopt},
        {"[d]\r\nk=\r\n", "d", "k", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(IniDocument::Parse(c.file, CodePage::Utf8).Get(c.section, c.key), c.expected);
        EXPECT_EQ(Streamed(c.file, c.section, c.key), c.expected);
    }
}

}  // namespace
}  // namespace ruxel
