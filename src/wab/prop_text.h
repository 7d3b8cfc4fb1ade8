// Text properties of the provider as text of the system code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ruxelab_provider.h"

namespace ruxel {

// Most bytes a text property is taken with before it is cut to its field.
inline constexpr std::size_t kPropertyTextLimit = 1000;

// The value as text: 8-bit text unchanged, wide text converted to the
// system code page; both cut to 1000 bytes, never inside a character. Any
// other type (such as the error type of a missing property) is empty.
std::string PropertyText(const RuxelPropValue* value);

// Copies the value's text into a field of kept + 1 bytes or more (bounded
// copy of kept bytes). With a flags word, sets the bit when the text is
// longer than kept bytes and clears it otherwise.
void ReadText(const RuxelPropValue* value, char* field, std::size_t kept, uint32_t bit,
              uint32_t* flags);

}  // namespace ruxel
