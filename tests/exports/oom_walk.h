// The out-of-memory walk: one call is made to fail its n-th allocation, for
// n = 1, 2, ... until it runs without reaching the n-th one. After every
// failure the walk checks the status, what the call left behind (the book,
// its outputs, the files it touched) and that the book is still fully
// usable. Allocations through operator new count as well as the platform's
// memory blocks (oom_new.cpp replaces operator new in this program).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ruxelab.h"
#ifndef _WIN32
#include "support/env_scope.h"
#endif

namespace ruxel::oom {

// Everything a book holds, read straight from it, comparable as a whole.
struct BookState {
    int32_t origin = 0;
    uint32_t sendFilter = 0;
    std::vector<std::string> addresses;  // all 1020 bytes of each
    std::vector<std::string> groups;
    std::vector<std::string> selectDial;
    std::vector<uint32_t> members;
    std::vector<std::string> speedDial;   // per slot: info, then its members
    std::vector<std::string> checkLists;  // the four lists of the last check
    bool operator==(const BookState&) const = default;
};

BookState Capture(const AddrBook* book);
// A short description for failure messages.
std::string Describe(const BookState& state);

// The member list the select-dial list expands to under the send filter.
std::vector<uint32_t> ExpectedMembers(const AddrBook* book);
// The invariants that hold after every call, failed or not: counts match
// the arrays, the member list names existing addresses at most once each.
void ExpectSound(const AddrBook* book);

// One scene of a walk: a temporary directory that is the Windows directory
// and holds the settings file, and a book made in it.
class Case {
 public:
    Case();
    ~Case();
    Case(const Case&) = delete;
    Case& operator=(const Case&) = delete;

    AddrBook* book = nullptr;
    // A connection to the external address book, when the scene has one
    // (ended with the scene).
    AbSession* session = nullptr;
    std::string dir;
    // A vCard file of the scene (its path is made before any call, because
    // a call may not allocate anything of the test's own).
    std::string card;
    // Results of the call other than the book (a summary, a record): part
    // of what is compared. Stored without allocating.
    void SetOutput(const void* bytes, std::size_t size);
    std::string Output() const { return std::string(output_, outputSize_); }
    // Files whose bytes are compared: a failed call must leave each whole,
    // either as it was or as the complete call writes it.
    std::vector<std::string> watched;

    std::string Path(const std::string& name) const { return dir + "/" + name; }
    std::string SpeedDialFile() const { return Path("ruxsdial.dat"); }
    std::string SettingsFile() const { return Path("ruxst04a.ini"); }

 private:
    char output_[1024] = {};
    std::size_t outputSize_ = 0;
#ifndef _WIN32
    // WINDIR and the configuration directory point into dir.
    ruxel::test::EnvScope env_;
#else
    // The Windows directory a test set before, to put back.
    std::string oldWindir_;
    bool hadWindir_ = false;
    // Windows: the machine-wide provider setting as the case found it
    // (empty: none), put back at its end for the other provider tests.
    std::string oldProviderSetting_;
#endif
};

// What a call leaves when it fails.
struct Snapshot {
    BookState book;
    std::string output;
    std::vector<std::string> files;
    bool operator==(const Snapshot&) const = default;
};
Snapshot Take(const Case& c);

class Operation {
 public:
    Operation(std::string name, std::function<void(Case&)> setup,
              std::function<int32_t(Case&)> call, std::vector<int32_t> failureCodes)
        : name(std::move(name)),
          setup(std::move(setup)),
          call(std::move(call)),
          failureCodes(std::move(failureCodes)) {}

    Operation& CheckFailure(std::function<void(Case&, int32_t, const Snapshot&)> check) {
        checkFailure = std::move(check);
        return *this;
    }
    Operation& RetryAlways() {
        retryAlways = true;
        return *this;
    }
    Operation& EmptiesOnFailure() {
        emptiesOnFailure = true;
        return *this;
    }
    Operation& PartialResults() {
        partialResults = true;
        return *this;
    }
    Operation& AfterScene(std::function<void()> after) {
        afterScene = std::move(after);
        return *this;
    }

    std::string name;
    // Builds the scene the call runs in (the hook is off).
    std::function<void(Case&)> setup;
    std::function<int32_t(Case&)> call;
    // The statuses the call may return when an allocation fails.
    std::vector<int32_t> failureCodes;
    // Checks what a failed call left, beyond the rules common to all.
    std::function<void(Case&, int32_t status, const Snapshot& before)> checkFailure;
    // Calling again after any failure must give the complete result (for
    // calls that are meant to be repeated, like a check or a load). Without
    // it, only a failure that changed nothing is retried.
    bool retryAlways = false;
    // The call passes over entries it cannot read, so it may complete, or
    // fail, with a part of the result: fewer addresses and groups, each one
    // of the complete result's (the external address-book import).
    bool partialResults = false;
    // Any failure leaves the book empty: no addresses, groups, select-dial
    // entries or members (a load).
    bool emptiesOnFailure = false;
    // Runs after every scene has ended (the provider's account).
    std::function<void()> afterScene;
};

struct WalkResult {
    uint64_t points = 0;    // allocations failed one at a time
    uint64_t failures = 0;  // of those, calls that returned a failure
    uint64_t absorbed = 0;  // calls that completed in spite of the refusal
};

// Walks every allocation of op and checks each outcome with gtest. Adds to
// the program's total of points walked (reported at the end).
WalkResult Walk(const Operation& op);

// A book with every kind of content: addresses with and without usable
// destinations, two groups, a select-dial list with its member list, two
// speed-dial slots saved to their file, the lists of a check, a vCard file
// (Case::card); then one more address that the member list has not seen
// yet, so that the next rebuild has to grow its arrays. Watches the
// speed-dial file and the vCard file.
void FillScene(Case& c);

// Adds a walk made by a test of its own to the program's totals.
void RecordWalk(const std::string& name, const WalkResult& result);

// The book can still be read, changed, checked, saved and reloaded.
void ExpectUsable(Case& c);

// Runs call with the n-th allocation failing; reached tells whether the
// call got that far.
int32_t CallFailingAt(uint64_t n, const std::function<int32_t()>& call, bool& reached);

}  // namespace ruxel::oom
