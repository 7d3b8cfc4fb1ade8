// Writes an address as a vCard 3.0 (RFC 2426) or 4.0 (RFC 6350) card, the
// forms address-book programs exchange: UTF-8, values escaped, lines folded
// at 75 octets, with a UID and FN. (The library's ruxelSaveVCard writes the
// 2.1 form.)
#pragma once

#include <string>

#include "ruxelab.h"

namespace ruxcli {

enum class VCardVersion { k30, k40 };

// The card's text; uid is written as given.
std::string WriteVCard(const AddrData& address, VCardVersion version, const std::string& uid);

// A random "urn:uuid:..." (version 4 UUID).
std::string NewUid();

}  // namespace ruxcli
