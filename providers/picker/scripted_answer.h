// The recipient dialog's answer for automation, given in an environment
// variable or in the file a second variable (the first's name + "_FILE")
// names, both read with secure_getenv. The answer is a list of items
// separated by line ends or "|"; blank items and items starting with "#" are
// passed over:
//   <well>:<entry>  puts the entry into the well (1-based); the entry is
//                   named by its entry identifier, its UID or its display
//                   name, tried in that order (first match)
//   previous        takes the picks the dialog opened with
//   cancel          cancels the dialog
// An answer that names a well the dialog lacks or an entry that does not
// exist cancels the dialog, so that automation never sends to fewer
// recipients than it asked for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pick.h"

namespace ruxelpick {

// The answer text of the variable (or of the file variable + "_FILE" names),
// or nullopt when none is given (an empty variable counts as not given; a
// file that cannot be read, is not a regular file, such as a FIFO, or holds
// more than 4 MiB as "cancel").
std::optional<std::string> ScriptedAnswerText(const std::string& variable);

// The picks of an answer, or nullopt when it cancels the dialog.
PickResult ParseScriptedAnswer(std::string_view text, const PickRequest& request);

// The key a UID is matched by: blanks at either end and "urn:uuid:" dropped,
// the rest in lower case.
std::string UidKey(std::string_view uid);

}  // namespace ruxelpick
