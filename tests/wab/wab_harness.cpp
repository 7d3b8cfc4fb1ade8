/*
 * Gives each provider test a world of its own and checks afterwards that nothing leaked. SetUp
 * points the Windows directory, and outside Windows the configuration directory too, into a new
 * temporary directory, resets the provider's shared state and names the test provider in the
 * setting. The test body fills that state through the fixture builders and reaches the library
 * directly or through a Connection. TearDown checks the state's balance before resetting it, then
 * restores the settings it found.
 */
#include "wab/wab_harness.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/library.h"
#include "platform/platform.h"
#include "support/provider_setting.h"
#include "support/test_platform.h"

#ifndef RUXELAB_TEST_PROVIDER
#define RUXELAB_TEST_PROVIDER ""
#endif
#ifndef RUXELAB_NO_ENTRY_PROVIDER
#define RUXELAB_NO_ENTRY_PROVIDER ""
#endif

namespace wabtest {

std::string ProviderPath() { return RUXELAB_TEST_PROVIDER; }
std::string NoEntryProviderPath() { return RUXELAB_NO_ENTRY_PROVIDER; }

// The value goes into the member that matches form: text here, wide in Wide, neither in Missing.
Property Text(uint32_t tag, const std::string& text) {
    Property p;
    p.tag = tag;
    p.form = Form::Text;
    p.text = text;
    return p;
}

Property Wide(uint32_t tag, const std::u16string& text) {
    Property p;
    p.tag = tag;
    p.form = Form::Wide;
    p.wide = text;
    return p;
}

Property Missing(uint32_t tag) {
    Property p;
    p.tag = tag;
    p.form = Form::Missing;
    return p;
}

void WabTest::SetUp() {
    dir_ = ruxel::test::MakeTempDir("ruxelab-wab");
    ASSERT_FALSE(dir_.empty());
    const char* windir = ruxel::test::CurrentWindowsDirectoryOverride();
    // A flag apart from the string keeps "not set" distinct from "set but empty", so TearDown can
    // hand back nullptr in the first case.
    hadWindir_ = windir != nullptr;
    if (hadWindir_) savedWindir_ = windir;
    ruxel::test::SetWindowsDirectory(dir_.c_str());
#ifndef _WIN32
    // The provider setting lives in a configuration directory of its own,
    // which only this user may write, so that the library trusts it.
    const char* config = std::getenv("RUXELAB_CONFIG_DIR");
    hadConfigDir_ = config != nullptr;
    // Copied because the setenv below may invalidate the pointer that getenv returned.
    if (hadConfigDir_) savedConfigDir_ = config;
    ASSERT_EQ(mkdir(ConfigDir().c_str(), 0755), 0);
    ASSERT_EQ(chmod(ConfigDir().c_str(), 0755), 0);  // whatever the umask
    setenv("RUXELAB_CONFIG_DIR", ConfigDir().c_str(), 1);
#else
    // Has to be read before WriteProviderSetting at the end of SetUp replaces it.
    savedSetting_ = ruxel::platform::ReadProviderLibrarySetting().library;
#endif
    const std::string settings = dir_ + "/ruxst04a.ini";
    ruxelSetSettingFile(settings.c_str());
    ruxel::platform::ClearSystemVersionOverride();
    ruxel::platform::FailNthAllocation(0);
    P().Reset();
    // Comes after the configuration directory exists, since the setting is written into it.
    WriteProviderSetting(ProviderPath());
}

void WabTest::TearDown() {
    ruxel::platform::FailNthAllocation(0);
    ruxel::platform::ClearSystemVersionOverride();
    ruxel::platform::ClearCodePageOverride();
    if (!skipFinalCheck_) {
        // Must precede P().Reset(), as it reads that state. EXPECT rather than ASSERT lets the
        // restoring below run even when the check fails.
        EXPECT_TRUE(AllGivenBack());
    }
    P().Reset();
    ruxelSetSettingFile("");
    ruxel::test::SetWindowsDirectory(hadWindir_ ? savedWindir_.c_str() : nullptr);
#ifndef _WIN32
    if (hadConfigDir_) {
        setenv("RUXELAB_CONFIG_DIR", savedConfigDir_.c_str(), 1);
    } else {
        unsetenv("RUXELAB_CONFIG_DIR");
    }
#else
    if (savedSetting_.empty()) {
        RemoveProviderSetting();
    } else {
        WriteProviderSetting(savedSetting_);
    }
#endif
    std::error_code ignored;
    // With an error code the call reports failure instead of throwing, so leftover files don't
    // fail the test.
    std::filesystem::remove_all(dir_, ignored);
}

std::string WabTest::SettingPath() const {
    return ConfigDir() + "/" + ruxel::platform::kProviderSettingFile;
}

void WabTest::WriteProviderSetting(const std::string& text) {
    ruxel::test::WriteProviderSetting(ConfigDir(), text);
}

void WabTest::RemoveProviderSetting() { ruxel::test::RemoveProviderSetting(ConfigDir()); }

Entry& WabTest::Person(const std::string& id, const std::string& name,
                       const std::vector<Property>& properties) {
    // Reusing an id rewrites the same entry; members is left as it was.
    Entry& e = P().entries[id];
    e.type = RUXEL_OBJ_PERSON;
    e.displayName = name;
    e.properties = properties;
    // The name goes first: FaxPerson("a", "Ann", "123") yields PR_DISPLAY_NAME, then
    // PR_BUSINESS_FAX_NUMBER. An empty name adds no property, so a test can pass its own Wide or
    // Missing one.
    if (!name.empty()) e.properties.insert(e.properties.begin(), Text(PR_DISPLAY_NAME, name));
    return e;
}

Entry& WabTest::FaxPerson(const std::string& id, const std::string& name, const std::string& fax) {
    return Person(id, name, {Text(PR_BUSINESS_FAX_NUMBER, fax)});
}

Entry& WabTest::List(const std::string& id, const std::string& name,
                     const std::vector<std::string>& members) {
    // Unlike Person, this adds no display name property. Member ids aren't looked up here, so
    // lists may name entries defined later, or each other.
    Entry& e = P().entries[id];
    e.type = RUXEL_OBJ_DISTLIST;
    e.displayName = name;
    e.members = members;
    return e;
}

void WabTest::Root(const std::vector<std::string>& ids) { P().Pab().members = ids; }

void WabTest::Dialogs(const std::vector<Dialog>& dialogs) {
    P().dialogs = dialogs;
    // Restarts at the first new dialog; otherwise the position reached in the previous list would
    // carry over.
    P().nextDialog = 0;
}

::testing::AssertionResult WabTest::AllGivenBack() {
    const State& s = P();
    if (!s.Clean()) return ::testing::AssertionFailure() << s.Describe();
    // Reached only when the state is clean: 2 loads against 1 unload still fails.
    if (s.account.loads != s.account.unloads) {
        return ::testing::AssertionFailure()
               << "provider loaded " << s.account.loads << " time(s), unloaded "
               << s.account.unloads << " time(s)";
    }
    return ::testing::AssertionSuccess();
}

Connection::Connection(const std::vector<const char*>& labels) {
    // A failure here is recorded but doesn't stop the test, so session_ may still be null
    // afterwards.
    EXPECT_EQ(ruxelInitWAB(&session_, static_cast<uint32_t>(labels.size()),
                           labels.empty() ? nullptr : labels.data()),
              RUXEL_OK);
}

Connection::~Connection() { Exit(); }

void Connection::Exit() {
    if (session_ != nullptr) {
        EXPECT_EQ(ruxelExitWAB(session_), RUXEL_OK);
    }
    // Cleared even if the exit failed, so the destructor after an explicit Exit() doesn't end the
    // same session twice.
    session_ = nullptr;
}

}  // namespace wabtest
