// The book file and the settings file go together. A load takes the count
// and the entries of the saved select-dial list from one read of the
// settings file, so a save running meanwhile never gives it a mixed list. A
// save that writes both files puts the settings file in place only after the
// book file, so a failure leaves the pair as it was and a reload selects
// what was selected before.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#else
#include "support/child_process_win32.h"
#endif

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "settings/settings_env.h"
#include "support/book_fixture.h"
#include "support/test_platform.h"

namespace ruxel::test {
namespace {

using platform::FileOp;
#ifdef _WIN32
using test::Child;
using test::WaitFor;
#endif

std::vector<std::string> Selected(AddrBook* book) {
    std::vector<std::string> names;
    for (const SelectDialData& entry : SelectDial(book)) {
        AddrData a{};
        if (entry.Kind == RUXEL_KIND_ADDRESS && ruxelGetAddrData(book, entry.Index, &a) == 0) {
            names.emplace_back(a.Name);
        } else {
            names.emplace_back("?");
        }
    }
    return names;
}

// Alice and Bob in the book file, Bob selected in the settings file; then,
// in memory only, Alice is deleted (Bob moves to position 0).
struct BobAndAlice {
    TempWindir windir;
    std::string bookPath = windir.Path("book.txt");
    BookHandle book;
    std::string bookBefore, settingsBefore;

    BobAndAlice() {
        const AddrData alice = MakeAddress("Alice", "0301 1");
        const AddrData bob = MakeAddress("Bob", "0301 2");
        EXPECT_EQ(ruxelAddAddrData(book, &alice), RUXEL_OK);
        EXPECT_EQ(ruxelAddAddrData(book, &bob), RUXEL_OK);
        const SelectDialData pickBob{1, RUXEL_KIND_ADDRESS};
        EXPECT_EQ(ruxelAddSelectDialData(book, &pickBob), RUXEL_OK);
        EXPECT_EQ(ruxelSaveAddrBookEx(book, bookPath.c_str(), 7), RUXEL_OK);
        bookBefore = ReadBytes(bookPath);
        settingsBefore = ReadBytes(windir.SettingsPath());
        EXPECT_EQ(ruxelDeleteAddrData(book, 0), RUXEL_OK);
        EXPECT_EQ(Selected(book), std::vector<std::string>{"Bob"});
    }

    std::vector<std::string> Reloaded() const {
        BookHandle again;
        EXPECT_EQ(ruxelLoadAddrBook(again, bookPath.c_str()), RUXEL_OK);
        return Selected(again);
    }
};

TEST(SavingBothFiles, AFailedBookWriteLeavesTheSettingsFileAsItWas) {
    // Each fault hits the book file: its first write, its sync, its rename
    // (the settings file is written and synced first but renamed last, and
    // the book file is renamed first).
    struct Case {
        const char* name;
        FileOp op;
        uint64_t nth;
        int32_t error;
    } cases[] = {
        {"book write", FileOp::Write, 2, kDiskFullError},
        {"book sync", FileOp::Sync, 2, kDiskFullError},
        {"book rename", FileOp::Rename, 1, kDiskFullError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BobAndAlice scene;
        platform::FailNthFileOp(c.op, c.nth, c.error);
        EXPECT_EQ(ruxelSaveAddrBookEx(scene.book, scene.bookPath.c_str(), 7), RUXEL_E_FILE_WRITE);
        const bool hit = platform::TestHooks().failFileOpAt[static_cast<std::size_t>(c.op)] == 0;
        platform::ClearFileOpFailures();
        EXPECT_TRUE(hit);
        EXPECT_EQ(ruxelGetLastError(), c.error);
        EXPECT_EQ(ReadBytes(scene.bookPath), scene.bookBefore);
        EXPECT_EQ(ReadBytes(scene.windir.SettingsPath()), scene.settingsBefore);
        EXPECT_EQ(scene.Reloaded(), std::vector<std::string>{"Bob"});
        // Nothing was lost: the same save succeeds afterwards.
        EXPECT_EQ(ruxelSaveAddrBookEx(scene.book, scene.bookPath.c_str(), 7), RUXEL_OK);
        EXPECT_EQ(scene.Reloaded(), std::vector<std::string>{"Bob"});
    }
}

TEST(SavingBothFiles, EveryFailingFileOperationLeavesAPairThatSelectsBob) {
    // Walks every file operation of the save. Only the very last step, the
    // rename of the settings file, comes after the book file is in place;
    // any earlier failure leaves both files byte for byte as they were.
    const FileOp kinds[] = {FileOp::Open, FileOp::Read,   FileOp::Write, FileOp::Flush,
                            FileOp::Sync, FileOp::Rename, FileOp::Close};
    int failures = 0;
    for (const FileOp op : kinds) {
        for (uint64_t n = 1; n < 100; ++n) {
            SCOPED_TRACE("kind " + std::to_string(static_cast<int>(op)) + " operation " +
                         std::to_string(n));
            BobAndAlice scene;
            platform::FailNthFileOp(op, n, platform::kIoError);
            const int32_t status = ruxelSaveAddrBookEx(scene.book, scene.bookPath.c_str(), 7);
            const bool hit = platform::TestHooks().failFileOpAt[static_cast<std::size_t>(op)] == 0;
            const uint64_t renames = platform::FileOpCount(FileOp::Rename);
            platform::ClearFileOpFailures();
            if (!hit) {
                EXPECT_EQ(status, RUXEL_OK);
                break;
            }
            const std::string book = ReadBytes(scene.bookPath);
            const std::string settings = ReadBytes(scene.windir.SettingsPath());
            if (status == RUXEL_OK) {
                // Absorbed (a directory sync after a rename, a close of a
                // file only read): the save is complete.
                EXPECT_NE(settings, scene.settingsBefore);
                continue;
            }
            ++failures;
            EXPECT_EQ(settings, scene.settingsBefore);
            const bool lastRename = op == FileOp::Rename && n == 2;
            if (lastRename) {
                // The book file is in place; the old list names a position
                // the new book no longer has, so nobody is selected.
                EXPECT_NE(book, scene.bookBefore);
                EXPECT_TRUE(scene.Reloaded().empty());
            } else {
                EXPECT_EQ(book, scene.bookBefore) << "renames before the failure: " << renames;
                EXPECT_EQ(scene.Reloaded(), std::vector<std::string>{"Bob"});
            }
        }
    }
    EXPECT_GT(failures, 5);
}

TEST(SavingBothFiles, ASettingsFileThatCannotBeWrittenKeepsTheBookFileToo) {
    BobAndAlice scene;
    // A directory where the settings file should be: it cannot be replaced.
    const std::string blocked = scene.windir.Path("blocked.ini");
    ASSERT_TRUE(std::filesystem::create_directory(blocked));
    ruxelSetSettingFile(blocked.c_str());
    EXPECT_EQ(ruxelSaveAddrBookEx(scene.book, scene.bookPath.c_str(), 3), RUXEL_E_FILE_WRITE);
    EXPECT_EQ(ReadBytes(scene.bookPath), scene.bookBefore);
    // The book file alone can still be saved.
    EXPECT_EQ(ruxelSaveAddrBookEx(scene.book, scene.bookPath.c_str(), 1), RUXEL_OK);
    EXPECT_NE(ReadBytes(scene.bookPath), scene.bookBefore);
}

TEST(LoadingTheSavedList, ReadsTheSettingsFileOnce) {
    // Opens made by a load whose settings file holds a list, against one
    // whose settings file holds none: reading the list must not open the
    // file again.
    TempWindir windir;
    const std::string bookPath = windir.Path("book.txt");
    BookHandle book;
    for (const char* name : {"A", "B", "C"}) {
        const AddrData a = MakeAddress(name, "0301");
        ASSERT_EQ(ruxelAddAddrData(book, &a), RUXEL_OK);
    }
    ASSERT_EQ(ruxelSaveAddrBookEx(book, bookPath.c_str(), 1), RUXEL_OK);
    const auto opensOfALoad = [&](const std::string& settings) {
        WriteBytes(windir.SettingsPath(), settings);
        platform::ClearFileOpFailures();
        BookHandle loaded;
        EXPECT_EQ(ruxelLoadAddrBook(loaded, bookPath.c_str()), RUXEL_OK);
        const uint64_t opens = platform::FileOpCount(FileOp::Open);
        return std::make_pair(opens, SelectDial(loaded).size());
    };
    const auto [withoutList, none] = opensOfALoad("[DIALLIST]\r\nNum=0\r\n");
    const auto [withList, three] = opensOfALoad("[DIALLIST]\r\nLIST=0;1;2\r\n");
    EXPECT_EQ(none, 0u);
    EXPECT_EQ(three, 3u);
    EXPECT_EQ(withList, withoutList);
}

// Lists of different lengths, so that a count from one and entries from the
// other cannot pass for either.
const std::vector<SelectDialData> kLong = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}};
const std::vector<SelectDialData> kShort = {{7, 1}};

#ifndef _WIN32
TEST(LoadingTheSavedList, ALoadDuringSavesNeverMixesTwoLists) {
    TempWindir windir;
    const std::string bookPath = windir.Path("book.txt");
    BookHandle book;
    for (int i = 0; i < 10; ++i) {
        const AddrData a = MakeAddress("Name " + std::to_string(i), "0301");
        ASSERT_EQ(ruxelAddAddrData(book, &a), RUXEL_OK);
    }
    ASSERT_EQ(ruxelSaveAddrBookEx(book, bookPath.c_str(), 1), RUXEL_OK);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Saves the two lists in turn until stopped (or for a bounded time).
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int i = 0; std::chrono::steady_clock::now() < giveUp; ++i) {
            const std::vector<SelectDialData>& list = i % 2 == 0 ? kLong : kShort;
            while (SelectDialCount(book) > 0) {
                ruxelDeleteSelectDialData(book, 0);
            }
            for (const SelectDialData& e : list) ruxelAddSelectDialData(book, &e);
            if (ruxelSaveAddrBookEx(book, bookPath.c_str(), 2) != RUXEL_OK) _exit(2);
        }
        _exit(0);
    }

    // Loads for a bounded time and count.
    const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int loads = 0, mixed = 0, longLists = 0, shortLists = 0;
    while (loads < 20000 && std::chrono::steady_clock::now() < stop) {
        BookHandle reader;
        ASSERT_EQ(ruxelLoadAddrBook(reader, bookPath.c_str()), RUXEL_OK);
        ++loads;
        const std::vector<SelectDialData> got = SelectDial(reader);
        if (got == kLong) {
            ++longLists;
        } else if (got == kShort) {
            ++shortLists;
        } else if (!got.empty()) {
            ++mixed;
        }
    }
    kill(child, SIGTERM);
    int wstatus = 0;
    ASSERT_EQ(waitpid(child, &wstatus, 0), child);
    EXPECT_TRUE(WIFSIGNALED(wstatus) || (WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0));
    RecordProperty("loads", loads);
    EXPECT_EQ(mixed, 0) << "of " << loads << " loads";
    // Both lists were seen, so the saves did run meanwhile.
    EXPECT_GT(longLists, 0);
    EXPECT_GT(shortLists, 0);
}
#else
// The same race with a second process started by CreateProcessA, which
// saves the two lists in turn to the settings file.
TEST(LoadingTheSavedList, ALoadDuringSavesNeverMixesTwoLists) {
    TempWindir windir;
    const std::string bookPath = windir.Path("book.txt");
    {
        BookHandle book;
        for (int i = 0; i < 10; ++i) {
            const AddrData a = MakeAddress("Name " + std::to_string(i), "0301");
            ASSERT_EQ(ruxelAddAddrData(book, &a), RUXEL_OK);
        }
        ASSERT_EQ(ruxelSaveAddrBookEx(book, bookPath.c_str(), 1), RUXEL_OK);
    }
    const std::string ready = windir.Path("ready");
    Child child("list-saves \"" + bookPath + "\" \"" + windir.SettingsPath() + "\" \"" + ready +
                "\"");
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(WaitFor(ready));

    // Loads for a bounded time and count.
    const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int loads = 0, mixed = 0, longLists = 0, shortLists = 0;
    while (loads < 20000 && std::chrono::steady_clock::now() < stop) {
        BookHandle reader;
        ASSERT_EQ(ruxelLoadAddrBook(reader, bookPath.c_str()), RUXEL_OK);
        ++loads;
        const std::vector<SelectDialData> got = SelectDial(reader);
        if (got == kLong) {
            ++longLists;
        } else if (got == kShort) {
            ++shortLists;
        } else if (!got.empty()) {
            ++mixed;
        }
    }
    // Still saving without a failure: ended here, as the POSIX child is.
    EXPECT_EQ(child.Wait(0), STILL_ACTIVE);
    child.Kill();
    RecordProperty("loads", loads);
    EXPECT_EQ(mixed, 0) << "of " << loads << " loads";
    EXPECT_GT(longLists, 0);
    EXPECT_GT(shortLists, 0);
}
#endif

}  // namespace
}  // namespace ruxel::test
