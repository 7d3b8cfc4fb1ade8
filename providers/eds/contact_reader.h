// Reads one contact of the desktop's address book. A person's attributes
// are taken as the vCard properties they are and mapped by the vCard
// provider's mapping, so both providers fill the same fields from the same
// data; a contact list keeps its name and its members.
#pragma once

#include <libebook-contacts/libebook-contacts.h>

#include "contact_record.h"
#include "vcard.h"

namespace edsprov {

// The contact's attributes as vCard properties (names upper case, groups
// and types lower case, values decoded; binary values left out).
vcarddir::Card CardOf(EContact* contact);

ContactRecord ReadContact(EContact* contact);

}  // namespace edsprov
