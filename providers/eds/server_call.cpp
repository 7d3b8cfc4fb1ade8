#include "server_call.h"

#include <stdlib.h>

#include <string_view>

namespace edsprov {

int ServerTimeoutSeconds() {
    constexpr int kDefault = 30;
    const char* text = secure_getenv("RUXELAB_EDS_TIMEOUT");
    if (text == nullptr || *text == '\0') return kDefault;
    int seconds = 0;
    for (const char c : std::string_view(text)) {
        if (c < '0' || c > '9') return kDefault;
        seconds = seconds * 10 + (c - '0');
        if (seconds > 300) return kDefault;
    }
    return seconds >= 1 ? seconds : kDefault;
}

}  // namespace edsprov
