// Threads that each use a book of their own while another thread changes the
// library-wide settings path: every load and save succeeds and reaches only
// the files that were named (the old or the new settings path, never a mix
// of the two). The same program runs under ThreadSanitizer in the test
// script, where any unguarded shared state shows as a data race.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ruxelab.h"
#include "support/book_fixture.h"
#include "support/test_platform.h"

namespace {

using ruxel::test::BookHandle;
using ruxel::test::MakeAddress;

// Each worker stops after this many rounds or this long, whichever comes
// first; the setter runs until both workers are done.
constexpr int kRounds = 300;
constexpr auto kTimeLimit = std::chrono::seconds(4);

class TempDir {
 public:
    TempDir() : path_(ruxel::test::MakeTempDir("ruxelab-threads")) {}
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string Path(const std::string& name) const {
        return ruxel::platform::JoinPath(path_, name);
    }

 private:
    std::string path_;
};

// The Windows directory is the test's directory, so that the default
// settings path and the speed-dial file of the books stay inside it.
class WindirIn {
 public:
    explicit WindirIn(const std::string& dir) {
        if (const char* old = ruxel::test::CurrentWindowsDirectoryOverride()) old_ = old;
        ruxel::test::SetWindowsDirectory(dir.c_str());
    }
    ~WindirIn() { ruxel::test::SetWindowsDirectory(old_ ? old_->c_str() : nullptr); }
    WindirIn(const WindirIn&) = delete;
    WindirIn& operator=(const WindirIn&) = delete;

 private:
    std::optional<std::string> old_;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// What one worker saw: the first failing status of a call, and how many
// rounds it ran.
struct WorkerResult {
    int32_t firstFailure = RUXEL_OK;
    const char* failedCall = "";
    int rounds = 0;
};

// Loads and saves its own book over and over, choosing its own destinations
// each time: worker 0 selects address 0, worker 1 addresses 0 and 1.
WorkerResult Work(int worker, const std::string& bookPath) {
    WorkerResult result;
    auto check = [&result](int32_t status, const char* call) {
        if (status != RUXEL_OK && result.firstFailure == RUXEL_OK) {
            result.firstFailure = status;
            result.failedCall = call;
        }
        return status == RUXEL_OK;
    };
    BookHandle book;
    const auto start = std::chrono::steady_clock::now();
    for (; result.rounds < kRounds; ++result.rounds) {
        if (std::chrono::steady_clock::now() - start > kTimeLimit) break;
        if (!check(ruxelLoadAddrBookEx(book, bookPath.c_str(), 0), "load")) break;
        if (ruxel::test::AddrCount(book) == 0) {
            for (const char* name : {"Ann", "Bob"}) {
                const AddrData a = MakeAddress(name + std::to_string(worker), "555 0100");
                check(ruxelAddAddrData(book, &a), "add address");
            }
        }
        // The loaded list is whichever worker saved last; replace it.
        while (ruxel::test::SelectDialCount(book) > 0) {
            if (!check(ruxelDeleteSelectDialData(book, 0), "delete entry")) break;
        }
        for (uint32_t i = 0; i <= static_cast<uint32_t>(worker); ++i) {
            const SelectDialData entry{i, RUXEL_KIND_ADDRESS};
            check(ruxelAddSelectDialData(book, &entry), "add entry");
        }
        const uint32_t flags = RUXEL_SAVE_BOOK | RUXEL_SAVE_DIAL_LIST | RUXEL_SAVE_MEMBERS;
        if (!check(ruxelSaveAddrBookEx(book, bookPath.c_str(), flags), "save")) break;
    }
    return result;
}

TEST(Threads, SettingThePathWhileOtherThreadsSaveReachesOnlyNamedFiles) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    WindirIn windir(dir.path());
    // Two paths of different lengths in one directory: a path read while
    // the other is being copied in would name a third file next to them.
    const std::string first = dir.Path("settings-a.ini");
    const std::string second = dir.Path("other-settings-b.ini");
    const std::vector<std::string> books = {dir.Path("book-0.txt"), dir.Path("book-1.txt")};
    ruxelSetSettingFile(first.c_str());

    std::atomic<int> running{2};
    std::atomic<uint64_t> pathChanges{0};
    std::thread setter([&] {
        for (uint64_t n = 0; running.load() > 0; ++n) {
            ruxelSetSettingFile(n % 2 == 0 ? second.c_str() : first.c_str());
            pathChanges.fetch_add(1);
            if (n % 64 == 63) std::this_thread::yield();
        }
    });
    std::vector<WorkerResult> results(books.size());
    std::vector<std::thread> workers;
    for (std::size_t w = 0; w < books.size(); ++w) {
        workers.emplace_back([&, w] {
            results[w] = Work(static_cast<int>(w), books[w]);
            running.fetch_sub(1);
        });
    }
    for (std::thread& t : workers) t.join();
    setter.join();
    ruxelSetSettingFile("");

    for (std::size_t w = 0; w < results.size(); ++w) {
        SCOPED_TRACE("worker " + std::to_string(w));
        EXPECT_EQ(results[w].firstFailure, RUXEL_OK) << results[w].failedCall;
        EXPECT_GT(results[w].rounds, 0);
    }
    EXPECT_GT(pathChanges.load(), 0u);

    // Nothing but the named files, and no temporary file left behind.
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        found.insert(entry.path().string());
    }
    const std::set<std::string> named = {books[0], books[1], first, second};
    for (const std::string& path : found) EXPECT_TRUE(named.count(path) == 1) << path;
    EXPECT_EQ(found.count(books[0]), 1u);
    EXPECT_EQ(found.count(books[1]), 1u);
    EXPECT_TRUE(found.count(first) == 1 || found.count(second) == 1);

    // Each settings file holds the list of one worker's last save to it.
    for (const std::string& path : {first, second}) {
        if (found.count(path) == 0) continue;
        const std::string text = ReadFile(path);
        const bool one = text.find("LIST=0\r\n") != std::string::npos;
        const bool two = text.find("LIST=0;1\r\n") != std::string::npos;
        EXPECT_TRUE(one != two) << path << ":\n" << text;
    }
}

}  // namespace
