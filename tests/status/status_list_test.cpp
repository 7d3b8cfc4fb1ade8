// The status list against the public header's constants and the library's
// sources: every constant is listed with its value, every status the sources
// use has a name and a text, and the lookups give them.
#include "status/status_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

using ruxel::test::StatusAliases;
using ruxel::test::StatusEntries;

// Each listed name is the header's constant, with the listed value; an
// alias has the value of its name. A constant missing from ruxelab.h does
// not compile.
#define RUXEL_TEST_VALUE_CHECK(name, value, text) \
    static_assert((name) == (value), #name " has another value in ruxelab.h");
RUXEL_STATUS_LIST(RUXEL_TEST_VALUE_CHECK)
#undef RUXEL_TEST_VALUE_CHECK
#define RUXEL_TEST_ALIAS_CHECK(alias, name) static_assert((alias) == (name), #alias);
RUXEL_STATUS_ALIASES(RUXEL_TEST_ALIAS_CHECK)
#undef RUXEL_TEST_ALIAS_CHECK

std::string ReadFile(const std::filesystem::path& path) {
    // A file that cannot be opened gives an empty string and no error. For the header, the count
    // comparison below then fails because no define is found; a source file would just add no
    // names.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every status name the list knows, aliases included.
std::set<std::string> ListedNames() {
    std::set<std::string> names;
    for (const auto& entry : StatusEntries()) names.emplace(entry.name);
    for (const auto& alias : StatusAliases()) names.emplace(alias.alias);
    return names;
}

// The word boundaries keep longer identifiers out: RUXEL_OK matches, RUXEL_OK_X and MY_RUXEL_OK do
// not. The search sees plain text, so names in comments and string literals match too.
const std::regex kStatusName(R"(\bRUXEL_(?:OK|E_[A-Z0-9_]+|PICKER_CANCELLED)\b)");

std::set<std::string> StatusNamesIn(const std::string& text) {
    std::set<std::string> names;
    // The iterator refers to text and to the regex without copying them, so both must outlive the
    // loop.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kStatusName);
         it != std::sregex_iterator(); ++it) {
        names.insert(it->str());
    }
    return names;
}

TEST(StatusList, ListsEveryStatusConstantOfTheHeader) {
    const std::string header =
        ReadFile(std::filesystem::path(RUXELAB_SOURCE_DIR) / "include" / "ruxelab.h");
    const std::regex define(R"(#define\s+(RUXEL_(?:OK|E_[A-Z0-9_]+|PICKER_CANCELLED))\s)");
    const std::set<std::string> listed = ListedNames();
    int defines = 0;
    for (auto it = std::sregex_iterator(header.begin(), header.end(), define);
         it != std::sregex_iterator(); ++it) {
        ++defines;
        EXPECT_TRUE(listed.count((*it)[1].str())) << (*it)[1].str() << " is not in the list";
    }
    // The loop shows that each define is listed; equal counts show the reverse. With 120 defines
    // and 121 listed names the loop passes and this line fails. A name defined twice in the header
    // counts twice here but once in the set.
    EXPECT_EQ(static_cast<size_t>(defines), listed.size());
}

TEST(StatusList, NamesEveryStatusTheSourcesUse) {
    const std::set<std::string> listed = ListedNames();
    // Holds distinct names, so the minimum at the end fails a scan that found few or no files,
    // which would otherwise pass without checking anything.
    std::set<std::string> used;
    const std::filesystem::path src = std::filesystem::path(RUXELAB_SOURCE_DIR) / "src";
    for (const auto& file : std::filesystem::recursive_directory_iterator(src)) {
        const std::string ext = file.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        for (const std::string& name : StatusNamesIn(ReadFile(file.path()))) {
            used.insert(name);
            EXPECT_TRUE(listed.count(name)) << name << " in " << file.path() << " has no text";
        }
    }
    // The null codes, the allocation codes and the file codes at least.
    EXPECT_GT(used.size(), 100u);
}

TEST(StatusList, EveryCodeHasOneNameAndOneSentence) {
    std::set<int32_t> values;
    for (const auto& entry : StatusEntries()) {
        SCOPED_TRACE(entry.name);
        EXPECT_TRUE(values.insert(entry.value).second) << "value listed twice";
        // Must be an ASSERT: the next line compares as string views, and building one from a null
        // pointer is undefined.
        ASSERT_NE(ruxelStatusName(entry.value), nullptr);
        EXPECT_EQ(ruxelStatusName(entry.value), entry.name);
        ASSERT_NE(ruxelStatusText(entry.value), nullptr);
        EXPECT_EQ(ruxelStatusText(entry.value), entry.text);
        // Also guards back() below, which is undefined on an empty view.
        ASSERT_GT(entry.text.size(), 10u);
        EXPECT_EQ(entry.text.back(), '.');
        // status_doc.cpp prints the text in one table row, which a line break would split.
        EXPECT_EQ(entry.text.find('\n'), std::string_view::npos);
    }
}

TEST(StatusList, AnAliasValueLooksUpToItsOneName) {
    for (const auto& alias : StatusAliases()) {
        // Without this flag, an alias whose target is missing from the list would skip every check
        // and pass.
        bool found = false;
        for (const auto& entry : StatusEntries()) {
            if (entry.name != alias.name) continue;
            found = true;
            EXPECT_EQ(ruxelStatusName(entry.value), alias.name);
            EXPECT_NE(entry.text.find(alias.alias), std::string_view::npos)
                << "the text of " << alias.name << " does not mention " << alias.alias;
        }
        EXPECT_TRUE(found) << alias.alias << " names nothing in the list";
    }
    EXPECT_STREQ(ruxelStatusName(RUXEL_E_WAB_UNSUPPORTED_SYSTEM),
                 "RUXEL_E_READ_ONLY_DELETE_ADDR_DATA");
}

// Never a null pointer, so that a caller may print whatever it gets.
TEST(StatusList, ValuesOutsideTheListHaveTheFixedUnknownTexts) {
    for (const int32_t value : {-1, 2, -11100, -22116, -30123, -40105, INT32_MIN, INT32_MAX}) {
        ASSERT_NE(ruxelStatusName(value), nullptr) << value;
        ASSERT_NE(ruxelStatusText(value), nullptr) << value;
        EXPECT_STREQ(ruxelStatusName(value), "unknown status") << value;
        EXPECT_STREQ(ruxelStatusText(value), "This value is not a status code of ruxelab.")
            << value;
    }
    EXPECT_STREQ(ruxelStatusName(RUXEL_E_FILE_OPEN), "RUXEL_E_FILE_OPEN");
    EXPECT_STREQ(ruxelStatusName(RUXEL_OK), "RUXEL_OK");
}

}  // namespace
