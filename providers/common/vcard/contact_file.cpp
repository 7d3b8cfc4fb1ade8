/*
 * Sorts the cards that ReadCards returns: those with properties go through MapCard into contacts,
 * empty ones are listed by position with a reason.
 */
#include "contact_file.h"

#include "card_reader.h"

namespace vcarddir {

FileContacts ReadContacts(std::string_view fileBytes) {
    FileContacts out;
    bool more = false;
    const std::vector<Card> cards = ReadCards(fileBytes, kMaxCardsPerFile, &more);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        if (cards[i].properties.empty()) {
            out.unreadable.push_back({i, "the card holds no property"});
            continue;
        }
        out.contacts.push_back(MapCard(cards[i]));
    }
    if (more) {
        // Positions count from 0, so cards.size() is that of the first card left out.
        out.unreadable.push_back({cards.size(), "the file holds more than " +
                                                    std::to_string(kMaxCardsPerFile) +
                                                    " cards: this one and the rest are not read"});
    }
    return out;
}

}  // namespace vcarddir
