// Text classification of the destination checker: fax number, e-mail
// address, e-mail address with a fax part, or unusable.
#include <array>
#include <cstddef>

#include "check/dest_checker.h"

namespace ruxel {

namespace {

// Only this many bytes of a text (spaces dropped) are examined.
constexpr std::size_t kKeptBytes = 998;

bool IsPhoneChar(unsigned char c) {
    if (c >= '0' && c <= '9') return true;
    switch (c) {
        case '-':
        case '+':
        case '(':
        case ')':
        case '*':
        case '!':
        case '#':
            return true;
        default:
            return false;
    }
}

bool IsDomainChar(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

bool IsLetter(unsigned char c, char upper) { return c == upper || c == upper + ('a' - 'A'); }

}  // namespace

DestChecker::TextClass DestChecker::Classify(std::string_view text) {
    // Compaction: drop every 0x20, keep at most kKeptBytes bytes.
    std::array<unsigned char, kKeptBytes> kept;
    std::size_t len = 0;
    for (std::size_t k = 0; k < text.size() && len < kKeptBytes; ++k) {
        const unsigned char c = static_cast<unsigned char>(text[k]);
        if (c == '\0') break;
        if (c != ' ') kept[len++] = c;
    }
    if (len == 0) return kUnusable;

    // numeric: 0 unset, 1 only phone characters, 2 something else seen.
    // mail: 0 no "@" yet, 1 only domain characters since the first "@",
    // 2 spoiled. faxPart: 0 none, 1 found and only phone characters after
    // it, 2 spoiled.
    int numeric = 0;
    int mail = 0;
    int faxPart = 0;
    const bool endsWithParen = kept[len - 1] == ')';
    for (std::size_t i = 0; i < len; ++i) {
        if (numeric == 0) numeric = 1;
        if (!IsPhoneChar(kept[i])) {
            numeric = 2;
            if (faxPart == 1) faxPart = 2;
        }
        // A fax part "(FAX#...)" right after the domain: jump to the "#".
        if (mail == 1 && kept[i] == '(' && i + 5 < len && IsLetter(kept[i + 1], 'F') &&
            IsLetter(kept[i + 2], 'A') && IsLetter(kept[i + 3], 'X') && kept[i + 4] == '#' &&
            endsWithParen) {
            faxPart = 1;
            i += 4;
        }
        if (!IsDomainChar(kept[i]) && mail == 1) {
            mail = 2;
            continue;
        }
        if (mail == 0 && kept[i] == '@') mail = 1;
    }

    if (numeric == 1) return kFaxNumber;
    if (mail == 1) return kEmail;
    if (faxPart == 1) return kEmailWithFax;
    return kUnusable;
}

}  // namespace ruxel
