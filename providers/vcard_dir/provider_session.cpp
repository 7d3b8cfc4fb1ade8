/*
 * Loads contacts on demand; a reload makes a new object, so earlier snapshots stay valid.
 */
#include "provider_session.h"

namespace vcarddir {

std::shared_ptr<const ContactDirectory> ProviderSession::Snapshot(bool newRun) {
    // Lookup, run, run loads twice: used_ lets the first run share the lookup's copy.
    if (directory_ == nullptr || (newRun && used_)) {
        directory_ = std::make_shared<const ContactDirectory>(ContactDirectory::Load(roots_));
        used_ = false;
    }
    if (newRun) used_ = true;
    return directory_;
}

}  // namespace vcarddir
