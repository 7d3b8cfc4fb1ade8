// The provider's objects behind the plug-in interface: the address book,
// the WAB object, entries (the personal address book container, persons and
// distribution lists) and contents tables.
#pragma once

#include <memory>

#include "provider_session.h"
#include "ruxelab_provider.h"

namespace edsprov {

// Hands out the address book and the WAB object of a new session, one
// reference each. RUXEL_PROV_OK, or RUXEL_PROV_E_NO_MEMORY.
int32_t OpenProviderObjects(std::shared_ptr<ProviderSession> session, RuxelProvAddrBook** book,
                            RuxelProvWab** wab);

}  // namespace edsprov
