// The desktop's address books, reached through Evolution Data Server's
// client library: the system address book first, then every other enabled
// address book in the order of their names. Every call that talks to the
// session bus ends within the server time limit (ServerTimeoutSeconds),
// whatever the bus or the server does: opening (the bus connection and the
// source registry) is one call, reading every book for one run another.
#pragma once

#include <libebook/libebook.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "contact_source.h"

namespace edsprov {

class DesktopBooks : public ContactSource {
 public:
    // Connects to the session bus and the server's source registry; nullptr
    // when that fails or does not end in time (no session bus, a bus that
    // does not answer, no server), with the reason in *error.
    static std::unique_ptr<DesktopBooks> Open(std::string* error = nullptr);

    // None when the system address book cannot be opened or read in time
    // (the address-book server is not running or does not answer); other
    // books that cannot be read are left out.
    std::optional<std::vector<BookContents>> ReadAll() override;

 private:
    explicit DesktopBooks(std::shared_ptr<ESourceRegistry> registry)
        : registry_(std::move(registry)) {}

    std::shared_ptr<ESourceRegistry> registry_;
};

}  // namespace edsprov
