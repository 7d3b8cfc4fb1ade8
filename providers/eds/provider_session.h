// What one opened provider shares between its objects: the buffers it has
// handed out and the contacts read from the desktop's address books.
#pragma once

#include <memory>

#include "catalog.h"
#include "contact_source.h"
#include "provider_buffers.h"

namespace edsprov {

class ProviderSession {
 public:
    explicit ProviderSession(std::unique_ptr<ContactSource> source) : source_(std::move(source)) {}

    vcarddir::BufferPool& buffers() { return buffers_; }

    // The contacts, or nullptr when the address books cannot be read. A new
    // run (a full load or a dialog) reads the address books again, except
    // the first, which uses what an earlier lookup (or ReadFirst) already
    // read.
    std::shared_ptr<const Catalog> Snapshot(bool newRun);

    // Reads the address books for the first run; false when they cannot be
    // read, so that opening the provider can fail instead of showing an
    // empty address book.
    bool ReadFirst() { return Snapshot(false) != nullptr; }

 private:
    std::unique_ptr<ContactSource> source_;
    vcarddir::BufferPool buffers_;
    std::shared_ptr<const Catalog> catalog_;
    bool used_ = false;
};

}  // namespace edsprov
