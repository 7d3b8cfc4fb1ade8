// Failure messages in words, from the status list of the public header.
#include "errors.h"

#include <cstring>

#include "ruxelab.h"

namespace ruxcli {

void CheckStatus(int32_t status, const std::string& what, const std::string& file) {
    if (status == RUXEL_OK) return;
    // The last-error value says why a file failed; reading it also resets it.
    const int32_t systemError = ruxelGetLastError();
    throw CommandError(what, status, systemError, file);
}

std::string DescribeFailure(const CommandError& error, bool verbose) {
    std::string text = error.File().empty() ? "" : error.File() + ": ";
    text += error.what();
    const char* sentence = error.Status() != 0 ? ruxelStatusText(error.Status()) : nullptr;
    if (error.SystemError() != 0) {
        text += ": ";
        text += std::strerror(error.SystemError());
    } else if (sentence != nullptr) {
        text += ": ";
        text += sentence;
    }
    if (error.Status() != 0) {
        const char* name = ruxelStatusName(error.Status());
        text += " (";
        text += name != nullptr ? name : "unknown status";
        text += " " + std::to_string(error.Status()) + ")";
    }
    if (verbose && error.SystemError() != 0) {
        if (sentence != nullptr) {
            text += " ";
            text += sentence;
        }
        text += " System error " + std::to_string(error.SystemError()) + ".";
    }
    return text;
}

}  // namespace ruxcli
