/*
 * Gives the dialog's result from the environment instead of from a user. ScriptedAnswerText
 * fetches the raw text, the variable before the file, and ParseScriptedAnswer turns it into picks
 * by looking names up in the request's catalog. One bad item voids the whole answer, including the
 * picks gathered before it.
 */
#include "scripted_answer.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>

namespace edsprov {

namespace {

std::string Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

std::optional<std::size_t> FindEntry(const Catalog& catalog, const std::string& name) {
    if (auto byId = catalog.Find(name)) return byId;
    if (auto byUid = catalog.FindUid(name)) return byUid;
    const auto& entries = catalog.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].contact.fields[vcarddir::kDisplayName] == name) return i;
    }
    return std::nullopt;
}

void AddPick(std::vector<Pick>& picks, const Pick& pick) {
    for (const Pick& p : picks) {
        // The same entry in another well is a different pick and stays; only an exact repeat is
        // dropped, so the order of first mention is kept.
        if (p == pick) return;
    }
    picks.push_back(pick);
}

}  // namespace

std::optional<std::string> ScriptedAnswerText() {
    const char* text = secure_getenv("RUXELAB_EDS_PICK");
    if (text != nullptr && *text != '\0') return std::string(text);
    const char* file = secure_getenv("RUXELAB_EDS_PICK_FILE");
    if (file == nullptr || *file == '\0') return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    // This differs from an empty file, whose empty text parses to an answer without picks and not
    // to a cancel.
    if (!in) return std::string("cancel");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<std::vector<Pick>> ParseScriptedAnswer(std::string_view text,
                                                     const PickRequest& request) {
    std::vector<Pick> picks;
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
        // At most two digits may precede the colon, so the number cannot overflow. Only the first
        // colon separates: "1:eds:work/42" is well 1 and entry "eds:work/42", while "eds:work/42"
        // alone has its colon at 3 and cancels.
        if (colon == std::string::npos || colon == 0 || colon > 2) return std::nullopt;
        uint32_t well = 0;
        for (std::size_t i = 0; i < colon; ++i) {
            if (item[i] < '0' || item[i] > '9') return std::nullopt;
            well = well * 10 + static_cast<uint32_t>(item[i] - '0');
        }
        if (well < 1 || well > request.wells) return std::nullopt;
        const auto entry = FindEntry(*request.catalog, Trimmed(item.substr(colon + 1)));
        if (!entry) return std::nullopt;
        AddPick(picks, Pick{*entry, well});
    }
    return picks;
}

}  // namespace edsprov
