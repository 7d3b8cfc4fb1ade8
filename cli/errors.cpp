// Failure messages in words, from the status list of the public header.
#include "errors.h"

#include <cstring>

#include "ruxelab.h"

namespace ruxcli {

void CheckStatus(int32_t status, const std::string& what) {
    if (status == RUXEL_OK) return;
    // The last-error value says why a file failed; reading it also resets it.
    const int32_t systemError = ruxelGetLastError();
    throw CommandError(what, status, systemError);
}

std::string DescribeFailure(const CommandError& error) {
    std::string text = error.what();
    if (error.Status() != 0) {
        text += ": ";
        text += ruxelStatusName(error.Status());
        text += " (" + std::to_string(error.Status()) + "): ";
        text += ruxelStatusText(error.Status());
    }
    if (error.SystemError() != 0) {
        text += " System error " + std::to_string(error.SystemError()) + ": " +
                std::strerror(error.SystemError()) + ".";
    }
    return text;
}

}  // namespace ruxcli
