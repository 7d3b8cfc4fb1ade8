// The entry point of the desktop address-book provider.
#include <memory>

#include "desktop_books.h"
#include "provider_objects.h"
#include "ruxelab_provider.h"

extern "C" __attribute__((visibility("default"))) int32_t WABOpen(RuxelProvAddrBook** addrBook,
                                                                  RuxelProvWab** wab, void*,
                                                                  uint32_t) {
    if (addrBook == nullptr || wab == nullptr) return RUXEL_PROV_E_FAIL;
    try {
        // Without a reachable server, or when the system address book
        // cannot be read, the provider cannot be opened: the caller then
        // learns that, instead of getting an empty address book.
        std::unique_ptr<edsprov::DesktopBooks> books = edsprov::DesktopBooks::Open();
        if (books == nullptr) return RUXEL_PROV_E_FAIL;
        auto session = std::make_shared<edsprov::ProviderSession>(std::move(books));
        if (!session->ReadFirst()) return RUXEL_PROV_E_FAIL;
        return edsprov::OpenProviderObjects(std::move(session), addrBook, wab);
    } catch (...) {
        return RUXEL_PROV_E_NO_MEMORY;
    }
}
