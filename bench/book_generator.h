// Realistic books for the benchmarks: every public field of every address
// filled with plausible text of realistic length, groups of 2 to 50 members,
// and a select-dial list of groups and addresses. The same seed and size
// always give the same book, byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ruxelab.h"

namespace ruxel::bench {

struct GeneratedBook {
    std::vector<AddrData> addresses;
    std::vector<GroupData> groups;
    // Saved with the book (the settings file's "DIALLIST"/"LIST"): a few
    // groups and addresses, as a user picks them for one send.
    std::vector<SelectDialData> selectDial;
};

class BookGenerator {
 public:
    explicit BookGenerator(uint64_t seed = 0x5eed0f0bb00cULL) : seed_(seed) {}

    // Address i of any book made with this seed (independent of the size).
    AddrData Address(uint64_t i) const;
    // A book of n addresses, n / 25 groups (at least 2) of 2 to 50 distinct
    // members each, and a select-dial list of up to 8 groups and 24 addresses.
    GeneratedBook Book(uint32_t n) const;
    // Group j of a book of n addresses.
    GroupData Group(uint32_t j, uint32_t n) const;

 private:
    uint64_t seed_;
};

// The number of groups Book(n) makes.
uint32_t GroupCountFor(uint32_t n);

// Writes the book as an address-book file through the library's own writer.
// Returns false (with a message in error) when the file cannot be written.
bool WriteBookFile(const GeneratedBook& book, const std::string& path, std::string& error);
// Writes a settings file holding the book's select-dial list.
bool WriteSettingsFile(const GeneratedBook& book, const std::string& path, std::string& error);

}  // namespace ruxel::bench
