/*
 * Cuts each piece at its CRs and tests the lines one by one against a folded section and key,
 * remembering between calls whether the wanted section has begun. A true result only means that
 * the search is over; Value tells whether the key was found.
 */
#include "settings/ini_value_finder.h"

#include "settings/ini_syntax.h"

namespace ruxel {

IniValueFinder::IniValueFinder(std::string_view section, std::string_view key,
                               platform::CodePage cp)
    : cp_(cp), section_(ini::Fold(ini::Trim(section), cp)), key_(ini::Fold(ini::Trim(key), cp)) {}

bool IniValueFinder::Take(std::string_view piece) {
    while (!done_) {
        const std::size_t cr = piece.find('\r');
        if (cr == std::string_view::npos) {
            // For a CR LF line, "k=1\r" gives "k=1" and then an empty rest, which matches nothing.
            done_ = TakeLine(piece);
            break;
        }
        done_ = TakeLine(piece.substr(0, cr));
        piece.remove_prefix(cr + 1);
    }
    return done_;
}

bool IniValueFinder::TakeLine(std::string_view line) {
    if (const auto name = ini::HeaderName(line, cp_)) {
        // Only the first section of the name is looked at.
        if (inSection_) return true;
        inSection_ = ini::Fold(*name, cp_) == section_;
        return false;
    }
    if (!inSection_ || ini::Classify(line, cp_) != ini::LineKind::Key) return false;
    if (ini::Fold(ini::KeyName(line, cp_), cp_) != key_) return false;
    value_ = std::string(ini::KeyValue(line, cp_));
    return true;
}

}  // namespace ruxel
