// Which vCard property feeds which field (see docs/provider-vcard-dir.md).
#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

#include "contact.h"
#include "ruxelab_provider.h"

namespace vcarddir {

// The index into this table is the Field value, so the entries must stand in the order of the
// enum; FieldOfTag turns a position found here straight into a field.
const std::array<uint32_t, kFieldCount> kFieldTags = {
    PR_DISPLAY_NAME,
    PR_DISPLAY_NAME_PREFIX,
    PR_COMPANY_NAME,
    PR_DEPARTMENT_NAME,
    PR_TITLE,
    PR_BUSINESS_ADDRESS_STREET,
    PR_BUSINESS_ADDRESS_CITY,
    PR_BUSINESS_ADDRESS_STATE_OR_PROVINCE,
    PR_BUSINESS_ADDRESS_POSTAL_CODE,
    PR_BUSINESS_ADDRESS_COUNTRY,
    PR_HOME_ADDRESS_STREET,
    PR_HOME_ADDRESS_CITY,
    PR_HOME_ADDRESS_STATE_OR_PROVINCE,
    PR_HOME_ADDRESS_POSTAL_CODE,
    PR_HOME_ADDRESS_COUNTRY,
    PR_BUSINESS_TELEPHONE_NUMBER,
    PR_HOME_TELEPHONE_NUMBER,
    PR_MOBILE_TELEPHONE_NUMBER,
    PR_BUSINESS_FAX_NUMBER,
    PR_HOME_FAX_NUMBER,
    PR_EMAIL_ADDRESS,
};

// Only the id part of the tags is compared. A caller must test for kFieldCount before indexing
// with the result, as it lies one past the last field.
std::size_t FieldOfTag(uint32_t tag) {
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        if (RUXEL_PROP_ID(kFieldTags[i]) == RUXEL_PROP_ID(tag)) return i;
    }
    return kFieldCount;
}

namespace {

// Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters pass through untouched
// and the locale plays no part.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Only the text is lowered, so the prefix must be given in lower case: "TEL:" matches "tel:", but
// a prefix "TEL:" would match nothing.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == prefix;
}

// A field's text on one line: line ends become lineBreak, other control
// characters blanks, blanks at either end dropped.
std::string OneLine(std::string_view text, std::string_view lineBreak = " ") {
    // Both the plain path and the replacing one trim commas as well as blanks, so a line end at
    // the edge of the text that became ", " leaves no stray separator.
    const bool plain = std::none_of(text.begin(), text.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c < 0x20 || c == 0x7F;
    });
    if (plain) {
        // Nothing to replace: only the ends are trimmed.
        const std::size_t first = text.find_first_not_of(" ,");
        if (first == std::string_view::npos) return {};
        return std::string(text.substr(first, text.find_last_not_of(" ,") - first + 1));
    }
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r' || c == '\n') {
            // CR LF counts as one line end: with ", " as lineBreak, "a\r\nb" gives "a, b" and not
            // "a, , b".
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out.append(lineBreak);
        } else if (c < 0x20 || c == 0x7F) {
            out += ' ';
        } else {
            out += static_cast<char>(c);
        }
    }
    const std::size_t first = out.find_first_not_of(" ,");
    if (first == std::string::npos) return {};
    const std::size_t last = out.find_last_not_of(" ,");
    return out.substr(first, last - first + 1);
}

// A component the card left off reads as empty, so short N, ORG and ADR values need no check by
// the caller.
std::string Part(const Property& p, std::size_t i) {
    return i < p.parts.size() ? OneLine(p.parts[i]) : std::string();
}

// Empty pieces are skipped together with their separator: "1 Main St", "" and "Box 5" joined by ",
// " give "1 Main St, Box 5".
std::string Joined(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string out;
    for (const std::string& piece : pieces) {
        if (piece.empty()) continue;
        if (!out.empty()) out.append(separator);
        out.append(piece);
    }
    return out;
}

// The type words of a property, with those of an X-ABLabel of its group
// ("item1.X-ABLabel:_$!<WorkFax>!$_") added and synonyms folded.
std::vector<std::string> TypesOf(const Property& p,
                                 const std::map<std::string, std::string>& labels) {
    std::vector<std::string> types = p.types;
    if (!p.group.empty()) {
        const auto found = labels.find(p.group);
        if (found != labels.end()) {
            const std::string& label = found->second;
            // Words are searched for anywhere in the label, which MapCard has stored in lower
            // case: "_$!<workfax>!$_" yields both "work" and "fax".
            for (std::string_view word : {"work", "home", "fax", "cell", "mobile", "pager"}) {
                if (label.find(word) != std::string::npos) types.emplace_back(word);
            }
            if (label.find("iphone") != std::string::npos) types.emplace_back("cell");
        }
    }
    // Folding comes after the label words are added, so that a "mobile" taken from a label becomes
    // "cell" too; the mappers test only for the folded words.
    for (std::string& t : types) {
        if (t == "mobile" || t == "iphone" || t == "cellular") t = "cell";
        if (t == "facsimile") t = "fax";
        if (t == "business" || t == "office") t = "work";
    }
    return types;
}

bool Has(const std::vector<std::string>& types, std::string_view t) {
    return std::find(types.begin(), types.end(), t) != types.end();
}

// The best of the candidates a slot accepts: lowest rank, then most
// preferred, then first in the card.
class Slot {
 public:
    void Offer(int rank, int pref, std::size_t order) {
        // A pref of 0 means none was given; 101 puts it behind the 1 to 100 that vCard 4.0 allows,
        // where 1 is the most preferred.
        const int p = pref == 0 ? 101 : pref;
        // Rank outweighs preference: rank 0 without a preference (0, 101) beats rank 1 with pref 1
        // (1, 1). The test of best_ comes first because *best_ may only be read once a candidate
        // has been taken.
        if (!best_ || std::tie(rank, p, order) < std::tie(rank_, pref_, *best_)) {
            best_ = order;
            rank_ = rank;
            pref_ = p;
        }
    }
    std::optional<std::size_t> best() const { return best_; }

 private:
    // The index of the winner in the card's properties; rank_ and pref_ mean something only while
    // this is set.
    std::optional<std::size_t> best_;
    int rank_ = 0;
    int pref_ = 0;
};

// The scheme is looked for after OneLine, so blanks in front of "tel:" do not hide it. A bare
// "tel:" gives an empty number, which MapPhones passes over.
std::string TelNumber(const Property& p) {
    std::string value = OneLine(p.value);
    if (StartsWithNoCase(value, "tel:")) value = value.substr(4);
    return value;
}

// Each TEL is offered to the slots its types allow, and the winners are copied at the end. One
// number can win several slots: a voice number typed both work and home may fill both phone
// fields.
void MapPhones(const Card& card, const std::map<std::string, std::string>& labels, Contact& c) {
    Slot businessFax, homeFax, mobile, businessPhone, homePhone;
    const auto& props = card.properties;
    // Indexed like props, with empty entries for other properties, so that the index a Slot
    // returns finds its number directly.
    std::vector<std::string> numbers(props.size());  // of the TEL properties
    for (std::size_t i = 0; i < props.size(); ++i) {
        const Property& p = props[i];
        if (p.name != "TEL") continue;
        numbers[i] = TelNumber(p);
        if (numbers[i].empty()) continue;
        const std::vector<std::string> t = TypesOf(p, labels);
        const bool fax = Has(t, "fax"), cell = Has(t, "cell"), pager = Has(t, "pager");
        const bool work = Has(t, "work"), home = Has(t, "home");
        // Fax is tested before cell and pager, so a number typed fax and cell never becomes the
        // mobile phone. A fax with neither home nor work is offered as business fax at rank 1 and
        // wins only if no fax is marked work.
        if (fax) {
            if (home) homeFax.Offer(0, p.pref, i);
            if (work) businessFax.Offer(0, p.pref, i);
            if (!home && !work) businessFax.Offer(1, p.pref, i);
            continue;
        }
        if (cell) {
            mobile.Offer(0, p.pref, i);
            continue;
        }
        // Pager numbers have no field and are dropped here, before they could pass for an untyped
        // business phone; one that is also typed cell has already been taken as mobile.
        if (pager) continue;
        if (home) homePhone.Offer(0, p.pref, i);
        if (work) businessPhone.Offer(0, p.pref, i);
        if (!home && !work) businessPhone.Offer(1, p.pref, i);
    }
    const auto put = [&](const Slot& slot, Field field) {
        if (slot.best()) c.fields[field] = numbers[*slot.best()];
    };
    put(businessFax, kBusinessFax);
    put(homeFax, kHomeFax);
    put(mobile, kMobilePhone);
    put(businessPhone, kBusinessPhone);
    put(homePhone, kHomePhone);
}

// Writes five consecutive fields beginning at street, so the enum must keep street, city, state,
// postal code and country together in this order for both business and home.
void PutAddress(const Property& adr, Contact& c, Field street) {
    // Street, extended address and post office box make the street field.
    const std::string lines =
        Joined({adr.parts.size() > 2 ? OneLine(adr.parts[2], ", ") : std::string(), Part(adr, 1),
                Part(adr, 0)},
               ", ");
    // The vCard order is post office box, extended address, street; it is turned round here, so
    // "Box 5;Suite 2;1 Main St" gives "1 Main St, Suite 2, Box 5".
    c.fields[street] = lines;
    c.fields[street + 1] = Part(adr, 3);  // locality
    c.fields[street + 2] = Part(adr, 4);  // region
    c.fields[street + 3] = Part(adr, 5);  // postal code
    c.fields[street + 4] = Part(adr, 6);  // country
}

// An address typed both home and work competes for both sets of fields; one with neither type
// serves as the business address only when none is marked work.
void MapAddresses(const Card& card, const std::map<std::string, std::string>& labels, Contact& c) {
    Slot business, home;
    const auto& props = card.properties;
    for (std::size_t i = 0; i < props.size(); ++i) {
        const Property& p = props[i];
        if (p.name != "ADR") continue;
        const std::vector<std::string> t = TypesOf(p, labels);
        if (Has(t, "home")) home.Offer(0, p.pref, i);
        if (Has(t, "work")) business.Offer(0, p.pref, i);
        if (!Has(t, "home") && !Has(t, "work")) business.Offer(1, p.pref, i);
    }
    if (business.best()) PutAddress(props[*business.best()], c, kBusinessStreet);
    if (home.best()) PutAddress(props[*home.best()], c, kHomeStreet);
}

// Every address that is not empty is kept in emails, in card order, while the most preferred one
// alone goes into the field.
void MapEmail(const Card& card, Contact& c) {
    Slot email;
    const auto& props = card.properties;
    for (std::size_t i = 0; i < props.size(); ++i) {
        const Property& p = props[i];
        if (p.name != "EMAIL") continue;
        std::string address = OneLine(p.value);
        if (StartsWithNoCase(address, "mailto:")) address = address.substr(7);
        if (address.empty()) continue;
        c.emails.push_back(address);
        email.Offer(0, p.pref, i);
    }
    if (email.best()) {
        // The address is worked out again from the property, because emails skips blank entries
        // and other properties, so its indexes do not match those of the slot.
        std::string address = OneLine(props[*email.best()].value);
        if (StartsWithNoCase(address, "mailto:")) address = address.substr(7);
        c.fields[kEmail] = address;
    }
}

// Reads back the company, e-mail, business fax and business phone fields for the display name, so
// MapEmail and MapPhones must have run before.
void MapNames(const Card& card, Contact& c) {
    const Property* fn = card.Find("FN");
    const Property* n = card.Find("N");
    const Property* org = card.Find("ORG");
    if (n != nullptr) c.fields[kNamePrefix] = Part(*n, 3);
    if (org != nullptr) {
        c.fields[kCompany] = Part(*org, 0);
        // The first ORG component is the company and the others form the department:
        // "Acme;Sales;North" gives "Acme" and "Sales, North".
        std::vector<std::string> units;
        for (std::size_t i = 1; i < org->parts.size(); ++i) units.push_back(Part(*org, i));
        c.fields[kDepartment] = Joined(units, ", ");
    }
    const Property* title = card.Find("TITLE");
    // ROLE stands in when TITLE is missing or blank; with neither, the field stays empty.
    if (title == nullptr || OneLine(title->value).empty()) title = card.Find("ROLE");
    if (title != nullptr) c.fields[kTitle] = OneLine(title->value);

    // FN wins when it holds text. Otherwise the name is built from N, whose order is family,
    // given, additional, prefix, suffix: "Doe;Jane;;Dr.;" becomes "Dr. Jane Doe".
    std::string name = fn != nullptr ? OneLine(fn->value) : std::string();
    if (name.empty() && n != nullptr) {
        // Prefix, given, additional, family, suffix.
        name = Joined({Part(*n, 3), Part(*n, 1), Part(*n, 2), Part(*n, 0), Part(*n, 4)}, " ");
    }
    // Each fallback is used only if those before it were empty. A card with, say, just a home
    // phone keeps an empty display name.
    if (name.empty()) name = c.fields[kCompany];
    if (name.empty()) name = c.fields[kEmail];
    if (name.empty()) name = c.fields[kBusinessFax];
    if (name.empty()) name = c.fields[kBusinessPhone];
    c.fields[kDisplayName] = name;
}

}  // namespace

// Lowering and trimming come before the prefix test, so " URN:UUID:4FBE" and "4fbe" give the same
// key. The 9 is the length of "urn:uuid:".
std::string MemberKey(std::string_view reference) {
    std::string key = Lower(reference);
    const std::size_t first = key.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    key = key.substr(first, key.find_last_not_of(" \t") - first + 1);
    if (key.rfind("urn:uuid:", 0) == 0) key = key.substr(9);
    return key;
}

Contact MapCard(const Card& card) {
    Contact c;
    // All labels are gathered before any phone or address is mapped, since an X-ABLabel may stand
    // after the property it belongs to. If a group has several, the last one counts.
    std::map<std::string, std::string> labels;  // group -> X-ABLabel, lower case
    for (const Property& p : card.properties) {
        if (p.name == "X-ABLABEL" && !p.group.empty()) labels[p.group] = Lower(p.value);
        if ((p.name == "KIND" || p.name == "X-ADDRESSBOOKSERVER-KIND") &&
            Lower(OneLine(p.value)) == "group") {
            c.isGroup = true;
        }
        if (p.name == "MEMBER" || p.name == "X-ADDRESSBOOKSERVER-MEMBER") {
            const std::string member = OneLine(p.value);
            if (!member.empty()) c.members.push_back(member);
        }
        // The first UID that is not blank is kept; later ones are ignored.
        if (p.name == "UID" && c.uid.empty()) c.uid = OneLine(p.value);
    }
    // MapNames must stay last, because its fallbacks for the display name read fields that the
    // e-mail and phone steps fill.
    MapEmail(card, c);
    MapPhones(card, labels, c);
    MapAddresses(card, labels, c);
    MapNames(card, c);
    return c;
}

}  // namespace vcarddir
