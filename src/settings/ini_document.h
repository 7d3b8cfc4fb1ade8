// An INI file held in memory as its lines, read and changed by the rules the
// system's profile functions follow, so that this library and the other
// components of the application, which use those functions on the same
// file, see the same keys:
//
// - "[name]" opens a section; "key=value" is a key of the current section;
//   a line whose first non-blank byte is ';' or '#' is a comment; any other
//   line (blank, or text without "=") is kept but holds no key. Lines before
//   the first section belong to no section.
// - Section and key names match without regard to the case of ASCII letters
//   (bytes of a double-byte character are compared exactly); blanks around
//   names and values are ignored; a value wrapped in one pair of matching
//   double or single quotes reads without them.
// - The first section of a name is the one found and changed, and in it the
//   first key of a name.
// - A line end is LF, CR LF or a lone CR when reading; every line is written
//   with CR LF. Lines that no change touches keep their bytes.
// - A new key goes after the last key line of its section (after the header
//   when it has none), a new section at the end of the file.
//
// The class is pure code over a byte buffer: Parse, the changes, Compose.
// It holds every line of the file (some forty bytes each, however short the
// line), so the library's own reads stream the file through IniValueFinder
// and its saves go through IniPatch, which works on a small document that
// stands for the parts of the file the changes reach.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"
#include "settings/ini_syntax.h"

namespace ruxel {

class IniDocument {
 public:
    explicit IniDocument(platform::CodePage cp);
    // A copy is a document of its own (sections are found by position, not
    // by pointer).
    IniDocument(const IniDocument&) = default;
    IniDocument& operator=(const IniDocument&) = default;
    IniDocument(IniDocument&&) = default;
    IniDocument& operator=(IniDocument&&) = default;
    ~IniDocument() = default;

    // Splits the bytes of a file into lines and sections.
    static IniDocument Parse(std::string_view bytes, platform::CodePage cp);

    // The value of a key as the profile functions return it (trimmed, one
    // pair of quotes removed); nothing when the section or key is missing.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;

    // Sets a key: replaces the first key of that name in place, or adds it
    // at the end of the section, creating the section at the end of the
    // file. CR and LF in the value become blanks (a value is one line).
    // Returns false, changing nothing, for a name that the file could not
    // hold (see ValidSectionName / ValidKeyName).
    bool Set(std::string_view section, std::string_view key, std::string_view value);
    // Removes the first key of that name from the section.
    void RemoveKey(std::string_view section, std::string_view key);
    // Removes the first section of that name with every line in it.
    void RemoveSection(std::string_view section);

    // The profile write: no key removes the section; an empty value removes
    // the key; anything else sets it.
    void Write(std::string_view section, const std::string_view* key,
               const std::string_view* value);

    // The file's bytes: every line that remains, each ending in CR LF.
    std::string Compose() const;

    // A section name reads back as itself when it holds no line end and no
    // "]", has no blanks at either end (blanks are trimmed away first by
    // every operation, as the profile functions do) and does not end in a
    // lead byte without its trail byte (which would take the "]" after it).
    static bool ValidSectionName(std::string_view trimmedName, platform::CodePage cp);
    // A key name must also be non-empty, hold no "=" and not begin like a
    // comment or a section line (nor end in a cut character, which would
    // take the "=").
    static bool ValidKeyName(std::string_view trimmedName, platform::CodePage cp);

    // Names with blanks removed from both ends.
    static std::string_view Trim(std::string_view text);

 private:
    using LineKind = ini::LineKind;

    struct Line {
        std::string text;  // the bytes, without the line end
        LineKind kind = LineKind::Plain;
    };

    struct Section {
        bool hasHeader = false;  // false only for the lines before any section
        bool removed = false;
        std::string folded;       // the name with ASCII letters in lower case
        std::string header;       // the header line as it stands
        std::vector<Line> lines;  // the lines after the header
    };

    // Sections of one folded name, in file order; `first` skips removed ones.
    struct NameSlot {
        std::vector<std::size_t> sections;
        std::size_t first = 0;
    };

    Line ClassifyLine(std::string&& text) const;
    // The trimmed key name of a key line.
    std::string_view KeyName(const Line& line) const;
    std::string Fold(std::string_view name) const;
    Section* FindSection(std::string_view folded);
    const Section* FindSection(std::string_view folded) const;
    std::size_t FindKey(const Section& section, std::string_view foldedKey) const;
    Section& AddSection(std::string_view name, std::string folded);

    platform::CodePage cp_;
    std::vector<Section> sections_;
    std::unordered_map<std::string, NameSlot> byName_;
};

}  // namespace ruxel
