// What the recipient dialog works on: the directory's entries, the wells the
// library asks for, and the picks (an entry in a well).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "contact_directory.h"

namespace vcarddir {

struct Pick {
    std::size_t entry = 0;  // index into the directory's entries
    uint32_t well = 1;      // 1-based
    bool operator==(const Pick& other) const { return entry == other.entry && well == other.well; }
};

struct PickRequest {
    const ContactDirectory* directory = nullptr;
    std::vector<std::string> wellTitles;  // one per well
    std::vector<Pick> previous;           // the pick the dialog opens with
};

}  // namespace vcarddir
