/*
 * Chooses the kind of dialog for a request, runs it and turns its result into one PickResult, in
 * which nullopt stands both for a cancel and for no dialog being possible.
 */
#include "recipient_dialog.h"

#include <unistd.h>

#include "desktop_dialog.h"
#include "scripted_answer.h"
#include "terminal_picker.h"
#include "zenity_process.h"

namespace ruxelpick {

PickResult RunRecipientDialog(const PickRequest& request, const DialogSettings& settings) {
    if (const std::optional<std::string> script = ScriptedAnswerText(settings.scriptVariable)) {
        return ParseScriptedAnswer(*script, request);
    }
    if (DesktopDialog::Available()) {
        DesktopOutcome outcome = DesktopDialog(ZenityProcess::Run).Run(request);
        if (outcome.end == DesktopOutcome::End::kConfirmed) return std::move(outcome.picks);
        // Only kFailed goes on to the terminal; a cancel returns here, so the user is not asked a
        // second time.
        if (outcome.end == DesktopOutcome::End::kCancelled) return std::nullopt;
    }
    if (TerminalPicker::Available())
        return TerminalPicker(STDIN_FILENO, STDOUT_FILENO).Run(request);
    return std::nullopt;
}

}  // namespace ruxelpick
