#include "provider_session.h"

namespace edsprov {

std::shared_ptr<const Catalog> ProviderSession::Snapshot(bool newRun) {
    if (catalog_ == nullptr || (newRun && used_)) {
        const auto books = source_->ReadAll();
        catalog_ = books ? std::make_shared<const Catalog>(Catalog::Build(*books)) : nullptr;
        used_ = false;
    }
    if (newRun && catalog_ != nullptr) used_ = true;
    return catalog_;
}

}  // namespace edsprov
