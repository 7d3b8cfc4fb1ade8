/*
 * Describes each dialog screen as a zenity command line with a flat list of cells, and turns
 * zenity's exit code and output back into a decision. Nothing is started here: a caller builds a
 * screen, runs it, and gives the reply to the parser that belongs to it. The link between the two
 * is the hidden last column, which holds an index into the picks, an index into the entries or a
 * well number, depending on the screen. A reply is therefore only meaningful against the same
 * picks and request the screen was built from. Output that does not fit is reported as a failure
 * instead of being partly used.
 */
#include "zenity_screens.h"

#include <algorithm>

#include "utf8_char.h"

namespace ruxelpick {

namespace {

// U+FFFD in UTF-8, put in once for each byte that does not start a well-formed character.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Drops the one line end zenity puts after its output.
std::string_view WithoutLineEnd(std::string_view output) {
    if (!output.empty() && output.back() == '\n') output.remove_suffix(1);
    // Looked at after the line feed is gone, so "\r\n" is dropped as a pair.
    if (!output.empty() && output.back() == '\r') output.remove_suffix(1);
    return output;
}

// Appends cells with no mark between rows, so a row must add up to exactly as many cells as the
// call has columns, or the later ones shift. CellText makes a copy, which lets callers pass
// temporary strings.
void AddRow(ZenityCall& call, std::initializer_list<std::string_view> cells) {
    for (std::string_view cell : cells) call.cells.push_back(CellText(cell));
}

// The options every screen shares; a list of columns whose last is the
// hidden key.
ZenityCall ListCall(std::string_view title, std::string_view text,
                    const std::vector<std::string>& columns, int width, int height) {
    ZenityCall call;
    call.args = {"zenity",
                 "--list",
                 "--title=" + CellText(title),
                 "--text=" + MarkupText(text),
                 "--width=" + std::to_string(width),
                 "--height=" + std::to_string(height),
                 "--separator=|"};
    for (const std::string& column : columns) call.args.push_back("--column=" + CellText(column));
    // Columns count from 1, so the number of columns is also the number of the last one: with four
    // columns, column 4 is both hidden and printed.
    const std::string key = std::to_string(columns.size());
    call.args.push_back("--hide-column=" + key);
    call.args.push_back("--print-column=" + key);
    return call;
}

std::string WellNames(const PickRequest& request) {
    std::string names;
    for (std::size_t w = 0; w < request.wellTitles.size(); ++w) {
        names += (w ? ", " : "") + std::to_string(w + 1) + " " + request.wellTitles[w];
    }
    return names;
}

}  // namespace

// Works on one character at a time and keeps a well-formed one whole. A bad byte advances by one
// only, so reading resumes at the very next byte.
std::string CellText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            out += ' ';
            ++i;
            continue;
        }
        const std::size_t length = ruxel::text::Utf8CharLength(text.substr(i));
        if (length == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

std::string MarkupText(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Line ends stay: the text of a screen may have several lines.
        if (text[i] == '\n') {
            out += '\n';
            continue;
        }
        // Takes the text up to the next line end, because CellText would turn the line end itself
        // into a blank. Escaping follows the cleaning, one character at a time, so an escape is
        // not escaped again.
        const std::size_t next = text.find('\n', i);
        const std::size_t end = next == std::string_view::npos ? text.size() : next;
        for (char c : CellText(text.substr(i, end - i))) {
            switch (c) {
                case '&':
                    out += "&amp;";
                    break;
                case '<':
                    out += "&lt;";
                    break;
                case '>':
                    out += "&gt;";
                    break;
                case '"':
                    out += "&quot;";
                    break;
                case '\'':
                    out += "&apos;";
                    break;
                // Doubled because zenity resolves backslash escapes in --text; a single one could
                // swallow the character after it.
                case '\\':
                    out += "\\\\";
                    break;
                default:
                    out += c;
            }
        }
        // The loop's own increment then lands on the line end or the end of the text. The current
        // character is not a line end, so end is greater than i and the subtraction cannot wrap.
        i = end - 1;
    }
    return out;
}

// Accepts the whole output or none of it. With limit 8, "3|7" gives 3 and 7, while "3|8", "3|" and
// "3|x" give nullopt. Empty output is an empty selection, not a failure.
std::optional<std::vector<std::size_t>> ParseKeys(std::string_view output, std::size_t limit) {
    output = WithoutLineEnd(output);
    std::vector<std::size_t> keys;
    if (output.empty()) return keys;
    std::size_t start = 0;
    while (start <= output.size()) {
        std::size_t end = output.find('|', start);
        if (end == std::string_view::npos) end = output.size();
        const std::string_view item = output.substr(start, end - start);
        start = end + 1;
        // At most nine digits, so the sum below cannot overflow; an empty item comes from a stray
        // separator.
        if (item.empty() || item.size() > 9) return std::nullopt;
        std::size_t key = 0;
        for (char c : item) {
            if (c < '0' || c > '9') return std::nullopt;
            key = key * 10 + static_cast<std::size_t>(c - '0');
        }
        if (key >= limit) return std::nullopt;
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
    return keys;
}

// Keeps a reference, so the request must outlive this object and keep its entries and wells
// unchanged between building a screen and parsing its reply.
ZenityScreens::ZenityScreens(const PickRequest& request) : request_(request) {}

// The well is 1-based and must have both a title and a destination slot. A list has no single
// destination, so the text names the title that applies to its members.
std::string ZenityScreens::Reaches(const PickEntry& entry, uint32_t well) const {
    if (entry.kind == EntryKind::kList) {
        return "each member's " + request_.wellTitles[well - 1];
    }
    const std::string& destination = entry.destinations[well - 1];
    return destination.empty() ? "(none)" : destination;
}

ZenityCall ZenityScreens::Recipients(const std::vector<Pick>& picks) const {
    const std::string text =
        picks.empty()
            ? "No recipients yet. Add looks for contacts and lists; Done confirms."
            : "Done confirms these recipients. Add chooses more; select recipients and press "
              "Remove (or Enter) to take them out.";
    ZenityCall call = ListCall("Recipients: " + WellNames(request_), text,
                               {"Well", "Name", "Reaches", "Key"}, 720, 460);
    // Remove takes the place of zenity's OK button, so it ends with exit code 0 and prints the
    // selected keys. The extra buttons end with code 1 and print their label, which
    // ParseRecipients compares.
    call.args.insert(call.args.end(), {"--multiple", "--ok-label=Remove", "--cancel-label=Cancel",
                                       "--extra-button=" + std::string(kAddButton),
                                       "--extra-button=" + std::string(kDoneButton)});
    for (std::size_t i = 0; i < picks.size(); ++i) {
        const PickEntry& entry = request_.entries[picks[i].entry];
        // The key is the position in picks, so the same pick list must still be in place when the
        // reply is applied.
        AddRow(call, {request_.wellTitles[picks[i].well - 1], entry.name,
                      Reaches(entry, picks[i].well), std::to_string(i)});
    }
    return call;
}

ZenityCall ZenityScreens::Add() const {
    // What each entry reaches comes right after its name, so that a long
    // company never pushes it out of view; the company comes last.
    std::vector<std::string> columns = {"Name"};
    // With three wells this makes 1 + 3 + 3 = 7 columns, the key being the seventh. The rows below
    // are put together in three steps that must follow the same order.
    columns.insert(columns.end(), request_.wellTitles.begin(), request_.wellTitles.end());
    columns.insert(columns.end(), {"Kind", "Company", "Key"});
    ZenityCall call = ListCall("Add recipients",
                               "Type to search the names; select one or more (Ctrl-click) and "
                               "press OK, then choose the well.",
                               columns, 960, 600);
    call.args.insert(call.args.end(), {"--multiple", "--mid-search"});

    std::vector<std::size_t> order(request_.entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return Lower(request_.entries[a].name) < Lower(request_.entries[b].name);
    });
    for (std::size_t i : order) {
        const PickEntry& entry = request_.entries[i];
        AddRow(call, {entry.name.empty() ? "(no name)" : entry.name});
        for (std::size_t w = 0; w < request_.wellTitles.size(); ++w) {
            AddRow(call, {entry.kind == EntryKind::kList ? "" : entry.destinations[w]});
        }
        // The key is the entry's index in the request, not its place in the sorted list, so
        // sorting has no effect on what a choice means.
        AddRow(call, {entry.kind == EntryKind::kList ? "list" : "contact", entry.company,
                      std::to_string(i)});
    }
    return call;
}

// One chosen entry shows its actual destination for each well, several show only how many have
// one. The key is the well number itself, starting at 1.
ZenityCall ZenityScreens::Well(const std::vector<std::size_t>& chosen) const {
    const std::string whom = chosen.size() == 1 ? request_.entries[chosen[0]].name
                                                : std::to_string(chosen.size()) + " recipients";
    ZenityCall call = ListCall("Well for " + whom, "Which well do they go into?",
                               {"Well", "Reaches", "Key"}, 560, 300);
    call.args.push_back("--mid-search");
    for (uint32_t w = 1; w <= request_.wellTitles.size(); ++w) {
        std::string reaches;
        if (chosen.size() == 1) {
            reaches = Reaches(request_.entries[chosen[0]], w);
        } else {
            std::size_t having = 0;
            for (std::size_t e : chosen) {
                const PickEntry& entry = request_.entries[e];
                // A list counts as having a destination, since its members are not looked at here.
                // A list, a contact with an address and one without give "2 of 3 have one".
                if (entry.kind == EntryKind::kList || !entry.destinations[w - 1].empty()) ++having;
            }
            reaches = std::to_string(having) + " of " + std::to_string(chosen.size()) + " have one";
        }
        AddRow(call, {request_.wellTitles[w - 1], reaches, std::to_string(w)});
    }
    return call;
}

// The action starts as kFailed, and each return that recognises nothing leaves it so. pickCount
// must be the size of the list the screen showed.
RecipientsAnswer ZenityScreens::ParseRecipients(const ZenityReply& reply, std::size_t pickCount) {
    RecipientsAnswer answer;
    if (!reply.exited) return answer;
    const std::string_view output = WithoutLineEnd(reply.output);
    // Code 1 is shared by Cancel and the extra buttons, and only the output tells them apart:
    // nothing printed means Cancel, and a label must match in full, underscore included.
    if (reply.exitCode == 1) {
        if (output.empty()) {
            answer.action = RecipientsAnswer::Action::kCancel;
        } else if (output == kAddButton) {
            answer.action = RecipientsAnswer::Action::kAdd;
        } else if (output == kDoneButton) {
            answer.action = RecipientsAnswer::Action::kDone;
        }
        return answer;
    }
    if (reply.exitCode != 0) return answer;
    // Remove with no row selected gives an empty list here, which takes nothing out.
    if (auto keys = ParseKeys(reply.output, pickCount)) {
        answer.action = RecipientsAnswer::Action::kRemove;
        answer.remove = std::move(*keys);
    }
    return answer;
}

// Leaving the screen and pressing OK without a selection both give an empty list, so the caller
// need not tell them apart.
std::optional<std::vector<std::size_t>> ZenityScreens::ParseAdd(const ZenityReply& reply) const {
    if (!reply.exited) return std::nullopt;
    if (reply.exitCode == 1 && WithoutLineEnd(reply.output).empty()) {
        return std::vector<std::size_t>{};
    }
    if (reply.exitCode != 0) return std::nullopt;
    return ParseKeys(reply.output, request_.entries.size());
}

std::optional<uint32_t> ZenityScreens::ParseWell(const ZenityReply& reply) const {
    if (!reply.exited) return std::nullopt;
    if (reply.exitCode == 1 && WithoutLineEnd(reply.output).empty()) return 0;
    if (reply.exitCode != 0) return std::nullopt;
    // Keys run from 1 to the number of wells, hence the limit of one more: with three wells the
    // limit is 4, so "3" passes and "4" does not.
    const auto keys = ParseKeys(reply.output, request_.wellTitles.size() + 1);
    if (!keys || keys->size() > 1) return std::nullopt;
    if (keys->empty()) return 1;
    // 0 passes the limit but is no well. It is refused here because 0 already tells the caller
    // that the screen was left.
    if ((*keys)[0] == 0) return std::nullopt;
    return static_cast<uint32_t>((*keys)[0]);
}

}  // namespace ruxelpick
