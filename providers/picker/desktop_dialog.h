// The recipient dialog on a desktop, made of zenity's list dialogs (see
// zenity_screens.h): the Recipients screen opens with the previous pick;
// Add chooses entries from a searchable list, then Well puts them into a
// well; Done confirms, Cancel (or closing the window) cancels. When zenity
// cannot be run or answers in a way it never should, the dialog counts as
// failed and the caller falls back to another kind.
#pragma once

#include <functional>
#include <vector>

#include "pick.h"
#include "zenity_screens.h"

namespace ruxelpick {

struct DesktopOutcome {
    enum class End { kConfirmed, kCancelled, kFailed };
    End end = End::kFailed;
    std::vector<Pick> picks;  // kConfirmed
};

class DesktopDialog {
 public:
    using Runner = std::function<ZenityReply(const ZenityCall&)>;

    // The runner runs one screen; ZenityProcess::Run in real use.
    explicit DesktopDialog(Runner runner) : runner_(std::move(runner)) {}

    DesktopOutcome Run(const PickRequest& request) const;

    // Whether a desktop is there: DISPLAY or WAYLAND_DISPLAY set (read with
    // secure_getenv) and zenity on PATH.
    static bool Available();

 private:
    Runner runner_;
};

}  // namespace ruxelpick
