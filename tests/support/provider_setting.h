// The machine-wide setting that names the address-book provider library, as
// tests write it: the first line of "wabpath.cfg" in the configuration
// directory on POSIX systems (mode 0644, so that the library trusts it); on
// Windows the default value of the registry key
// "Software\Microsoft\WAB\DLLPath" under HKEY_LOCAL_MACHINE (the directory
// is then not used).
#pragma once

#include <string>

namespace ruxel::test {

// Writes the setting: text, then a line end in the file form.
void WriteProviderSetting(const std::string& configDir, const std::string& text);
// Removes the setting (the file, or the whole registry key).
void RemoveProviderSetting(const std::string& configDir);

}  // namespace ruxel::test
