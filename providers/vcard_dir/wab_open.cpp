// The entry point of the vCard directory provider.
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "directory_discovery.h"
#include "provider_objects.h"
#include "ruxelab_provider.h"

extern "C" __attribute__((visibility("default"))) int32_t WABOpen(RuxelProvAddrBook** addrBook,
                                                                  RuxelProvWab** wab, void*,
                                                                  uint32_t) {
    if (addrBook == nullptr || wab == nullptr) return RUXEL_PROV_E_FAIL;
    try {
        // A configured directory that cannot be read fails the open, with
        // the reason in errno, rather than give an empty address book.
        const vcarddir::DirectoryList list = vcarddir::DiscoverDirectories();
        if (const auto failure = vcarddir::CheckDirectories(list)) {
            errno = failure->error;
            return RUXEL_PROV_E_FAIL;
        }
        std::vector<std::string> roots;
        for (const vcarddir::CardDirectory& d : list.directories) roots.push_back(d.path);
        auto session = std::make_shared<vcarddir::ProviderSession>(std::move(roots));
        return vcarddir::OpenProviderObjects(std::move(session), addrBook, wab);
    } catch (...) {
        return RUXEL_PROV_E_NO_MEMORY;
    }
}
