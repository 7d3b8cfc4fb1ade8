// What the desktop provider's tests share: a provider setting that makes
// the library load the plug-in, and a look at the book the library filled.
#pragma once

#include <string>
#include <vector>

#include "ruxelab.h"
#include "support/env_scope.h"

namespace edstest {

// The provider setting "wabpath.cfg" naming the plug-in, in a configuration
// directory that only this user may write (0755, the file 0644), with
// RUXELAB_CONFIG_DIR and WINDIR pointing at it; no scripted answer. The
// directory goes with the object.
class PluginSetting {
 public:
    PluginSetting();
    ~PluginSetting();
    PluginSetting(const PluginSetting&) = delete;
    PluginSetting& operator=(const PluginSetting&) = delete;
    ruxel::test::EnvScope& env() { return env_; }

 private:
    std::string dir_;
    ruxel::test::EnvScope env_;
};

// Loads every contact through a connection with the labels Fax, Home and
// Mail.
int32_t LoadAll(AddrBook* book, uint32_t filter);

// The address shown as "name (alt)", or nullptr.
const AddrData* View(AddrBook* book, const std::string& name, const std::string& alt);
// The names of a group's members, or "<no group NAME>".
std::vector<std::string> MemberNames(AddrBook* book, const std::string& group);
std::vector<std::string> ShownNames(AddrBook* book);
std::vector<std::string> GroupTitles(AddrBook* book);

}  // namespace edstest
