// The installed plug-in header describes where the provider setting is read:
// its names and limits must be those of the build it comes with.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "platform/library.h"
#include "support/env_scope.h"

namespace {

namespace platform = ruxel::platform;

// The header's "Finding the provider" section as one line of words.
std::string FindingTheProviderText() {
    std::ifstream in(std::filesystem::path(RUXELAB_SOURCE_DIR) / "include" / "ruxelab_provider.h");
    std::stringstream all;
    all << in.rdbuf();
    const std::string header = all.str();
    const std::size_t begin = header.find("Finding the provider");
    const std::size_t end = header.find("Objects and references");
    if (begin == std::string::npos || end == std::string::npos || end < begin) return {};
    const std::string section = header.substr(begin, end - begin);
    return std::regex_replace(section, std::regex(R"(\s*\n\s*\*\s*)"), " ");
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

TEST(ProviderHeader, NamesTheFileTheDirectoryAndTheLimitsOfThisBuild) {
    const std::string text = FindingTheProviderText();
    ASSERT_FALSE(text.empty()) << "no provider section in ruxelab_provider.h";

    ruxel::test::EnvScope env;
    env.Unset("RUXELAB_CONFIG_DIR");
    const std::string builtIn = platform::ConfigurationDirectory();
    ASSERT_FALSE(builtIn.empty());
    EXPECT_NE(text.find(Quoted(builtIn)), std::string::npos)
        << "the header does not name the built-in directory " << builtIn;
    EXPECT_NE(text.find(Quoted(platform::kProviderSettingFile)), std::string::npos);
    EXPECT_NE(text.find("$RUXELAB_CONFIG_DIR"), std::string::npos);
    EXPECT_NE(text.find("fewer than " + std::to_string(platform::kProviderSettingSize) + " bytes"),
              std::string::npos);
    EXPECT_NE(text.find(Quoted("WAB32.DLL")), std::string::npos);
    EXPECT_NE(text.find(Quoted(platform::PlatformLibraryName("WAB32.DLL"))), std::string::npos);
}

}  // namespace
