/*
 * Walks khard's configuration line by line, remembering which section it is in, and collects the
 * path of each address book as written; variables and "~" are left to the caller.
 */
#include "khard_config.h"

#include <string>

#include "config_text.h"

namespace vcarddir {

namespace {

// An unquoted ConfigObj value ends at an inline comment; a quoted one at its
// closing quote.
std::string ConfigObjValue(std::string_view raw) {
    const std::string value = TrimmedText(raw);
    // Inside quotes "#" is plain text: "/a#b" in quotes stays whole, while unquoted it ends as /a.
    // Without a closing quote the value is treated as unquoted.
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'')) {
        const std::size_t close = value.find(value[0], 1);
        if (close != std::string::npos) return value.substr(1, close - 1);
    }
    return TrimmedText(std::string_view(value).substr(0, value.find('#')));
}

}  // namespace

std::vector<NamedPath> KhardBookPaths(std::string_view configText) {
    std::vector<NamedPath> out;
    bool inBooks = false;
    std::string book;
    ForEachConfigLine(configText, [&](std::string_view line) {
        if (line[0] == '[') {
            std::size_t depth = 0;
            while (depth < line.size() && line[depth] == '[') ++depth;
            const std::size_t close = line.find(']', depth);
            // Without a "]" the rest of the line is the name.
            const std::string name = TrimmedText(line.substr(depth, close - depth));
            if (depth == 1) {
                // Each top-level section forgets the book, so a path before the first [[book]] is
                // ignored.
                inBooks = name == "addressbooks";
                book.clear();
            } else if (depth == 2 && inBooks) {
                book = name;
            }
            return;
        }
        if (!inBooks || book.empty()) return;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) return;
        if (TrimmedText(line.substr(0, equals)) != "path") return;
        out.push_back({book, ConfigObjValue(line.substr(equals + 1))});
    });
    return out;
}

}  // namespace vcarddir
