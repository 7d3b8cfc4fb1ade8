// The desktop's address books, reached through Evolution Data Server's
// client library: the system address book first, then every other enabled
// address book in the order of their names. Every call into the server is
// bounded: a read that has not finished after kTimeoutSeconds is cancelled.
#pragma once

#include <libebook/libebook.h>

#include <memory>
#include <string>
#include <vector>

#include "contact_source.h"

namespace edsprov {

class DesktopBooks : public ContactSource {
 public:
    static constexpr int kTimeoutSeconds = 30;

    // Connects to the server's source registry; nullptr when that fails
    // (no session bus, or no server), with the reason in *error.
    static std::unique_ptr<DesktopBooks> Open(std::string* error = nullptr);

    ~DesktopBooks() override;
    DesktopBooks(const DesktopBooks&) = delete;
    DesktopBooks& operator=(const DesktopBooks&) = delete;

    std::vector<BookContents> ReadAll() override;

 private:
    explicit DesktopBooks(ESourceRegistry* registry) : registry_(registry) {}

    ESourceRegistry* registry_;
};

}  // namespace edsprov
