// What the readers of other programs' configuration files share: blanks
// trimmed, and the lines of a text that hold something (comments starting
// with "#" or ";" left out).
#pragma once

#include <string>
#include <string_view>

namespace vcarddir {

std::string TrimmedText(std::string_view text);

// Calls each(line) for every line, trimmed, that is neither blank nor a
// comment.
template <class Each>
void ForEachConfigLine(std::string_view text, Each each) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string line = TrimmedText(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        each(std::string_view(line));
    }
}

}  // namespace vcarddir
