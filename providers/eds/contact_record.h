// What the provider reads from one address book of the desktop: its
// contacts, each mapped onto the properties the library asks a person for,
// and the members of its contact lists as the list stores them.
#pragma once

#include <string>
#include <vector>

#include "contact.h"

namespace edsprov {

// One member attribute of a contact list.
struct ListMember {
    std::string contactUid;  // the contact it names; empty when it names none
    std::string sourceUid;   // the address book of that contact; empty: the list's own
    std::string email;       // the address it carries, for members without a contact
};

struct ContactRecord {
    vcarddir::Contact contact;  // uid, isGroup (a contact list), fields, e-mail addresses
    std::vector<ListMember> members;
};

struct BookContents {
    std::string sourceUid;
    std::string displayName;
    std::vector<ContactRecord> contacts;
};

}  // namespace edsprov
