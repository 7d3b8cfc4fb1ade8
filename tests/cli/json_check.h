// Tells whether a text is one well-formed JSON document (RFC 8259), so that
// every --json output is checked to parse, not only to hold some words.
#pragma once

#include <string_view>

namespace ruxel::test {

bool IsJsonDocument(std::string_view text);

}  // namespace ruxel::test
