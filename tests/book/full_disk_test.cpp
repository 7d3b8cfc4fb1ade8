// Failing disks: every saving export runs in a child process whose file size
// limit (RLIMIT_FSIZE, with SIGXFSZ ignored) stops the new file half-way.
// Each reports -11104 with the errno (EFBIG) as its last-error value, and
// the files of the previous save stay whole, with no replacement left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "book/reliability_scene.h"
#include "settings/settings_env.h"
#include "support/book_fixture.h"

namespace ruxel::test {
namespace {

struct Result {
    int32_t status = 1;
    int32_t lastError = -1;
};

// Runs call in a child process limited to files of `limit` bytes and
// returns its status and last error.
Result RunLimited(rlim_t limit, const std::function<int32_t()>& call) {
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        signal(SIGXFSZ, SIG_IGN);
        rlimit r{};
        getrlimit(RLIMIT_FSIZE, &r);
        r.rlim_cur = limit;
        Result result;
        if (setrlimit(RLIMIT_FSIZE, &r) == 0) {
            (void)ruxelGetLastError();
            result.status = call();
            result.lastError = ruxelGetLastError();
        }
        (void)!write(out[1], &result, sizeof result);
        _exit(0);
    }
    close(out[1]);
    Result result;
    EXPECT_EQ(read(out[0], &result, sizeof result), static_cast<ssize_t>(sizeof result));
    close(out[0]);
    int wstatus = 0;
    EXPECT_EQ(waitpid(child, &wstatus, 0), child);
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
    return result;
}

// A book of version A saved everywhere, then changed to version B: each
// save below would write a new version of its file.
struct Saved : SavedScene {
    Saved() : SavedScene(60, 1, 2) {}
};

struct SavingExport {
    const char* name;
    std::function<int32_t(Saved&)> save;
    // The files it writes (indexes into Saved::Files).
    std::vector<std::size_t> writes;
};

TEST(FullDisk, EverySavingExportReportsItAndKeepsThePreviousFiles) {
    const SavingExport exports[] = {
        {"save with every flag",
         [](Saved& s) { return ruxelSaveAddrBookEx(s.book, s.bookFile.c_str(), 7); },
         {0, 1}},
        {"save the book file",
         [](Saved& s) { return ruxelSaveAddrBookEx(s.book, s.bookFile.c_str(), 1); },
         {0}},
        {"save the select-dial list",
         [](Saved& s) { return ruxelSaveAddrBookEx(s.book, s.bookFile.c_str(), 2); },
         {1}},
        {"save the destinations",
         [](Saved& s) { return ruxelSaveAddrBookEx(s.book, s.bookFile.c_str(), 4); },
         {1}},
        {"ruxelSaveAddrBook",
         [](Saved& s) { return ruxelSaveAddrBook(s.book, s.bookFile.c_str()); },
         {0, 1}},
        {"ruxelSaveVCard",
         [](Saved& s) { return ruxelSaveVCard(s.cardFile.c_str(), &s.card); },
         {3}},
        {"ruxelSaveSpeedDial", [](Saved& s) { return ruxelSaveSpeedDial(s.book); }, {2}},
    };
    for (const SavingExport& e : exports) {
        SCOPED_TRACE(e.name);
        // The sizes of the new files, from a save with no limit.
        std::vector<std::string> complete;
        {
            Saved s;
            ASSERT_EQ(e.save(s), RUXEL_OK);
            complete = s.Files();
        }
        std::size_t smallest = SIZE_MAX;
        for (std::size_t f : e.writes) smallest = std::min(smallest, complete[f].size());
        ASSERT_GT(smallest, 64u);

        Saved s;
        const std::vector<std::string> before = s.Files();
        for (std::size_t f : e.writes) ASSERT_NE(before[f], complete[f]) << "file " << f;
        const Result r = RunLimited(smallest / 2, [&] { return e.save(s); });
        EXPECT_EQ(r.status, RUXEL_E_FILE_WRITE);
        EXPECT_EQ(r.lastError, EFBIG);
        EXPECT_TRUE(s.Files() == before) << "a previous file changed";
        EXPECT_TRUE(LeftoverTemporaries(s.windir.Dir()).empty());
        // With room again the same save goes through.
        EXPECT_EQ(e.save(s), RUXEL_OK);
        EXPECT_TRUE(s.Files() == complete);
    }
}

// Keeping the select-dial list of an external book on a full disk reports
// the failure, and the file stays whole.
TEST(FullDisk, KeepingTheListOfAnExternalBookLeavesTheFileWhole) {
    Saved s;
    s.book.get()->Origin = 1;  // as the external address-book import leaves it
    const std::vector<std::string> before = s.Files();
    const Result r = RunLimited(16, [&] { return ruxelSaveWAB(0, s.book); });
    EXPECT_EQ(r.status, RUXEL_E_FILE_WRITE);
    EXPECT_EQ(r.lastError, EFBIG);
    EXPECT_TRUE(s.Files() == before);
    EXPECT_TRUE(LeftoverTemporaries(s.windir.Dir()).empty());
}

}  // namespace
}  // namespace ruxel::test
