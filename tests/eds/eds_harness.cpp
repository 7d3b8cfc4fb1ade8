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
    std::filesystem::remove_all(dir_, ec);
}

int32_t LoadAll(AddrBook* book, uint32_t filter) {
    EXPECT_EQ(ruxelSetSendMode(book, filter), RUXEL_OK);
    const char* labels[] = {"Fax", "Home", "Mail"};
    AbSession* session = nullptr;
    EXPECT_EQ(ruxelInitWAB(&session, 3, labels), RUXEL_OK);
    const int32_t status = ruxelLoadWAB(session, book);
    EXPECT_EQ(ruxelExitWAB(session), RUXEL_OK);
    return status;
}

const AddrData* View(AddrBook* book, const std::string& name, const std::string& alt) {
    for (uint32_t i = 0; i < book->AddrCount; ++i) {
        const AddrData& a = book->Addresses[i];
        if (name == a.Name && alt == a.AltName) return &a;
    }
    return nullptr;
}

std::vector<std::string> MemberNames(AddrBook* book, const std::string& group) {
    for (uint32_t g = 0; g < book->GroupCount; ++g) {
        if (group != book->Groups[g].Name) continue;
        std::vector<std::string> names;
        for (uint32_t m = 0; m < book->Groups[g].MemberCount && m < RUXEL_MAX_GROUP_MEMBERS; ++m) {
            names.emplace_back(book->Addresses[book->Groups[g].Members[m]].Name);
        }
        return names;
    }
    return {"<no group " + group + ">"};
}

std::vector<std::string> ShownNames(AddrBook* book) {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < book->AddrCount; ++i) {
        const AddrData& a = book->Addresses[i];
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
