// What the desktop provider's tests share: a provider setting that makes
// the library load the plug-in, and a look at the book the library filled.
#pragma once

#include <string>
#include <vector>

#include "ruxelab.h"
#include "support/env_scope.h"
#include "support/loaded_book.h"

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

// Loads, and looks at, the book the library filled.
using ruxel::test::LoadAll;
using ruxel::test::MemberNames;
using ruxel::test::View;

std::vector<std::string> ShownNames(AddrBook* book);
std::vector<std::string> GroupTitles(AddrBook* book);

}  // namespace edstest
