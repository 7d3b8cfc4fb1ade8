// The recipient picker: the provider's address dialog on the personal
// address book, whose confirmed recipients replace the book's content and
// become its select-dial list, each checked by the book's checker.
#pragma once

#include <cstdint>

#include "ruxelab.h"
#include "wab/ab_session.h"

namespace ruxel {

class RecipientPicker {
 public:
    explicit RecipientPicker(AbSession& session) : session_(session) {}
    RecipientPicker(const RecipientPicker&) = delete;
    RecipientPicker& operator=(const RecipientPicker&) = delete;

    // 0 when the user confirmed, 1 when the dialog reported anything else
    // (cancelling included), else a negative status. summary may be null.
    int32_t PickRecipients(void* ownerWindow, const CheckOptions& options, CheckSummary* summary);

 private:
    AbSession& session_;
};

}  // namespace ruxel
