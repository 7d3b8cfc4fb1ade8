/*
 * Runs the recipient dialog as a loop of zenity screens. Run holds the current picks; each round
 * shows them, parses the answer and either ends the dialog or changes the picks and shows them
 * again. ZenityScreens builds the screens and reads their output, and runner_ carries them out.
 * The outcome is changed only on cancel and on confirmation, so every other way out returns it as
 * constructed.
 */
#include "desktop_dialog.h"

#include <stdlib.h>

#include <algorithm>

#include "zenity_process.h"

namespace ruxelpick {

namespace {

// A bound on the screens one dialog shows, so that a zenity that always
// answers the same never keeps the caller waiting.
constexpr int kMaxScreens = 10000;

bool Set(const char* name) {
    const char* value = secure_getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

bool DesktopDialog::Available() {
    return (Set("DISPLAY") || Set("WAYLAND_DISPLAY")) && ZenityProcess::Found("zenity");
}

DesktopOutcome DesktopDialog::Run(const PickRequest& request) const {
    DesktopOutcome outcome;
    const uint32_t wells = static_cast<uint32_t>(request.wellTitles.size());
    if (wells == 0) return outcome;
    const ZenityScreens screens(request);
    std::vector<Pick> picks;
    for (const Pick& p : request.previous) {
        // Picks that do not fit this request are dropped: with two wells, a pick for well 0 or 3
        // goes, as does an entry index past the end or a repeat.
        if (p.entry < request.entries.size() && p.well >= 1 && p.well <= wells &&
            std::find(picks.begin(), picks.end(), p) == picks.end()) {
            picks.push_back(p);
        }
    }
    for (int screen = 0; screen < kMaxScreens; ++screen) {
        const RecipientsAnswer answer =
            ZenityScreens::ParseRecipients(runner_(screens.Recipients(picks)), picks.size());
        switch (answer.action) {
            case RecipientsAnswer::Action::kFailed:
                return outcome;
            case RecipientsAnswer::Action::kCancel:
                outcome.end = DesktopOutcome::End::kCancelled;
                return outcome;
            case RecipientsAnswer::Action::kDone:
                outcome.end = DesktopOutcome::End::kConfirmed;
                outcome.picks = std::move(picks);
                return outcome;
            case RecipientsAnswer::Action::kRemove: {
                // The positions to remove refer to picks as just shown. Erasing in place would
                // shift them: after removing 0 from three picks, position 2 would lie past the
                // end.
                std::vector<Pick> kept;
                for (std::size_t i = 0; i < picks.size(); ++i) {
                    if (std::find(answer.remove.begin(), answer.remove.end(), i) ==
                        answer.remove.end()) {
                        kept.push_back(picks[i]);
                    }
                }
                picks = std::move(kept);
                break;
            }
            case RecipientsAnswer::Action::kAdd: {
                const auto chosen = screens.ParseAdd(runner_(screens.Add()));
                if (!chosen) return outcome;
                // This break leaves the switch and not the loop, so choosing nothing leads back to
                // the recipients screen.
                if (chosen->empty()) break;
                uint32_t well = 1;
                // With a single well there is nothing to ask, and the entries go into well 1. An
                // answer of 0 returns to the recipients screen and adds nothing.
                if (wells > 1) {
                    const auto answered = screens.ParseWell(runner_(screens.Well(*chosen)));
                    if (!answered) return outcome;
                    if (*answered == 0) break;
                    well = *answered;
                }
                for (std::size_t entry : *chosen) {
                    const Pick pick{entry, well};
                    if (std::find(picks.begin(), picks.end(), pick) == picks.end()) {
                        picks.push_back(pick);
                    }
                }
                break;
            }
        }
    }
    // Reached when the bound on screens is used up; the picks made so far are not handed out.
    return outcome;
}

}  // namespace ruxelpick
