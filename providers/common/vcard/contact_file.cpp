#include "contact_file.h"

#include "card_reader.h"

namespace vcarddir {

FileContacts ReadContacts(std::string_view fileBytes) {
    FileContacts out;
    const std::vector<Card> cards = ReadCards(fileBytes);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        if (cards[i].properties.empty()) {
            out.unreadable.push_back({i, "the card holds no property"});
            continue;
        }
        out.contacts.push_back(MapCard(cards[i]));
    }
    return out;
}

}  // namespace vcarddir
