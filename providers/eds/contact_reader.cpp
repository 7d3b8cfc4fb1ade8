/*
 * Converts one EContact into a ContactRecord along one of two paths. A person goes through CardOf,
 * which rebuilds the attributes as vCard properties for MapCard; a list bypasses that mapping, and
 * ReadMembers turns its e-mail attributes into members. ReadContact chooses the path and
 * afterwards sets the group flag and the UID itself, so both kinds get them in the same way.
 */
#include "contact_reader.h"

#include <cctype>
#include <string_view>

namespace edsprov {

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    // tolower is defined only for unsigned char values and EOF; without the cast a byte above 0x7F
    // could arrive as a negative number.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    // The first search found a character that is not blank, so the second one finds one too. For "
    // a b " they give 2 and 4, and three characters are kept.
    return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

// The first value of a parameter, or empty.
std::string Param(EVCardAttribute* attr, const char* name) {
    GList* values = e_vcard_attribute_get_param(attr, name);
    return values != nullptr && values->data != nullptr
               ? std::string(static_cast<const char*>(values->data))
               : std::string();
}

void AddTypes(vcarddir::Property& p, std::string_view list) {
    std::size_t start = 0;
    // One parameter value can hold several types: "WORK, Voice" gives "work" and "voice". At the
    // last word end is list.size(), so start becomes one more than that and the loop stops, also
    // for an empty list.
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string_view::npos) end = list.size();
        const std::string word = Lower(Trimmed(list.substr(start, end - start)));
        if (!word.empty()) p.types.push_back(word);
        start = end + 1;
    }
}

// The address of a member's text: "Name <user@host>" or the bare address.
std::string AddressOf(std::string_view text) {
    // Searching from the end takes the last bracket pair, so a "<" earlier in the name does no
    // harm. In "Ann <user@host>" the brackets are at 4 and 14, and the nine characters between
    // them are the address.
    const std::size_t open = text.rfind('<');
    const std::size_t close = text.rfind('>');
    if (open != std::string_view::npos && close != std::string_view::npos && close > open) {
        return Trimmed(text.substr(open + 1, close - open - 1));
    }
    return Trimmed(text);
}

void ReadMembers(EContact* contact, ContactRecord& record) {
    // Every member, also those of the sub-lists the list editor keeps inside
    // a list (their X-EVOLUTION-PARENT-UID names the sub-list): the library
    // flattens nested lists anyway.
    for (GList* a = e_vcard_get_attributes(E_VCARD(contact)); a != nullptr; a = a->next) {
        auto* attr = static_cast<EVCardAttribute*>(a->data);
        const char* name = e_vcard_attribute_get_name(attr);
        if (name == nullptr || Upper(name) != EVC_EMAIL) continue;
        ListMember member;
        member.contactUid = Trimmed(Param(attr, EVC_X_DEST_CONTACT_UID));
        member.sourceUid = Trimmed(Param(attr, EVC_X_DEST_SOURCE_UID));
        member.email = Trimmed(Param(attr, "X-EVOLUTION-DEST-EMAIL"));
        // The address stored as a parameter wins; the attribute's own text is parsed only when
        // that parameter is absent or blank.
        if (member.email.empty()) {
            GList* values = e_vcard_attribute_get_values(attr);
            if (values != nullptr && values->data != nullptr) {
                member.email = AddressOf(static_cast<const char*>(values->data));
            }
        }
        // A member with neither a contact UID nor an address is kept as well; Catalog::Build finds
        // no entry for it and passes it over.
        record.members.push_back(std::move(member));
    }
}

// A field's text on one line: control characters become blanks.
std::string Text(EContact* contact, EContactField field) {
    const auto* text = static_cast<const char*>(e_contact_get_const(contact, field));
    std::string out = text != nullptr ? std::string(text) : std::string();
    for (char& c : out) {
        // The cast matters where char is signed: the bytes of a UTF-8 letter would be negative,
        // count as below 0x20 and be blanked.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    return Trimmed(out);
}

}  // namespace

vcarddir::Card CardOf(EContact* contact) {
    vcarddir::Card card;
    card.version = 30;
    for (GList* a = e_vcard_get_attributes(E_VCARD(contact)); a != nullptr; a = a->next) {
        auto* attr = static_cast<EVCardAttribute*>(a->data);
        const char* name = e_vcard_attribute_get_name(attr);
        if (name == nullptr) continue;
        vcarddir::Property p;
        p.name = Upper(name);
        const char* group = e_vcard_attribute_get_group(attr);
        if (group != nullptr) p.group = Lower(group);
        bool binary = false;
        for (GList* q = e_vcard_attribute_get_params(attr); q != nullptr; q = q->next) {
            auto* param = static_cast<EVCardAttributeParam*>(q->data);
            const char* pname = e_vcard_attribute_param_get_name(param);
            const std::string key = pname != nullptr ? Upper(pname) : std::string();
            for (GList* v = e_vcard_attribute_param_get_values(param); v != nullptr; v = v->next) {
                const std::string value =
                    v->data != nullptr ? static_cast<const char*>(v->data) : "";
                if (key == EVC_TYPE) {
                    AddTypes(p, value);
                } else if (key == "PREF") {
                    int n = 0;
                    for (char c : value) {
                        // Stopping once n exceeds 100 keeps a long run of digits from overflowing:
                        // "1000000" stops at 1000 and is then capped to 100. A value such as "0"
                        // or "high" sets no preference.
                        if (c < '0' || c > '9' || n > 100) break;
                        n = n * 10 + (c - '0');
                    }
                    if (n >= 1) p.pref = n < 100 ? n : 100;
                } else if (key == EVC_ENCODING) {
                    const std::string encoding = Lower(value);
                    binary = encoding == "b" || encoding == "base64";
                }
            }
        }
        // Tested after the parameter loop because the encoding can stand anywhere among the
        // parameters. The whole property is left out, not just its value.
        if (binary) continue;
        // The older way to mark a preference is a type named "pref"; it becomes 1, the strongest
        // preference. An explicit PREF number has been read by now and is not replaced.
        if (p.pref == 0 && p.HasType("pref")) p.pref = 1;
        // The library splits every value at the ";" that no backslash
        // escapes; the parts are the components of a structured value.
        for (GList* v = e_vcard_attribute_get_values(attr); v != nullptr; v = v->next) {
            p.parts.emplace_back(v->data != nullptr ? static_cast<const char*>(v->data) : "");
        }
        for (std::size_t i = 0; i < p.parts.size(); ++i) {
            if (i > 0) p.value += ';';
            // The parts "Doe" and "Ann" give the value "Doe;Ann". A ";" inside a part looks the
            // same as a separator here, so only p.parts tells the components apart.
            p.value += p.parts[i];
        }
        card.properties.push_back(std::move(p));
    }
    return card;
}

ContactRecord ReadContact(EContact* contact) {
    ContactRecord record;
    // The library returns a boolean field packed into the pointer itself, so the result is
    // converted and not dereferenced or freed.
    const bool isList = GPOINTER_TO_INT(e_contact_get(contact, E_CONTACT_IS_LIST)) != 0;
    if (!isList) {
        record.contact = vcarddir::MapCard(CardOf(contact));
    } else {
        // A list: only its name counts; its e-mail attributes are members.
        std::string name = Text(contact, E_CONTACT_FULL_NAME);
        // A list without a full name takes its file-as text; when both are blank the display name
        // stays empty.
        if (name.empty()) name = Text(contact, E_CONTACT_FILE_AS);
        record.contact.fields[vcarddir::kDisplayName] = name;
        ReadMembers(contact, record);
    }
    record.contact.isGroup = isList;
    record.contact.uid = Text(contact, E_CONTACT_UID);
    // The members of a list travel in record.members, from which the catalog resolves them, so
    // whatever the mapping left in this field is dropped.
    record.contact.members.clear();
    return record;
}

}  // namespace edsprov
