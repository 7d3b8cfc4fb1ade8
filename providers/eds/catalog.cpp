/*
 * Builds one flat vector of entries from all books and answers lookups with indexes into it. Build
 * works in passes: it appends the entries, then indexes persons by e-mail address, and only then
 * resolves list members, so a list can name a contact of a later book. No entry is moved or
 * removed after it is appended, which keeps the indexes in byId_ and in each entry's members
 * valid.
 */
#include "catalog.h"

#include <algorithm>
#include <cctype>
#include <tuple>

namespace edsprov {

namespace {

std::string LowerAddress(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Resolves one list member: by its contact UID in the book it names (else
// the list's own book, else any book), or, without a contact UID, by its
// e-mail address (the first person that has it).
std::optional<std::size_t> Resolve(const ListMember& member, const std::string& listSource,
                                   const Catalog& catalog,
                                   const std::map<std::string, std::size_t>& byEmail) {
    if (!member.contactUid.empty()) {
        const std::string& source = member.sourceUid.empty() ? listSource : member.sourceUid;
        if (auto found = catalog.Find(Catalog::EntryId(source, member.contactUid))) return found;
        // Only a member that names a book goes on to the search through all books. One without a
        // source UID belongs to the list's own book and stays unresolved when it is not there; its
        // e-mail address is not tried either.
        if (member.sourceUid.empty()) return std::nullopt;
        return catalog.FindUid(member.contactUid);
    }
    if (member.email.empty()) return std::nullopt;
    const auto found = byEmail.find(LowerAddress(member.email));
    if (found == byEmail.end()) return std::nullopt;
    return found->second;
}

}  // namespace

std::string Catalog::EntryId(std::string_view sourceUid, std::string_view contactUid) {
    // Source "work" and contact "42" give "eds:work/42". Build and Resolve both form their keys
    // here, so a change of format reaches both.
    std::string id(kRootId);
    id.append(sourceUid).append("/").append(contactUid);
    return id;
}

Catalog Catalog::Build(const std::vector<BookContents>& books) {
    Catalog catalog;
    // Each entry's members as the list stores them, resolved once every
    // entry is known.
    std::vector<const std::vector<ListMember>*> pending;
    for (const BookContents& book : books) {
        std::vector<const ContactRecord*> order;
        for (const ContactRecord& record : book.contacts) {
            if (!record.contact.uid.empty()) order.push_back(&record);
        }
        std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
            return std::tie(a->contact.fields[vcarddir::kDisplayName], a->contact.uid) <
                   std::tie(b->contact.fields[vcarddir::kDisplayName], b->contact.uid);
        });
        for (const ContactRecord* record : order) {
            CatalogEntry entry;
            entry.id = EntryId(book.sourceUid, record->contact.uid);
            // Sorting came first, so of two records with one UID the one whose name sorts first
            // stays: "Ann" wins over "Bob" even if "Bob" was read earlier.
            if (catalog.byId_.count(entry.id) != 0) continue;
            entry.sourceUid = book.sourceUid;
            entry.contact = record->contact;
            catalog.byId_.emplace(entry.id, catalog.entries_.size());
            catalog.entries_.push_back(std::move(entry));
            // pending[i] must belong to entries_[i], so the two pushes stay together. The pointer
            // leads into `books`, which the caller keeps alive during the call.
            pending.push_back(&record->members);
        }
    }
    std::map<std::string, std::size_t> byEmail;
    for (std::size_t i = 0; i < catalog.entries_.size(); ++i) {
        if (catalog.entries_[i].contact.isGroup) continue;
        for (const std::string& mail : catalog.entries_[i].contact.emails) {
            // emplace leaves an existing key alone, so an address that two persons share leads to
            // the one with the lower index.
            byEmail.emplace(LowerAddress(mail), i);
        }
    }
    for (std::size_t i = 0; i < catalog.entries_.size(); ++i) {
        CatalogEntry& entry = catalog.entries_[i];
        if (!entry.contact.isGroup) continue;
        for (const ListMember& member : *pending[i]) {
            const auto found = Resolve(member, entry.sourceUid, catalog, byEmail);
            // A list that names itself is dropped here. Repeated members are kept, and a nested
            // list stays one index to that list's entry.
            if (found && *found != i) entry.members.push_back(*found);
        }
    }
    return catalog;
}

std::optional<std::size_t> Catalog::Find(std::string_view id) const {
    const auto found = byId_.find(id);
    if (found == byId_.end()) return std::nullopt;
    return found->second;
}

std::optional<std::size_t> Catalog::FindUid(std::string_view uid) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].contact.uid == uid) return i;
    }
    return std::nullopt;
}

}  // namespace edsprov
