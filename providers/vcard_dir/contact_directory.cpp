#include "contact_directory.h"

#include <cstdint>
#include <cstdio>

#include "card_files.h"
#include "card_reader.h"

namespace vcarddir {

namespace {

constexpr std::size_t kMaxUidInId = 200;

// Gives 16 hex digits whatever the length of the text. The arithmetic is spelled out because
// std::hash does not promise equal results from one run to the next, and these digits go into
// identifiers.
std::string Hex64(std::string_view text) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

}  // namespace

ContactDirectory ContactDirectory::Load(const std::vector<std::string>& roots, ScanReport* report) {
    ContactDirectory directory;
    ScanReport seen;
    std::string bytes;
    const std::vector<CardFileName> files = ListCardFiles(roots);
    // Most files hold one card: room for that many entries at once.
    directory.entries_.reserve(files.size());
    directory.collections_.reserve(files.size());
    for (const CardFileName& file : files) {
        ++seen.files;
        switch (ReadCardFile(file.path, bytes)) {
            case ReadStatus::kOk:
                directory.AddFile(file.collection, file.name, bytes);
                break;
            case ReadStatus::kTooLarge:
                ++seen.tooLarge;
                break;
            case ReadStatus::kUnreadable:
                ++seen.unreadable;
                break;
        }
    }
    directory.Resolve();
    if (report != nullptr) *report = seen;
    return directory;
}

void ContactDirectory::AddFile(std::string_view collection, std::string_view fileName,
                               std::string_view bytes) {
    std::size_t index = 0;
    for (const Card& card : ReadCards(bytes)) {
        DirectoryEntry entry;
        entry.contact = MapCard(card);
        std::string id =
            std::string(kRootId) + std::string(collection) + "/" + std::string(fileName) + "#";
        const std::string& uid = entry.contact.uid;
        // Card 0 of a.vcf in collection work becomes "vcf:work/a.vcf#@0" without a UID and
        // "vcf:work/a.vcf#u1" with UID u1. A UID of more than 200 bytes is replaced by "~" and its
        // hash.
        if (uid.empty()) {
            id += "@" + std::to_string(index);
        } else if (uid.size() > kMaxUidInId) {
            id += "~" + Hex64(uid);
        } else {
            id += uid;
        }
        ++index;
        // A repeated identifier (the same UID twice in one file) gets the
        // card's place in the file as well.
        if (byId_.count(id) != 0) id += "@" + std::to_string(index - 1);
        while (byId_.count(id) != 0) id += "+";
        entry.id = id;
        byId_.emplace(id, entries_.size());
        entries_.push_back(std::move(entry));
        collections_.emplace_back(collection);
    }
}

void ContactDirectory::Resolve() {
    // UID keys in each collection and across all of them (first wins), and
    // e-mail addresses for "mailto:" members.
    std::unordered_map<std::string, std::size_t> anyUid;
    // The key is collection, NUL, UID key. A file name cannot contain NUL, so "ab" with "c" and
    // "a" with "bc" stay apart.
    std::unordered_map<std::string, std::size_t> collectionUid;
    std::unordered_map<std::string, std::size_t> byEmail;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const std::string key = MemberKey(entries_[i].contact.uid);
        if (!key.empty()) {
            anyUid.emplace(key, i);
            collectionUid.emplace(collections_[i] + '\0' + key, i);
        }
        if (!entries_[i].contact.isGroup) {
            for (const std::string& mail : entries_[i].contact.emails) {
                byEmail.emplace(MemberKey(mail), i);
            }
        }
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        DirectoryEntry& entry = entries_[i];
        // Clearing first allows Resolve to run again after more files were added without doubling
        // the links.
        entry.members.clear();
        if (!entry.contact.isGroup) continue;
        for (const std::string& reference : entry.contact.members) {
            const std::string key = MemberKey(reference);
            std::optional<std::size_t> found;
            // A mailto reference is looked up among the addresses only; it does not fall back to
            // UIDs.
            if (key.rfind("mailto:", 0) == 0) {
                const auto m = byEmail.find(key.substr(7));
                if (m != byEmail.end()) found = m->second;
            } else if (const auto c = collectionUid.find(collections_[i] + '\0' + key);
                       c != collectionUid.end()) {
                found = c->second;
            } else if (const auto a = anyUid.find(key); a != anyUid.end()) {
                found = a->second;
            }
            // Only a direct reference to itself is dropped. Two groups may still name each other,
            // so code that follows members has to guard against cycles.
            if (found && *found != i) entry.members.push_back(*found);
        }
    }
}

std::optional<std::size_t> ContactDirectory::Find(std::string_view id) const {
    const auto found = byId_.find(std::string(id));
    if (found == byId_.end()) return std::nullopt;
    return found->second;
}

// Scans in load order and returns the first match, after both sides went through MemberKey;
// "urn:uuid:ABC" therefore finds the UID "abc".
std::optional<std::size_t> ContactDirectory::FindUid(std::string_view uid) const {
    const std::string key = MemberKey(uid);
    if (key.empty()) return std::nullopt;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (MemberKey(entries_[i].contact.uid) == key) return i;
    }
    return std::nullopt;
}

}  // namespace vcarddir
