// Every person and contact list of the desktop's address books, each with
// an entry identifier made of its book's UID and its own UID, so that the
// same contact has the same identifier in every run.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "contact_record.h"

namespace edsprov {

struct CatalogEntry {
    std::string id;
    std::string sourceUid;
    vcarddir::Contact contact;
    std::vector<std::size_t> members;  // lists: the entries the members name
};

class Catalog {
 public:
    // The identifier of the personal address book container.
    static constexpr std::string_view kRootId = "eds:";

    // The books in the order given; in each book its contacts in the order
    // of their names (byte order), then of their UIDs. A contact without a
    // UID, and a second contact with the UID of one before it in the same
    // book, are passed over. List members that name no entry are passed
    // over.
    static Catalog Build(const std::vector<BookContents>& books);

    static std::string EntryId(std::string_view sourceUid, std::string_view contactUid);

    const std::vector<CatalogEntry>& entries() const { return entries_; }
    std::optional<std::size_t> Find(std::string_view id) const;
    // The first entry with this contact UID, in any book.
    std::optional<std::size_t> FindUid(std::string_view uid) const;

 private:
    std::vector<CatalogEntry> entries_;
    std::map<std::string, std::size_t, std::less<>> byId_;
};

}  // namespace edsprov
