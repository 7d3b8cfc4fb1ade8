// The recipient dialog of a provider: answers a pick request in the first
// way that applies, and otherwise counts as cancelled.
//   1. a scripted answer (for automation), see scripted_answer.h
//   2. the desktop dialog, when a display is set and zenity is on PATH
//      (desktop_dialog.h); when zenity fails, the next kind
//   3. the text picker, when standard input and output are a terminal
#pragma once

#include <string>

#include "pick.h"

namespace ruxelpick {

struct DialogSettings {
    // The environment variable of the scripted answer; the variable of the
    // answer file is this name + "_FILE".
    std::string scriptVariable;
};

PickResult RunRecipientDialog(const PickRequest& request, const DialogSettings& settings);

}  // namespace ruxelpick
