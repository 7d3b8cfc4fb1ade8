// The contacts one vCard file holds: every card of the file mapped onto the
// fields of a contact, and for each card that gives no contact the reason
// (a card without any property; the cards past the cap of one file, named
// once by the first of them).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "contact.h"

namespace vcarddir {

struct UnreadableCard {
    std::size_t position = 0;  // the card's place in the file, counted from 0
    std::string reason;
};

struct FileContacts {
    std::vector<Contact> contacts;  // in the order of the file; groups included
    std::vector<UnreadableCard> unreadable;
};

// Reads a whole file's bytes (any of the encodings the reader accepts).
FileContacts ReadContacts(std::string_view fileBytes);

}  // namespace vcarddir
