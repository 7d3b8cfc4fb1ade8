// The INI engine against the system's profile functions: the same changes
// go through IniDocument and through WritePrivateProfileStringA, and every
// value reads the same from either file, through either reader.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/file_test_util.h"
#include "settings/ini_document.h"

namespace {

using ruxel::IniDocument;

// One profile write: no key removes the section, no value removes the key.
struct Change {
    const char* section;
    const char* key;
    const char* value;
};

struct Query {
    const char* section;
    const char* key;
};

// A case lists no expected results: the answers of the profile functions are the reference. An
// empty initial text means that no file exists at the start.
struct Case {
    const char* name;
    std::string initial;
    std::vector<Change> changes;
    std::vector<Query> queries;
};

// Given to the system as the default value, so that a missing key can be told from one with an
// empty value. The leading control byte keeps it from matching a value used in the cases.
constexpr const char* kAbsent = "\x01(absent)";

std::optional<std::string> SystemRead(const std::string& path, const Query& q) {
    // A longer value would be cut to 511 characters and a terminator; the values in the cases are
    // far shorter.
    char buffer[512] = {};
    // The function copies the default into the buffer when the section or the key is not found,
    // and that is turned into nullopt below.
    GetPrivateProfileStringA(q.section, q.key, kAbsent, buffer, sizeof buffer, path.c_str());
    if (std::string(buffer) == kAbsent) return std::nullopt;
    return std::string(buffer);
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"names match without regard to case",
         "[DialList]\r\nlist=1;2\r\n",
         {{"DIALLIST", "LIST", "3;4"}, {"dialllist2", "Num", "2"}},
         {{"DIALLIST", "LIST"}, {"diallist", "list"}, {"DIALLLIST2", "NUM"}}},
        {"blanks around names and values",
         "[ S ]\r\n  key  =  value with blanks  \r\nk2=v2\r\n",
         {{"S", "k3", "new"}},
         {{"S", "key"}, {"S", "k2"}, {"S", "k3"}, {" S ", "key"}}},
        {"one pair of quotes",
         "[Q]\r\na=\"quoted\"\r\nb='single'\r\nc=\"unclosed\r\nd=\"\"twice\"\"\r\n",
         {},
         {{"Q", "a"}, {"Q", "b"}, {"Q", "c"}, {"Q", "d"}}},
        {"the first of duplicates counts and changes",
         "[D]\r\nk=first\r\nk=second\r\n[D]\r\nk=third\r\nother=x\r\n",
         {{"D", "k", "changed"}},
         {{"D", "k"}, {"D", "other"}}},
        {"removing keys and sections",
         "; comment\r\n[A]\r\nk1=1\r\nk2=2\r\n[B]\r\nk=b\r\n[C]\r\nk=c\r\n",
         {{"A", "k1", nullptr},
          {"B", nullptr, nullptr},
          {"C", "missing", nullptr},
          {"nosuch", nullptr, nullptr}},
         {{"A", "k1"}, {"A", "k2"}, {"B", "k"}, {"C", "k"}}},
        {"new keys and sections go at the end of theirs",
         "[A]\r\nk=1\r\n\r\n[B]\r\nk=2\r\n",
         {{"A", "added", "a"}, {"New", "n", "x"}, {"A", "k", "11"}, {"New", "m", "y"}},
         {{"A", "k"}, {"A", "added"}, {"B", "k"}, {"New", "n"}, {"New", "m"}}},
        {"a missing file",
         "",
         {{"1", "NAME", "Ada"}, {"1", "FAX", "+44 20 7946 0001"}, {"DIALLIST", "Num", "1"}},
         {{"1", "NAME"}, {"1", "FAX"}, {"DIALLIST", "Num"}, {"1", "EMAIL"}}},
        {"comments and lines without a key",
         "[S]\r\n;k=commented\r\n#k=hashed\r\nno equals sign\r\nk=real\r\n",
         {{"S", "j", "1"}},
         {{"S", "k"}, {"S", "j"}}},
    };
    return cases;
}

TEST(Win32IniProfile, TheEngineReadsAndWritesAsTheProfileFunctions) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        ruxel::test::TempDir dir;
        // The profile functions need a path here: they look for a bare file name in the Windows
        // directory.
        const std::string systemFile = dir / "system.ini";
        const std::string engineFile = dir / "engine.ini";
        // With no initial text the file is left out altogether, so the first profile write has to
        // create it, while the engine starts from an empty document.
        if (!c.initial.empty()) ruxel::test::WriteBytes(systemFile, c.initial);

        IniDocument doc = IniDocument::Parse(c.initial, ruxel::platform::CodePage::SingleByte);
        // Both sides get the changes one by one in the same order, which matters where a later
        // change builds on an earlier one, as when New is created for n and then extended with m.
        for (const Change& change : c.changes) {
            WritePrivateProfileStringA(change.section, change.key, change.value,
                                       systemFile.c_str());
            // A string_view must not be built from a null pointer, so null becomes an empty
            // literal first. A change that removes a section, such as the one for B, still reaches
            // the engine with a null key pointer.
            const std::string_view key = change.key ? change.key : "";
            const std::string_view value = change.value ? change.value : "";
            doc.Write(change.section, change.key ? &key : nullptr, &value);
        }
        ruxel::test::WriteBytes(engineFile, doc.Compose());
        // Let the system flush what it caches of the file it wrote.
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, systemFile.c_str());
        // Parsed from the bytes on disk, so it has to come after the flush; before it, changes the
        // system still held in its cache could be absent.
        const IniDocument systemDoc = IniDocument::Parse(ruxel::test::ReadBytes(systemFile),
                                                         ruxel::platform::CodePage::SingleByte);

        for (const Query& q : c.queries) {
            SCOPED_TRACE(std::string(q.section) + "/" + q.key);
            // The reference for the three comparisons below. They compare optionals, so an absent
            // key equals only an absent key and never an empty value.
            const std::optional<std::string> bySystem = SystemRead(systemFile, q);
            // Asks the document that took the changes in memory, without a trip through a file.
            EXPECT_EQ(doc.Get(q.section, q.key), bySystem) << "engine vs. profile functions";
            // Checks what Compose wrote: a layout that only the engine understands would pass the
            // comparison above but fail here.
            EXPECT_EQ(SystemRead(engineFile, q), bySystem)
                << "the system reading the engine's file";
            // The opposite direction: the engine must understand the blanks, order and line ends
            // the system chose when it wrote the same changes.
            EXPECT_EQ(systemDoc.Get(q.section, q.key), bySystem)
                << "the engine reading the system's file";
        }
    }
}

}  // namespace
