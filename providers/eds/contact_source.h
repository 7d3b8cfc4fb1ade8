// Where a session's contacts come from: the desktop's address books, or a
// fixed set in the tests.
#pragma once

#include <vector>

#include "contact_record.h"

namespace edsprov {

class ContactSource {
 public:
    virtual ~ContactSource() = default;
    // The contents of every address book the provider reads. A book that
    // cannot be read is left out.
    virtual std::vector<BookContents> ReadAll() = 0;
};

}  // namespace edsprov
