#include "settings/ini_document.h"

#include <utility>

namespace ruxel {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// Byte length of the character at pos. Only a double-byte code page can hide
// an ASCII byte inside a character (as its trail byte); in UTF-8 every byte
// below 0x80 is a character of its own.
std::size_t CharAt(std::string_view text, std::size_t pos, platform::CodePage cp) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80 || cp == platform::CodePage::Utf8 || cp == platform::CodePage::SingleByte) {
        return 1;
    }
    const std::size_t len = platform::CharLength(cp, lead);
    return len <= text.size() - pos ? len : text.size() - pos;
}

// Position of the first character c (an ASCII byte) of text, or npos.
std::size_t FindChar(std::string_view text, char c, platform::CodePage cp) {
    for (std::size_t pos = 0; pos < text.size(); pos += CharAt(text, pos, cp)) {
        if (text[pos] == c) return pos;
    }
    return std::string_view::npos;
}

bool HasLineEnd(std::string_view text) {
    return text.find('\r') != std::string_view::npos || text.find('\n') != std::string_view::npos;
}

// The section name of a header line ("[name]" after optional blanks), or
// nothing when the line is not a header.
std::optional<std::string_view> HeaderName(std::string_view line, platform::CodePage cp) {
    const std::string_view body = IniDocument::Trim(line);
    if (body.empty() || body.front() != '[') return std::nullopt;
    const std::string_view inner = body.substr(1);
    const std::size_t close = FindChar(inner, ']', cp);
    if (close == std::string_view::npos) return std::nullopt;
    return IniDocument::Trim(inner.substr(0, close));
}

}  // namespace

IniDocument::IniDocument(platform::CodePage cp) : cp_(cp) {
    // The lines before the first header form a section without a name that
    // no lookup can reach.
    sections_.emplace_back();
}

std::string_view IniDocument::Trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::size_t IniDocument::NextChar(std::string_view text, std::size_t pos) const {
    return pos + CharAt(text, pos, cp_);
}

std::string IniDocument::Fold(std::string_view name) const {
    std::string folded(name);
    for (std::size_t pos = 0; pos < folded.size(); pos = NextChar(folded, pos)) {
        const char c = folded[pos];
        if (c >= 'A' && c <= 'Z') folded[pos] = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

IniDocument::Line IniDocument::ClassifyLine(std::string&& text) const {
    Line line;
    line.text = std::move(text);
    const std::string_view body = Trim(line.text);
    if (!body.empty() && (body.front() == ';' || body.front() == '#')) {
        line.kind = LineKind::Comment;
    } else if (FindChar(line.text, '=', cp_) != std::string_view::npos) {
        line.kind = LineKind::Key;
    }
    return line;
}

std::string_view IniDocument::KeyName(const Line& line) const {
    const std::string_view text = line.text;
    return Trim(text.substr(0, FindChar(text, '=', cp_)));
}

IniDocument IniDocument::Parse(std::string_view bytes, platform::CodePage cp) {
    IniDocument doc(cp);
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = pos;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
        std::string text(bytes.substr(pos, end - pos));
        // One line end: CR LF, LF or a lone CR.
        pos = end;
        if (pos < bytes.size() && bytes[pos] == '\r') ++pos;
        if (pos < bytes.size() && bytes[pos] == '\n') ++pos;

        if (const auto name = HeaderName(text, cp)) {
            doc.AddSection(*name, doc.Fold(*name)).header = std::move(text);
        } else {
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
    return sections_.back();
}

IniDocument::Section* IniDocument::FindSection(std::string_view folded) {
    return const_cast<Section*>(std::as_const(*this).FindSection(folded));
}

const IniDocument::Section* IniDocument::FindSection(std::string_view folded) const {
    const auto it = byName_.find(std::string(folded));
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
    const std::string_view text = found->lines[i].text;
    std::string_view value = Trim(text.substr(FindChar(text, '=', cp_) + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

bool IniDocument::ValidSectionName(std::string_view name, platform::CodePage cp) {
    return name == Trim(name) && !HasLineEnd(name) &&
           FindChar(name, ']', cp) == std::string_view::npos;
}

bool IniDocument::ValidKeyName(std::string_view name, platform::CodePage cp) {
    return !name.empty() && name == Trim(name) && !HasLineEnd(name) && name.front() != ';' &&
           name.front() != '#' && name.front() != '[' &&
           FindChar(name, '=', cp) == std::string_view::npos;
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
        if (line[i] == '\r' || line[i] == '\n') line[i] = ' ';
    }

    std::string foldedSection = Fold(section);
    Section* target = FindSection(foldedSection);
    if (target == nullptr) target = &AddSection(section, std::move(foldedSection));

    const std::size_t existing = FindKey(*target, Fold(key));
    if (existing < target->lines.size()) {
        // The key keeps the spelling the file gave it first.
        Line& old = target->lines[existing];
        old.text = std::string(KeyName(old)) + line.substr(key.size());
        return true;
    }
    std::size_t insertAt = 0;
    for (std::size_t i = 0; i < target->lines.size(); ++i) {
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
            out += "\r\n";
        }
    }
    return out;
}

}  // namespace ruxel
