// The content of one generation of a file that a save loop rewrites: large
// enough to take many writes, and recognisable as whole.
#pragma once

#include <string>

namespace ruxel::test {

inline constexpr unsigned kGenerationLines = 20000;

inline std::string GenerationLine(unsigned generation) {
    return "generation " + std::to_string(generation) + " of the book\r\n";
}

inline std::string GenerationContent(unsigned generation) {
    std::string content;
    const std::string line = GenerationLine(generation);
    for (unsigned i = 0; i < kGenerationLines; ++i) content += line;
    return content;
}

}  // namespace ruxel::test
