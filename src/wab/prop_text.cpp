/*
 * Turns a provider value into bounded system text, then copies it into a fixed field and records
 * in a flag whether it was too long.
 */
#include "wab/prop_text.h"

#include <cstring>

#include "common/text.h"
#include "platform/wide_text.h"

namespace ruxel {

std::string PropertyText(const RuxelPropValue* value) {
    if (value == nullptr) return {};
    std::string text;
    switch (RUXEL_PROP_TYPE(value->Tag)) {
        case RUXEL_PT_STRING8:
            if (value->Value.Text != nullptr) {
                // The bounded length reads at most 1001 bytes, even from text without a
                // terminator.
                text.assign(value->Value.Text, strnlen(value->Value.Text, kPropertyTextLimit + 1));
            }
            break;
        case RUXEL_PT_UNICODE:
            text = platform::WideToSystemText(value->Value.WideText, kPropertyTextLimit);
            break;
        default:
            return {};
    }
    text.resize(CharSafePrefix(text, kPropertyTextLimit));
    return text;
}

void ReadText(const RuxelPropValue* value, char* field, std::size_t kept, uint32_t bit,
              uint32_t* flags) {
    const std::string text = PropertyText(value);
    if (flags != nullptr) {
        // With kept at 31, a text of 31 bytes clears the bit and one of 32 sets it.
        if (text.size() > kept) {
            *flags |= bit;
        } else {
            *flags &= ~bit;
        }
    }
    BoundedCopy(field, std::string_view(text), kept);
}

}  // namespace ruxel
