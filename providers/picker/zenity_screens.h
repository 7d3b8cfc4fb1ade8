// The recipient dialog's screens as runs of zenity, and what their output
// means. Each screen is a list dialog: its options (each option and its
// value one argument) and its rows, cell by cell (see zenity_process.h for
// how they reach zenity); every row carries a hidden key (a decimal
// number), the only column zenity prints back.
//   Recipients   the picks so far (Well, Name, Reaches); buttons Cancel,
//                Remove (the selected rows; also Enter on a row), Add...
//                and Done (confirms)
//   Add          every entry sorted by name (Name, what each well reaches,
//                Kind, Company), searchable by name (type to search, also
//                inside names), several may be selected
//   Well         the wells titled with the connection's labels, with what
//                each reaches for the chosen entries
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pick.h"

namespace ruxelpick {

// One run of zenity: the options (args[0] is the program) and the cells of
// the rows.
struct ZenityCall {
    std::vector<std::string> args;
    std::vector<std::string> cells;
};

// How a run of zenity ended: exited with a code, or could not run at all
// (missing, killed by a signal, its output unreadable).
struct ZenityReply {
    bool exited = false;
    int exitCode = -1;
    std::string output;
};

// A text as one cell: control characters (line ends included) become
// blanks and bytes that are not UTF-8 become U+FFFD.
std::string CellText(std::string_view text);
// A text for zenity's --text, which is Pango markup with backslash escapes.
std::string MarkupText(std::string_view text);

// The keys of zenity's output ("3|7\n"), each below limit, repeats dropped;
// nullopt when the output is anything else.
std::optional<std::vector<std::size_t>> ParseKeys(std::string_view output, std::size_t limit);

// What the person did in the Recipients screen.
struct RecipientsAnswer {
    enum class Action { kDone, kAdd, kRemove, kCancel, kFailed };
    Action action = Action::kFailed;
    std::vector<std::size_t> remove;  // kRemove: indices into the picks
};

class ZenityScreens {
 public:
    static constexpr std::string_view kAddButton = "_Add\xE2\x80\xA6";
    static constexpr std::string_view kDoneButton = "_Done";

    explicit ZenityScreens(const PickRequest& request);

    ZenityCall Recipients(const std::vector<Pick>& picks) const;
    ZenityCall Add() const;
    ZenityCall Well(const std::vector<std::size_t>& chosen) const;

    static RecipientsAnswer ParseRecipients(const ZenityReply& reply, std::size_t pickCount);
    // The chosen entries; an empty list when the screen was left without a
    // choice; nullopt when zenity failed.
    std::optional<std::vector<std::size_t>> ParseAdd(const ZenityReply& reply) const;
    // The chosen well (Enter without a choice: the first); 0 when the screen
    // was left; nullopt when zenity failed.
    std::optional<uint32_t> ParseWell(const ZenityReply& reply) const;

 private:
    std::string Reaches(const PickEntry& entry, uint32_t well) const;

    const PickRequest& request_;
};

}  // namespace ruxelpick
