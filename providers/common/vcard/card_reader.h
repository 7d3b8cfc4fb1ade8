// Reads every vCard of a file: lines split at CR LF, LF or CR, unfolded by
// the rules of the card's version (and quoted-printable soft line breaks of
// 2.1 joined), cards from BEGIN:VCARD to END:VCARD. Malformed lines are
// passed over; a card without END:VCARD ends with the file or the next
// BEGIN:VCARD; a card nested in a 2.1 AGENT property is skipped whole.
#pragma once

#include <string_view>
#include <vector>

#include "vcard.h"

namespace vcarddir {

std::vector<Card> ReadCards(std::string_view fileBytes);

}  // namespace vcarddir
