// The recipient dialog's answer for automation, given in RUXELAB_EDS_PICK
// or in the file RUXELAB_EDS_PICK_FILE names (both read with
// secure_getenv). The syntax is the vCard directory provider's: a list of
// items separated by line ends or "|"; blank items and items starting with
// "#" are passed over:
//   <well>:<entry>  puts the entry into the well (1-based); the entry is
//                   named by its entry identifier, its contact UID or its
//                   display name, tried in that order (first match)
//   previous        takes the picks the dialog opened with
//   cancel          cancels the dialog
// An answer that names a well the dialog lacks or an entry that does not
// exist cancels the dialog, so that automation never sends to fewer
// recipients than it asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog.h"

namespace edsprov {

struct Pick {
    std::size_t entry = 0;  // index into the catalog's entries
    uint32_t well = 1;      // 1-based
    bool operator==(const Pick& other) const { return entry == other.entry && well == other.well; }
};

struct PickRequest {
    const Catalog* catalog = nullptr;
    uint32_t wells = 2;
    std::vector<Pick> previous;  // the pick the dialog opens with
};

// The answer text, or nullopt when none is given (an empty variable counts
// as not given; an unreadable file as "cancel").
std::optional<std::string> ScriptedAnswerText();

// The picks of an answer, or nullopt when it cancels the dialog.
std::optional<std::vector<Pick>> ParseScriptedAnswer(std::string_view text,
                                                     const PickRequest& request);

}  // namespace edsprov
