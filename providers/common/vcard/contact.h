// A card mapped onto the properties the library asks a person for, and the
// group part of a card (vCard 4.0 KIND:group with MEMBER, or the
// X-ADDRESSBOOKSERVER-KIND:group form with X-ADDRESSBOOKSERVER-MEMBER).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vcard.h"

namespace vcarddir {

// The properties of a person, in the order the library asks for them.
enum Field : std::size_t {
    kDisplayName,
    kNamePrefix,
    kCompany,
    kDepartment,
    kTitle,
    kBusinessStreet,
    kBusinessCity,
    kBusinessState,
    kBusinessPostalCode,
    kBusinessCountry,
    kHomeStreet,
    kHomeCity,
    kHomeState,
    kHomePostalCode,
    kHomeCountry,
    kBusinessPhone,
    kHomePhone,
    kMobilePhone,
    kBusinessFax,
    kHomeFax,
    kEmail,
    kFieldCount
};

// The provider's tag of each field (8-bit text form).
extern const std::array<uint32_t, kFieldCount> kFieldTags;

// The field of a tag (any text type), or kFieldCount.
std::size_t FieldOfTag(uint32_t tag);

struct Contact {
    bool isGroup = false;
    std::string uid;
    std::array<std::string, kFieldCount> fields;  // UTF-8, empty when the card lacks it
    std::vector<std::string> members;             // member references as written
    std::vector<std::string> emails;              // every e-mail address of the card
};

Contact MapCard(const Card& card);

// The key a UID and a member reference are matched by: "urn:uuid:" dropped,
// the rest in lower case, blanks at either end dropped.
std::string MemberKey(std::string_view reference);

}  // namespace vcarddir
