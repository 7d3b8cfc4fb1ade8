/*
 * Sets up a temporary provider setting for a test and turns the loaded book into plain lists of
 * names. The constructor writes the files and then points the environment and the library at them,
 * so it must run before the book is loaded.
 */
#include "eds_harness.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "book/addr_book.h"

namespace edstest {

PluginSetting::PluginSetting() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/ruxelab-eds-XXXXXX";
    // mkdtemp writes the final name over the X characters in the string itself, so the pattern
    // must be writable.
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp";
    dir_ = pattern;
    chmod(dir_.c_str(), 0755);
    const std::string setting = dir_ + "/wabpath.cfg";
    std::ofstream(setting) << RUXELAB_EDS_PROVIDER << "\r\n";
    chmod(setting.c_str(), 0644);
    env_.Set("RUXELAB_CONFIG_DIR", dir_);
    env_.Set("WINDIR", dir_);
    env_.Unset("RUXELAB_EDS_PICK");
    env_.Unset("RUXELAB_EDS_PICK_FILE");
    const std::string settings = dir_ + "/ruxst04a.ini";
    ruxelSetSettingFile(settings.c_str());
}

PluginSetting::~PluginSetting() {
    ruxelSetSettingFile(nullptr);
    std::error_code ec;
    // The error code keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(dir_, ec);
}

std::vector<std::string> ShownNames(AddrBook* book) {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < book->AddrCount; ++i) {
        const AddrData& a = book->Addresses[i];
        // An entry with both names is shown as "Name (AltName)".
        names.push_back(a.AltName[0] != '\0' ? std::string(a.Name) + " (" + a.AltName + ")"
                                             : std::string(a.Name));
    }
    return names;
}

std::vector<std::string> GroupTitles(AddrBook* book) {
    std::vector<std::string> names;
    for (uint32_t g = 0; g < book->GroupCount; ++g) names.emplace_back(book->Groups[g].Name);
    return names;
}

}  // namespace edstest
