/*
 * Runs the pick dialog as a loop of plain text: print the list and the current picks, read a line,
 * act on it, print again. Run holds the whole state (sorted order, search text, picks) and hands
 * it to the print helpers, which write one assembled string each. The numbers the helpers print
 * are the ones Run reads back, so both sides must count in the same way. Text from the request or
 * the keyboard goes through Visible before it is printed.
 */
#include "terminal_picker.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "utf8_char.h"

namespace ruxelpick {

namespace {

// The most entries one listing prints; further matches are only counted.
constexpr std::size_t kShown = 20;

// Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters stay intact and accented
// letters are compared as they are.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A positive decimal number, or 0.
std::size_t Number(const std::string& text) {
    // Nine digits at most, so the value stays below 1,000,000,000 and fits 32 bits; Run relies on
    // this when it narrows a well number.
    if (text.empty() || text.size() > 9) return 0;
    std::size_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    return n;
}

// Outside text as the terminal may show it: every C0 control, DEL and byte
// that is not part of well-formed UTF-8 as \xNN, every C1 control as
// \u00NN, so that no text can move the cursor or switch the terminal's
// mode.
std::string Visible(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char escape[8];
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            out += escape;
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        const std::size_t length = ruxel::text::Utf8CharLength(text.substr(i));
        if (length == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            out += escape;
            ++i;
            continue;
        }
        // A well-formed character with a lead byte of 0x80 or more has at least two bytes, so i +
        // 1 is within the text.
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (c == 0xC2 && second < 0xA0) {
            std::snprintf(escape, sizeof escape, "\\u%04x", second);
            out += escape;
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

// The search must already be lowered by the caller; only the entry's texts are lowered here. A hit
// in one of the three is enough.
bool Matches(const PickEntry& e, const std::string& lowerSearch) {
    for (const std::string* text : {&e.name, &e.destinations[2], &e.company}) {
        if (Lower(*text).find(lowerSearch) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

bool TerminalPicker::Available() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

// Reads one byte at a time, so nothing after the line end is taken from the descriptor. False
// means the input ended or failed with nothing read; a last line without a line end still counts,
// and the next call then returns false.
bool TerminalPicker::ReadLine(std::string& line) {
    line.clear();
    for (;;) {
        char c = 0;
        const ssize_t n = read(in_, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return !line.empty();
        if (c == '\n') return true;
        // Bytes past 4096 are read and dropped up to the line end, so the rest of a long line is
        // not taken for the next command.
        if (line.size() < 4096) line += c;
    }
}

void TerminalPicker::Write(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // write may take only part of the text, so the loop goes on from what was accepted. Any
        // error but an interruption drops the rest silently.
        const ssize_t n = write(out_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// A list returns early, because its own destinations are not shown.
std::string TerminalPicker::Describe(const PickRequest& request, std::size_t entry) const {
    const PickEntry& e = request.entries[entry];
    std::string text = e.name.empty() ? "(no name)" : Visible(e.name);
    if (e.kind == EntryKind::kList) return text + "  (list)";
    if (!e.destinations[0].empty()) text += "  fax " + Visible(e.destinations[0]);
    if (!e.destinations[1].empty()) text += "  home fax " + Visible(e.destinations[1]);
    if (!e.destinations[2].empty()) text += "  <" + Visible(e.destinations[2]) + ">";
    return text;
}

// The number printed is the place in the full sorted order, not in the search result, so an entry
// keeps its number while the search changes and Run can look it up as order[n - 1].
void TerminalPicker::ShowList(const PickRequest& request, const std::vector<std::size_t>& order,
                              const std::string& search) {
    const std::string lowerSearch = Lower(search);
    std::size_t shown = 0;
    std::size_t matching = 0;
    std::string text;
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (!search.empty() && !Matches(request.entries[order[k]], lowerSearch)) {
            continue;
        }
        ++matching;
        // Goes on counting after the listing is full: with 25 matches, 20 are printed and the last
        // line says 5 more.
        if (shown == kShown) continue;
        ++shown;
        text += "  " + std::to_string(k + 1) + "  " + Describe(request, order[k]) + "\n";
    }
    if (matching == 0) text += search.empty() ? "  (no contacts)\n" : "  (nothing matches)\n";
    if (matching > shown) {
        text += "  ... " + std::to_string(matching - shown) + " more: type a search\n";
    }
    Write(text);
}

// The number after the dash is the pick's place plus one, which Run uses to erase it. The well of
// each pick must lie between 1 and the number of titles, since it indexes them.
void TerminalPicker::ShowWells(const PickRequest& request, const std::vector<Pick>& picks) {
    std::string text = "Recipients:";
    if (picks.empty()) text += " none";
    text += "\n";
    for (std::size_t i = 0; i < picks.size(); ++i) {
        const std::string title = Visible(request.wellTitles[picks[i].well - 1]);
        text += "  -" + std::to_string(i + 1) + "  [" + std::to_string(picks[i].well) + " " +
                title + "] " + Describe(request, picks[i].entry) + "\n";
    }
    Write(text);
}

PickResult TerminalPicker::Run(const PickRequest& request) {
    const auto& entries = request.entries;
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorts indices rather than entries, because a pick stores the entry's index in the request.
    // Entries whose names differ only in ASCII case keep the request's order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return Lower(entries[a].name) < Lower(entries[b].name);
    });
    const uint32_t wells = static_cast<uint32_t>(request.wellTitles.size());
    std::string wellNames;
    for (uint32_t w = 0; w < wells; ++w) {
        wellNames += (w ? ", " : "") + std::to_string(w + 1) + " " + Visible(request.wellTitles[w]);
    }
    // Works on a copy of the previous picks, so cancelling leaves the request as it was.
    std::vector<Pick> picks = request.previous;
    std::string search;
    Write("Choose recipients (wells: " + wellNames +
          ").\nType a number to choose, text to search, -number to take out, ok to confirm, q "
          "to cancel.\n");
    for (;;) {
        ShowList(request, order, search);
        ShowWells(request, picks);
        Write("> ");
        std::string line;
        if (!ReadLine(line)) return std::nullopt;
        line = Trimmed(line);
        if (line == "q" || line == "quit") return std::nullopt;
        if (line == "ok") return picks;
        if (line.empty()) {
            search.clear();
            continue;
        }
        // Only a dash followed by a positive number removes a pick; "-0" or "-abc" falls through
        // and becomes a search.
        if (line[0] == '-' && Number(line.substr(1)) != 0) {
            const std::size_t k = Number(line.substr(1));
            if (k <= picks.size()) {
                picks.erase(picks.begin() + static_cast<std::ptrdiff_t>(k - 1));
            } else {
                Write("No recipient " + Visible(line) + ".\n");
            }
            continue;
        }
        const std::size_t n = Number(line);
        // 0 means the line is not a positive number, so it is a search. Text made of digits alone
        // chooses an entry instead.
        if (n == 0) {
            search = line;
            continue;
        }
        if (n > order.size()) {
            Write("No entry " + Visible(line) + ".\n");
            continue;
        }
        const std::size_t entry = order[n - 1];
        Write("Well for " + Visible(entries[entry].name) + " (" + wellNames + ") [1]: ");
        std::string answer;
        if (!ReadLine(answer)) return std::nullopt;
        answer = Trimmed(answer);
        // An empty answer means well 1, while text that is no number gives 0 and is refused by the
        // range check below, which returns to the main prompt without adding a pick.
        const uint32_t well = answer.empty() ? 1 : static_cast<uint32_t>(Number(answer));
        if (well < 1 || well > wells) {
            Write("No well " + Visible(answer) + ".\n");
            continue;
        }
        const Pick pick{entry, well};
        if (std::find(picks.begin(), picks.end(), pick) == picks.end()) picks.push_back(pick);
    }
}

}  // namespace ruxelpick
