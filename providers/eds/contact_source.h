// Where a session's contacts come from: the desktop's address books, or a
// fixed set in the tests.
#pragma once

#include <optional>
#include <vector>

#include "contact_record.h"

namespace edsprov {

class ContactSource {
 public:
    virtual ~ContactSource() = default;
    // The contents of every address book the provider reads; a book that
    // cannot be read is left out. None when the contacts cannot be read at
    // all.
    virtual std::optional<std::vector<BookContents>> ReadAll() = 0;
};

}  // namespace edsprov
