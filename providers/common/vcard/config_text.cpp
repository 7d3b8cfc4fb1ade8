/*
 * Trims spaces, tabs and CRs at both ends, so a line cut at LF loses its CR too.
 */
#include "config_text.h"

namespace vcarddir {

std::string TrimmedText(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace vcarddir
