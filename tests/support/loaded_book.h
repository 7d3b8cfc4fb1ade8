// What the provider tests look at in a book the library filled from a
// provider: a full load, one address as shown, and a group's members.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ruxelab.h"

namespace ruxel::test {

// Loads every contact of the configured provider through a connection with
// the labels Fax, Home and Mail.
int32_t LoadAll(AddrBook* book, uint32_t filter);

// The address shown as "name (alt)", or nullptr.
const AddrData* View(AddrBook* book, const std::string& name, const std::string& alt);

// The names of a group's members, or "<no group NAME>".
std::vector<std::string> MemberNames(AddrBook* book, const std::string& group);

}  // namespace ruxel::test
