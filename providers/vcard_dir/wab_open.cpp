// The entry point of the vCard directory provider.
#include <memory>

#include "provider_config.h"
#include "provider_objects.h"
#include "ruxelab_provider.h"

// Builds a shared session over the configured roots and passes it on with both out pointers; the
// two unnamed parameters are ignored.
extern "C" __attribute__((visibility("default"))) int32_t WABOpen(RuxelProvAddrBook** addrBook,
                                                                  RuxelProvWab** wab, void*,
                                                                  uint32_t) {
    if (addrBook == nullptr || wab == nullptr) return RUXEL_PROV_E_FAIL;
    try {
        auto session = std::make_shared<vcarddir::ProviderSession>(vcarddir::ConfiguredRoots());
        return vcarddir::OpenProviderObjects(std::move(session), addrBook, wab);
    } catch (...) {
        // No exception may reach a C caller, so whatever is thrown, not only a failed allocation,
        // becomes this status.
        return RUXEL_PROV_E_NO_MEMORY;
    }
}
