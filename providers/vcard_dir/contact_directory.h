// Every contact and group of a set of vCard directories, each with an entry
// identifier derived from its collection, its file and its UID, so that the
// same card has the same identifier in every run.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "contact.h"

namespace vcarddir {

struct DirectoryEntry {
    std::string id;
    Contact contact;
    std::vector<std::size_t> members;  // groups: the entries the members name
};

// What a scan met besides cards.
struct ScanReport {
    std::size_t files = 0;
    std::size_t tooLarge = 0;
    std::size_t unreadable = 0;
};

class ContactDirectory {
 public:
    // The identifier of the personal address book container.
    static constexpr std::string_view kRootId = "vcf:";

    // Reads every card file of the roots and resolves the groups' members.
    static ContactDirectory Load(const std::vector<std::string>& roots,
                                 ScanReport* report = nullptr);

    // Adds the cards of one file's bytes; call Resolve after the last.
    void AddFile(std::string_view collection, std::string_view fileName, std::string_view bytes);
    // Links each group's members to the entries they name; members that name
    // no entry are passed over.
    void Resolve();

    const std::vector<DirectoryEntry>& entries() const { return entries_; }
    std::optional<std::size_t> Find(std::string_view id) const;
    // The entry whose UID matches, preferring the given collection.
    std::optional<std::size_t> FindUid(std::string_view uid) const;

 private:
    std::vector<DirectoryEntry> entries_;
    std::vector<std::string> collections_;  // of each entry
    std::unordered_map<std::string, std::size_t> byId_;
};

}  // namespace vcarddir
