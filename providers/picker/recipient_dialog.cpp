#include "recipient_dialog.h"

#include <unistd.h>

#include "scripted_answer.h"
#include "terminal_picker.h"

namespace ruxelpick {

PickResult RunRecipientDialog(const PickRequest& request, const DialogSettings& settings) {
    if (const std::optional<std::string> script = ScriptedAnswerText(settings.scriptVariable)) {
        return ParseScriptedAnswer(*script, request);
    }
    if (TerminalPicker::Available())
        return TerminalPicker(STDIN_FILENO, STDOUT_FILENO).Run(request);
    return std::nullopt;
}

}  // namespace ruxelpick
