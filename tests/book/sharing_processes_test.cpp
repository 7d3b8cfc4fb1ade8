// Sharing between processes while one of them saves: a load in another
// process is refused (-11101, EWOULDBLOCK) while the save holds the file, or
// reads the old or the new version whole; it is never served a half-written
// file. The same holds for the speed-dial file (-11103 when refused). A
// saver that meets a reader's lock is refused in turn and nothing is lost.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "book/reliability_scene.h"
#include "settings/settings_env.h"
#include "support/book_fixture.h"

namespace ruxel::test {
namespace {

constexpr uint32_t kAddresses = 800;
constexpr int kSaves = 40;

TEST(SharingBetweenProcesses, ALoadDuringASaveIsRefusedOrWholeNeverTorn) {
    TempWindir windir;
    const std::string bookFile = windir.Path("book.txt");
    BookHandle a, b;
    FillVersion(a, 'A', kAddresses);
    FillVersion(b, 'B', kAddresses);
    BookView versions[2];
    for (int v = 0; v < 2; ++v) {
        ASSERT_EQ(ruxelSaveAddrBookEx(v == 0 ? a : b, bookFile.c_str(), 7), RUXEL_OK);
        ASSERT_EQ(ruxelSaveSpeedDial(v == 0 ? a : b), RUXEL_OK);
        BookHandle check;
        ASSERT_EQ(ruxelLoadAddrBook(check, bookFile.c_str()), RUXEL_OK);
        ASSERT_EQ(ruxelLoadSpeedDial(check), RUXEL_OK);
        versions[v] = View(check);
    }

    int done[2];
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(done[0]);
        int refused = 0;
        for (int i = 0; i < kSaves; ++i) {
            AddrBook* book = i % 2 == 0 ? a.get() : b.get();
            const int32_t saved = ruxelSaveAddrBookEx(book, bookFile.c_str(), 7);
            const int32_t dialed = ruxelSaveSpeedDial(book);
            // Refused by the reader's lock: nothing written, try the next.
            if (saved == RUXEL_E_FILE_OPEN || dialed == RUXEL_E_SPEED_DIAL_OPEN)
                ++refused;
            else if (saved != RUXEL_OK || dialed != RUXEL_OK)
                _exit(2);
        }
        (void)!write(done[1], &refused, sizeof refused);
        _exit(0);
    }
    close(done[1]);

    int served = 0, refusedLoads = 0, refusedDials = 0;
    for (;;) {
        int wstatus = 0;
        const bool finished = waitpid(child, &wstatus, WNOHANG) == child;
        if (finished) {
            ASSERT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0)
                << "a save failed for another reason than the reader's lock";
            break;
        }
        BookHandle reader;
        const int32_t status = ruxelLoadAddrBook(reader, bookFile.c_str());
        if (status == RUXEL_E_FILE_OPEN) {
            EXPECT_EQ(ruxelGetLastError(), EWOULDBLOCK);
            ++refusedLoads;
            EXPECT_EQ(AddrCount(reader), 0);
        } else {
            ASSERT_EQ(status, RUXEL_OK);
            ++served;
            const BookView v = View(reader);
            EXPECT_TRUE((v.addresses == versions[0].addresses && v.groups == versions[0].groups) ||
                        (v.addresses == versions[1].addresses && v.groups == versions[1].groups))
                << "a load was served a book that is neither version";
        }
        const int32_t dial = ruxelLoadSpeedDial(reader);
        if (dial == RUXEL_E_SPEED_DIAL_OPEN) {
            ++refusedDials;
        } else {
            ASSERT_EQ(dial, RUXEL_OK);
            const BookView v = View(reader);
            EXPECT_TRUE(v.speedDial == versions[0].speedDial ||
                        v.speedDial == versions[1].speedDial);
        }
    }
    int refusedSaves = -1;
    ASSERT_EQ(read(done[0], &refusedSaves, sizeof refusedSaves),
              static_cast<ssize_t>(sizeof refusedSaves));
    close(done[0]);
    EXPECT_GT(refusedLoads, 0) << "no load ever met a save";
    EXPECT_GT(served, 0);
    std::printf(
        "sharing: %d loads during %d saves of another process: %d served whole, %d "
        "refused; %d speed-dial loads refused; %d saves refused by a reader\n",
        served + refusedLoads, kSaves, served, refusedLoads, refusedDials, refusedSaves);

    // Afterwards the files are whole and free.
    BookHandle last;
    EXPECT_EQ(ruxelLoadAddrBookEx(last, bookFile.c_str(), 1), RUXEL_OK);
    EXPECT_EQ(AddrCount(last), static_cast<int32_t>(kAddresses));
    EXPECT_TRUE(LeftoverTemporaries(windir.Dir()).empty());
}

}  // namespace
}  // namespace ruxel::test
