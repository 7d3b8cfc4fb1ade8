// What the provider tests share: a temporary Windows directory, a
// configuration directory (RUXELAB_CONFIG_DIR) whose provider setting names
// the test provider, a fixture builder over the provider's state, and the
// final check that the library gave back every provider object and buffer
// and unloaded the provider.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ruxelab.h"
#include "wab/provider_state.h"

namespace wabtest {

// Path of the test provider library (set by the build).
std::string ProviderPath();
// Path of a library without the entry point.
std::string NoEntryProviderPath();

// A property of a person in 8-bit text, wide text or missing.
Property Text(uint32_t tag, const std::string& text);
Property Wide(uint32_t tag, const std::u16string& text);
Property Missing(uint32_t tag);

class WabTest : public ::testing::Test {
 protected:
    void SetUp() override;
    void TearDown() override;

 public:
    State& P() { return *RuxelTestProviderState(); }

    // Writes the provider setting file with the given text (a path or name);
    // file and directory have modes that the library trusts (0644, 0755).
    void WriteProviderSetting(const std::string& text);
    void RemoveProviderSetting();
    // The Windows directory.
    const std::string& Dir() const { return dir_; }
    // The configuration directory and the setting file in it.
    std::string ConfigDir() const { return dir_ + "/etc"; }
    std::string SettingPath() const;

    // Fixture: persons and lists; Root puts entries into the personal address
    // book's table in the order given.
    Entry& Person(const std::string& id, const std::string& name,
                  const std::vector<Property>& properties = {});
    // A person with a business fax number only.
    Entry& FaxPerson(const std::string& id, const std::string& name, const std::string& fax);
    Entry& List(const std::string& id, const std::string& name,
                const std::vector<std::string>& members);
    void Root(const std::vector<std::string>& ids);
    // The dialogs that the next Address calls answer with.
    void Dialogs(const std::vector<Dialog>& dialogs);

    // Whether the library gave everything back and unloaded the provider.
    ::testing::AssertionResult AllGivenBack();

    // Set by a test that leaves the final check to itself.
    bool skipFinalCheck_ = false;

 private:
    std::string dir_;
    std::string savedWindir_;
    bool hadWindir_ = false;
    std::string savedConfigDir_;
    bool hadConfigDir_ = false;
    // Windows: the machine-wide setting as the test found it (empty: none),
    // put back at its end, so that a test run between the registration
    // tests around "wine reg add" and "wine reg delete" leaves what they set.
    std::string savedSetting_;
};

// A new connection with the given labels, destroyed with the holder.
class Connection {
 public:
    explicit Connection(const std::vector<const char*>& labels = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    AbSession* get() const { return session_; }
    operator AbSession*() const { return session_; }
    // Destroys it now.
    void Exit();

 private:
    AbSession* session_ = nullptr;
};

}  // namespace wabtest
