// Runs zenity as a child process: no shell, an argument vector, the cells
// written to its standard input, its standard output read through a pipe,
// its standard error discarded. Blocks until zenity ends (the dialog is
// modal).
#pragma once

#include "zenity_screens.h"

namespace ruxelpick {

class ZenityProcess {
 public:
    // The reply; not exited when zenity cannot be started or ends by a
    // signal.
    static ZenityReply Run(const ZenityCall& call);

    // Whether args[0] names an executable file on PATH (or is a path to one).
    static bool Found(const std::string& program);
};

}  // namespace ruxelpick
