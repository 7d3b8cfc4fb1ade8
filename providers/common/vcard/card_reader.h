// Reads every vCard of a file: lines split at CR LF, LF or CR, unfolded by
// the rules of the card's version (and quoted-printable soft line breaks of
// 2.1 joined), cards from BEGIN:VCARD to END:VCARD. Malformed lines are
// passed over; a card without END:VCARD ends with the file or the next
// BEGIN:VCARD; a card nested in a 2.1 AGENT property is skipped whole.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "vcard.h"

namespace vcarddir {

// At most this many cards of one file are read (empty ones included); the
// rest of the file is passed over. It bounds the memory one file takes
// (each card costs a couple of kilobytes, however short it is written).
inline constexpr std::size_t kMaxCardsPerFile = 25000;

// The first maxCards cards; *more (when given) tells whether the file holds
// further cards.
std::vector<Card> ReadCards(std::string_view fileBytes, std::size_t maxCards = kMaxCardsPerFile,
                            bool* more = nullptr);

}  // namespace vcarddir
