#include "settings/ini_document.h"

#include <utility>

#include "settings/ini_syntax.h"

namespace ruxel {

using ini::FindChar;
using ini::HasLineEnd;
using ini::HeaderName;

IniDocument::IniDocument(platform::CodePage cp) : cp_(cp) {
    // The lines before the first header form a section without a name that
    // no lookup can reach.
    sections_.emplace_back();
}

std::string_view IniDocument::Trim(std::string_view text) { return ini::Trim(text); }

std::string IniDocument::Fold(std::string_view name) const { return ini::Fold(name, cp_); }

IniDocument::Line IniDocument::ClassifyLine(std::string&& text) const {
    Line line;
    line.kind = ini::Classify(text, cp_);
    line.text = std::move(text);
    return line;
}

std::string_view IniDocument::KeyName(const Line& line) const {
    return ini::KeyName(line.text, cp_);
}

IniDocument IniDocument::Parse(std::string_view bytes, platform::CodePage cp) {
    IniDocument doc(cp);
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const ini::LineAt line = ini::LineStartingAt(bytes, pos);
        pos = line.next;
        std::string text(line.text);
        if (const auto name = HeaderName(text, cp)) {
            // std::move is only a cast, so text is still whole while AddSection uses the name; the
            // assignment then replaces the rebuilt header with the line's own bytes.
            doc.AddSection(*name, doc.Fold(*name)).header = std::move(text);
        } else {
            // back() always exists: the constructor has added the nameless section, so lines
            // before any header land there.
            doc.sections_.back().lines.push_back(doc.ClassifyLine(std::move(text)));
        }
    }
    return doc;
}

IniDocument::Section& IniDocument::AddSection(std::string_view name, std::string folded) {
    Section section;
    section.hasHeader = true;
    section.header.reserve(name.size() + 2);
    section.header += '[';
    section.header += name;
    section.header += ']';
    section.folded = folded;
    sections_.push_back(std::move(section));
    byName_[std::move(folded)].sections.push_back(sections_.size() - 1);
    // The reference holds only until the next AddSection, which may reallocate sections_.
    return sections_.back();
}

IniDocument::Section* IniDocument::FindSection(std::string_view folded) {
    // as_const picks the const overload; without it this function would call itself forever.
    return const_cast<Section*>(std::as_const(*this).FindSection(folded));
}

const IniDocument::Section* IniDocument::FindSection(std::string_view folded) const {
    const auto it = byName_.find(std::string(folded));
    // With sections {1, 3}, one removal moves first from 0 to 1 and section 3 is found. After a
    // second, first equals the size and the name counts as missing until AddSection appends an
    // index at that spot.
    if (it == byName_.end() || it->second.first >= it->second.sections.size()) return nullptr;
    return &sections_[it->second.sections[it->second.first]];
}

std::size_t IniDocument::FindKey(const Section& section, std::string_view foldedKey) const {
    for (std::size_t i = 0; i < section.lines.size(); ++i) {
        const Line& line = section.lines[i];
        if (line.kind == LineKind::Key && Fold(KeyName(line)) == foldedKey) return i;
    }
    return section.lines.size();
}

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const {
    const Section* found = FindSection(Fold(Trim(section)));
    if (found == nullptr) return std::nullopt;
    const std::size_t i = FindKey(*found, Fold(Trim(key)));
    if (i == found->lines.size()) return std::nullopt;
    return std::string(ini::KeyValue(found->lines[i].text, cp_));
}

bool IniDocument::ValidSectionName(std::string_view name, platform::CodePage cp) {
    return name == Trim(name) && !HasLineEnd(name) &&
           FindChar(name, ']', cp) == std::string_view::npos &&
           ini::EndsWithWholeCharacter(name, cp);
}

bool IniDocument::ValidKeyName(std::string_view name, platform::CodePage cp) {
    return !name.empty() && name == Trim(name) && !HasLineEnd(name) && name.front() != ';' &&
           name.front() != '#' && name.front() != '[' &&
           FindChar(name, '=', cp) == std::string_view::npos &&
           ini::EndsWithWholeCharacter(name, cp);
}

bool IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    if (!ValidSectionName(section, cp_) || !ValidKeyName(key, cp_)) return false;

    std::string line(key);
    line += '=';
    const std::size_t valueStart = line.size();
    line += value;
    for (std::size_t i = valueStart; i < line.size(); ++i) {
        // Bytes are replaced one for one, so CR LF in a value becomes two blanks.
        if (line[i] == '\r' || line[i] == '\n') line[i] = ' ';
    }

    std::string foldedSection = Fold(section);
    Section* target = FindSection(foldedSection);
    if (target == nullptr) target = &AddSection(section, std::move(foldedSection));

    const std::size_t existing = FindKey(*target, Fold(key));
    if (existing < target->lines.size()) {
        // The key keeps the spelling the file gave it first.
        Line& old = target->lines[existing];
        // KeyName views old.text, so the name is copied into a new string before the assignment
        // overwrites it. Setting foo to 2 over "Foo = 1" joins "Foo" and "=2" into "Foo=2".
        old.text = std::string(KeyName(old)) + line.substr(key.size());
        return true;
    }
    std::size_t insertAt = 0;
    for (std::size_t i = 0; i < target->lines.size(); ++i) {
        // For the lines "a=1", "" and "; note" insertAt ends at 1, so the new key goes above the
        // blank line and the comment.
        if (target->lines[i].kind == LineKind::Key) insertAt = i + 1;
    }
    target->lines.insert(target->lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                         Line{std::move(line), LineKind::Key});
    return true;
}

void IniDocument::RemoveKey(std::string_view section, std::string_view key) {
    Section* found = FindSection(Fold(Trim(section)));
    if (found == nullptr) return;
    const std::size_t i = FindKey(*found, Fold(Trim(key)));
    if (i < found->lines.size()) {
        found->lines.erase(found->lines.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void IniDocument::RemoveSection(std::string_view section) {
    const auto it = byName_.find(Fold(Trim(section)));
    if (it == byName_.end() || it->second.first >= it->second.sections.size()) return;
    Section& found = sections_[it->second.sections[it->second.first]];
    found.removed = true;
    found.lines.clear();
    ++it->second.first;
}

void IniDocument::Write(std::string_view section, const std::string_view* key,
                        const std::string_view* value) {
    if (key == nullptr) {
        RemoveSection(section);
    } else if (value == nullptr || value->empty()) {
        RemoveKey(section, *key);
    } else {
        Set(section, *key, *value);
    }
}

std::string IniDocument::Compose() const {
    std::size_t bytes = 0;
    for (const Section& section : sections_) {
        if (section.removed) continue;
        // The nameless section counts two bytes for a header it does not write: a file of "[A]"
        // and "x=1" reserves 12 bytes and fills 10.
        bytes += section.header.size() + 2;
        for (const Line& line : section.lines) bytes += line.text.size() + 2;
    }
    std::string out;
    out.reserve(bytes);
    for (const Section& section : sections_) {
        if (section.removed) continue;
        if (section.hasHeader) {
            out += section.header;
            out += "\r\n";
        }
        for (const Line& line : section.lines) {
            out += line.text;
            // IniPatch::WriteTo splits the result at these pairs, so the last line needs one too.
            out += "\r\n";
        }
    }
    return out;
}

}  // namespace ruxel
