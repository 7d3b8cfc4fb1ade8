/*
 * Reads a whole file into a flat list of entries, each carrying the section it stood in, and
 * answers lookups from that list. Names are lowered both when stored and when searched, which
 * makes the match independent of case. A new Read discards the earlier entries, even when the file
 * cannot be opened.
 */
#include "ini_reader.h"

#include <cctype>
#include <fstream>

namespace ruxcli {

namespace {

std::string Trim(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    // The file is opened in binary mode, so a CRLF line still ends in '\r' here.
    while (end > begin &&
           (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) {
        --end;
    }
    return text.substr(begin, end - begin);
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

bool IniReader::Read(const std::string& path) {
    entries_.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string section;
    std::string line;
    while (std::getline(in, line)) {
        const std::string text = Trim(line);
        if (text.size() >= 2 && text.front() == '[') {
            const size_t close = text.find(']');
            // A heading without "]" is skipped and the previous section stays in force.
            if (close != std::string::npos) section = Lower(Trim(text.substr(1, close - 1)));
            continue;
        }
        const size_t eq = text.find('=');
        if (eq == std::string::npos || text[0] == ';') continue;
        // Only the first "=" splits the line: "a=b=c" gives the value "b=c".
        std::string value = Trim(text.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        entries_.push_back({section, Lower(Trim(text.substr(0, eq))), value});
    }
    return !in.bad();
}

std::optional<std::string> IniReader::Value(const std::string& section,
                                            const std::string& key) const {
    const std::string s = Lower(section);
    const std::string k = Lower(key);
    // With duplicate keys the first one in the file wins.
    for (const Entry& entry : entries_) {
        if (entry.section == s && entry.key == k) return entry.value;
    }
    return std::nullopt;
}

}  // namespace ruxcli
