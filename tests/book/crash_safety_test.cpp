// Crash-safe saves: a child process saves a large book (with the settings
// file) and the speed-dial file in a loop, alternating between two versions,
// and is killed with SIGKILL at random moments. After every kill each file
// is exactly the old or the new version, whole, and the book, the
// select-dial list and the speed-dial table load as one of the two.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "book/reliability_scene.h"
#include "settings/settings_env.h"
#include "support/book_fixture.h"

namespace ruxel::test {
namespace {

constexpr uint32_t kAddresses = 1500;
constexpr int kRounds = 30;

// One save of everything the child writes.
bool SaveAll(AddrBook* book, const std::string& bookFile) {
    return ruxelSaveAddrBookEx(book, bookFile.c_str(), 7) == RUXEL_OK &&
           ruxelSaveSpeedDial(book) == RUXEL_OK;
}

struct Versions {
    BookView a, b;
};

TEST(CrashSafety, EveryFileIsTheOldOrTheNewVersionAfterAKill) {
    TempWindir windir;
    const std::string bookFile = windir.Path("book.txt");
    const std::vector<std::string> files = {bookFile, windir.SettingsPath(),
                                            windir.Path("ruxsdial.dat")};
    BookHandle a, b;
    FillVersion(a, 'A', kAddresses);
    FillVersion(b, 'B', kAddresses);

    // The bytes each file may hold: what it holds after each save of a few
    // alternating rounds (the settings file settles into one layout per
    // version after the first save).
    std::vector<std::set<std::string>> valid(files.size());
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < 4; ++round) {
        ASSERT_TRUE(SaveAll(round % 2 == 0 ? a : b, bookFile));
        if (round == 0) continue;
        for (std::size_t f = 0; f < files.size(); ++f) valid[f].insert(FileBytes(files[f]));
    }
    const auto cycle = (std::chrono::steady_clock::now() - start) / 4;
    for (std::size_t f = 0; f < files.size(); ++f) ASSERT_EQ(valid[f].size(), 2u) << files[f];

    // What each version loads as: the book file's part, the select-dial
    // list and the speed-dial table separately, since a kill between two
    // files may leave them of different versions.
    Versions loaded;
    for (AddrBook* source : {a.get(), b.get()}) {
        ASSERT_TRUE(SaveAll(source, bookFile));
        BookHandle check;
        ASSERT_EQ(ruxelLoadAddrBookEx(check, bookFile.c_str(), 0), RUXEL_OK);
        ASSERT_EQ(ruxelLoadSpeedDial(check), RUXEL_OK);
        (source == a.get() ? loaded.a : loaded.b) = View(check);
    }

    std::mt19937 random(20240611u);
    const auto longest =
        std::max<std::chrono::steady_clock::duration>(3 * cycle, std::chrono::milliseconds(5));
    std::uniform_int_distribution<long long> delay(0, longest.count());
    int midSave = 0;
    int savesDone = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int progress[2];
        ASSERT_EQ(pipe(progress), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(progress[0]);
            for (int i = 0;; ++i) {
                (void)!write(progress[1], "[", 1);
                if (!SaveAll(i % 2 == 0 ? b : a, bookFile)) _exit(2);
                (void)!write(progress[1], "]", 1);
            }
        }
        close(progress[1]);
        std::this_thread::sleep_for(std::chrono::steady_clock::duration(delay(random)));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int wstatus = 0;
        ASSERT_EQ(waitpid(child, &wstatus, 0), child);
        ASSERT_TRUE(WIFSIGNALED(wstatus)) << "the child stopped on its own: a save failed";
        char marks[4096];
        char last = ']';
        for (ssize_t n; (n = read(progress[0], marks, sizeof marks)) > 0;) {
            for (ssize_t i = 0; i < n; ++i) savesDone += marks[i] == ']';
            last = marks[n - 1];
        }
        close(progress[0]);
        if (last == '[') ++midSave;

        for (std::size_t f = 0; f < files.size(); ++f) {
            EXPECT_EQ(valid[f].count(FileBytes(files[f])), 1u)
                << files[f] << " is neither version after the kill";
        }
        // The killed process held nothing: the file opens for writing.
        BookHandle check;
        ASSERT_EQ(ruxelLoadAddrBookEx(check, bookFile.c_str(), 1), RUXEL_OK);
        ASSERT_EQ(ruxelLoadSpeedDial(check), RUXEL_OK);
        const BookView now = View(check);
        EXPECT_TRUE((now.addresses == loaded.a.addresses && now.groups == loaded.a.groups) ||
                    (now.addresses == loaded.b.addresses && now.groups == loaded.b.groups));
        EXPECT_TRUE(now.selectDial == loaded.a.selectDial || now.selectDial == loaded.b.selectDial);
        EXPECT_TRUE(now.speedDial == loaded.a.speedDial || now.speedDial == loaded.b.speedDial);
    }
    // The kills must have fallen inside saves, or the test shows nothing.
    EXPECT_GT(midSave, kRounds / 3);
    std::printf(
        "crash safety: %d rounds, %d killed inside a save, %d saves completed, %zu "
        "replacement files left by killed saves, nothing lost\n",
        kRounds, midSave, savesDone, LeftoverTemporaries(windir.Dir()).size());
}

}  // namespace
}  // namespace ruxel::test
