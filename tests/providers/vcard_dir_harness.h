// What the vCard provider tests share: a temporary directory of card files,
// and a provider setting that makes the library load the plug-in over it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "card_reader.h"
#include "contact_directory.h"

namespace vcardtest {

// A directory removed with its holder.
class TempDir {
 public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // Writes a file (directories made as needed); returns its path.
    std::string Write(const std::string& relative, const std::string& bytes) const;

 private:
    std::string path_;
};

// Sets environment variables for the length of a scope, restoring them after.
class ScopedEnv {
 public:
    ScopedEnv() = default;
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    void Set(const char* name, const std::string& value);
    void Unset(const char* name);

 private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// The plug-in as the library will load it: a Windows directory whose
// provider setting names the plug-in, RUXELAB_VCARD_DIRS naming the card
// directories, no scripted answer and no display.
class ProviderSetup {
 public:
    explicit ProviderSetup(const std::vector<std::string>& cardDirs);
    ScopedEnv& env() { return env_; }

 private:
    TempDir windir_;
    ScopedEnv env_;
};

std::string FixturePath(const std::string& relative);

// Runs body in a child process that is killed after the given seconds;
// returns body's result, or -1 when the child was killed or crashed.
int InChildWithin(unsigned seconds, const std::function<int()>& body);

// Makes a FIFO (directories made as needed); returns its path.
std::string MakeFifo(const TempDir& dir, const std::string& relative);
std::string ReadFile(const std::string& path);

// The cards of a text whose lines are joined with CR LF.
std::string CrLf(const std::vector<std::string>& lines);

}  // namespace vcardtest
