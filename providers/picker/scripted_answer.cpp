#include "scripted_answer.h"

#include <stdlib.h>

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

std::optional<std::size_t> FindEntry(const std::vector<PickEntry>& entries,
                                     const std::string& name) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].id == name) return i;
    }
    const std::string key = UidKey(name);
    if (!key.empty()) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (UidKey(entries[i].uid) == key) return i;
        }
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].name == name) return i;
    }
    return std::nullopt;
}

void AddPick(std::vector<Pick>& picks, const Pick& pick) {
    for (const Pick& p : picks) {
        if (p == pick) return;
    }
    picks.push_back(pick);
}

}  // namespace

std::string UidKey(std::string_view uid) {
    std::string key(uid);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    const std::size_t first = key.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    key = key.substr(first, key.find_last_not_of(" \t") - first + 1);
    if (key.rfind("urn:uuid:", 0) == 0) key = key.substr(9);
    return key;
}

std::optional<std::string> ScriptedAnswerText(const std::string& variable) {
    const char* text = secure_getenv(variable.c_str());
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
    std::vector<Pick> picks;
    const uint32_t wells = static_cast<uint32_t>(request.wellTitles.size());
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("|\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string item = Trimmed(text.substr(start, end - start));
        start = end + 1;
        if (item.empty() || item[0] == '#') continue;
        if (item == "cancel") return std::nullopt;
        if (item == "previous") {
            for (const Pick& p : request.previous) AddPick(picks, p);
            continue;
        }
        const std::size_t colon = item.find(':');
        if (colon == std::string::npos || colon == 0 || colon > 2) return std::nullopt;
        uint32_t well = 0;
        for (std::size_t i = 0; i < colon; ++i) {
            if (item[i] < '0' || item[i] > '9') return std::nullopt;
            well = well * 10 + static_cast<uint32_t>(item[i] - '0');
        }
        if (well < 1 || well > wells) return std::nullopt;
        const auto entry = FindEntry(request.entries, Trimmed(item.substr(colon + 1)));
        if (!entry) return std::nullopt;
        AddPick(picks, Pick{*entry, well});
    }
    return picks;
}

}  // namespace ruxelpick
