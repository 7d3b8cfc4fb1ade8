/*
 * Keeps the session's catalog and rebuilds it when a new run finds that an earlier run already
 * used it.
 */
#include "provider_session.h"

namespace edsprov {

std::shared_ptr<const Catalog> ProviderSession::Snapshot(bool newRun) {
    if (catalog_ == nullptr || (newRun && used_)) {
        catalog_ = std::make_shared<const Catalog>(Catalog::Build(source_->ReadAll()));
        used_ = false;
    }
    if (newRun) used_ = true;
    return catalog_;
}

}  // namespace edsprov
