/*
 * Turns an automation answer into picks without showing a dialog. The text comes from the
 * environment or from a file, is cut into items, and an item such as "2:Ann" is resolved through
 * an index of the request's entries before it joins the picks. Parsing is all or nothing: one item
 * that cannot be resolved gives nullopt and discards the picks gathered before it. A file that
 * fails to load becomes the text "cancel" and so ends the same way.
 */
#include "scripted_answer.h"

#include <stdlib.h>

#include <set>
#include <unordered_map>
#include <utility>

#include "bounded_file.h"

namespace ruxelpick {

namespace {

// An answer file larger than this cancels the dialog.
constexpr std::size_t kMaxAnswerFileBytes = 4u * 1024u * 1024u;

std::string Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// The entries by identifier, by UID key and by display name, the first
// entry of each winning, built once per answer.
class EntryIndex {
 public:
    explicit EntryIndex(const std::vector<PickEntry>& entries) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            byId_.emplace(entries[i].id, i);
            const std::string key = UidKey(entries[i].uid);
            // An empty key stays out of the index, and Find skips the UID step for one too, so a
            // name that reduces to nothing never matches an entry without a UID.
            if (!key.empty()) byUid_.emplace(key, i);
            byName_.emplace(entries[i].name, i);
        }
    }

    // The entry a name means: its identifier, else its UID, else its
    // display name.
    std::optional<std::size_t> Find(const std::string& name) const {
        if (const auto id = byId_.find(name); id != byId_.end()) return id->second;
        const std::string key = UidKey(name);
        if (!key.empty()) {
            if (const auto uid = byUid_.find(key); uid != byUid_.end()) return uid->second;
        }
        if (const auto n = byName_.find(name); n != byName_.end()) return n->second;
        return std::nullopt;
    }

 private:
    std::unordered_map<std::string, std::size_t> byId_;
    std::unordered_map<std::string, std::size_t> byUid_;
    std::unordered_map<std::string, std::size_t> byName_;
};

// The picks in their order, each (entry, well) once.
class PickList {
 public:
    void Add(const Pick& pick) {
        // The set only tells whether the pair is new; the vector alone keeps the order in which
        // picks were added.
        if (seen_.insert({pick.entry, pick.well}).second) picks_.push_back(pick);
    }
    // Moves the picks out but leaves seen_ filled, so this has to be the last call on a list.
    std::vector<Pick> Take() { return std::move(picks_); }

 private:
    std::vector<Pick> picks_;
    std::set<std::pair<std::size_t, uint32_t>> seen_;
};

}  // namespace

std::string UidKey(std::string_view uid) {
    std::string key(uid);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    const std::size_t first = key.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    key = key.substr(first, key.find_last_not_of(" \t") - first + 1);
    // Tested after lowering and trimming, so " URN:UUID:AB-1 " becomes "ab-1"; 9 is the length of
    // the prefix.
    if (key.rfind("urn:uuid:", 0) == 0) key = key.substr(9);
    return key;
}

std::optional<std::string> ScriptedAnswerText(const std::string& variable) {
    const char* text = secure_getenv(variable.c_str());
    // A non-empty variable wins, and the file is then not looked at.
    if (text != nullptr && *text != '\0') return std::string(text);
    const char* file = secure_getenv((variable + "_FILE").c_str());
    if (file == nullptr || *file == '\0') return std::nullopt;
    std::string bytes;
    if (ruxelfiles::ReadBoundedFile(file, kMaxAnswerFileBytes, ruxelfiles::LinkRule::kFollow, bytes)
            .status != ruxelfiles::ReadStatus::kOk) {
        return std::string("cancel");
    }
    return bytes;
}

PickResult ParseScriptedAnswer(std::string_view text, const PickRequest& request) {
    const EntryIndex index(request.entries);
    PickList picks;
    const uint32_t wells = static_cast<uint32_t>(request.wellTitles.size());
    std::size_t start = 0;
    // Runs once more when start equals the size, for the item after a final separator. An empty
    // text therefore yields one blank item and an empty list of picks, which is not a cancel.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("|\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string item = Trimmed(text.substr(start, end - start));
        start = end + 1;
        if (item.empty() || item[0] == '#') continue;
        if (item == "cancel") return std::nullopt;
        if (item == "previous") {
            // Goes through Add, so a pick that the answer also names by itself is kept once.
            for (const Pick& p : request.previous) picks.Add(p);
            continue;
        }
        const std::size_t colon = item.find(':');
        // One or two digits must stand before the first colon: "12:Ann" gives 1, then 1 * 10 + 2 =
        // 12. Later colons belong to the entry's name.
        if (colon == std::string::npos || colon == 0 || colon > 2) return std::nullopt;
        uint32_t well = 0;
        for (std::size_t i = 0; i < colon; ++i) {
            if (item[i] < '0' || item[i] > '9') return std::nullopt;
            well = well * 10 + static_cast<uint32_t>(item[i] - '0');
        }
        if (well < 1 || well > wells) return std::nullopt;
        const auto entry = index.Find(Trimmed(item.substr(colon + 1)));
        if (!entry) return std::nullopt;
        picks.Add(Pick{*entry, well});
    }
    return picks.Take();
}

}  // namespace ruxelpick
