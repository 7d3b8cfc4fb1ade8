// Runs zenity as a child process: no shell, an argument vector, its
// standard output read through a pipe, its standard error discarded. The
// rows follow the options as arguments (a cell starting with "-" guarded by
// an invisible U+2060 so that it is never an option); a list too large for
// the command line goes to zenity's standard input instead, one cell per
// line. Blocks until zenity ends (the dialog is modal).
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

    // The argument vector of a call; rowsOnInput tells whether the rows go
    // to standard input instead.
    static std::vector<std::string> Arguments(const ZenityCall& call, bool& rowsOnInput);
};

}  // namespace ruxelpick
