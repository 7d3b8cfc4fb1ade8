// What one opened provider shares between its objects: the buffers it has
// handed out and the contacts read from the configured directories.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "contact_directory.h"
#include "provider_buffers.h"

namespace vcarddir {

class ProviderSession {
 public:
    explicit ProviderSession(std::vector<std::string> roots) : roots_(std::move(roots)) {}

    BufferPool& buffers() { return buffers_; }

    // The contacts. A new run (a full load or a dialog) reads the
    // directories again, except the first, which uses what an earlier
    // lookup already read.
    std::shared_ptr<const ContactDirectory> Snapshot(bool newRun);

 private:
    std::vector<std::string> roots_;
    BufferPool buffers_;
    std::shared_ptr<const ContactDirectory> directory_;
    bool used_ = false;
};

}  // namespace vcarddir
