/*
 * Opens the provider's objects by moving the session into the shell template, together with the
 * name RUXELAB_VCARD_PICK.
 */
#include "provider_objects.h"

#include "provider_shell.h"

namespace vcarddir {

int32_t OpenProviderObjects(std::shared_ptr<ProviderSession> session, RuxelProvAddrBook** book,
                            RuxelProvWab** wab) {
    return ruxelshell::ProviderShell<ProviderSession>::Open(std::move(session),
                                                            "RUXELAB_VCARD_PICK", book, wab);
}

}  // namespace vcarddir
