// What a provider's recipient dialog works on, whatever the provider: the
// entries to show, the wells the library asks for, the pick the dialog opens
// with, and what it hands back (an entry in a well, or nothing: cancelled).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ruxelpick {

// Wells are numbered from 1; the dialog has at most three.
constexpr uint32_t kMaxWells = 3;

enum class EntryKind { kPerson, kList };

// One contact or distribution list as the dialog shows it. Text is UTF-8.
struct PickEntry {
    std::string id;    // the provider's entry identifier
    std::string uid;   // the contact's own UID, when it has one
    std::string name;  // display name
    EntryKind kind = EntryKind::kPerson;
    // What each well would reach: business fax, home fax, e-mail or device
    // address; empty when the entry has none (and for lists).
    std::array<std::string, kMaxWells> destinations;
    std::string company;  // shown and searched
};

struct Pick {
    std::size_t entry = 0;  // index into PickRequest::entries
    uint32_t well = 1;      // 1-based
    bool operator==(const Pick& other) const { return entry == other.entry && well == other.well; }
};

struct PickRequest {
    std::vector<PickEntry> entries;
    std::vector<std::string> wellTitles;  // one per well (1 to kMaxWells)
    std::vector<Pick> previous;           // the pick the dialog opens with
};

// The confirmed picks in their order, or nullopt when the dialog was
// cancelled.
using PickResult = std::optional<std::vector<Pick>>;

}  // namespace ruxelpick
