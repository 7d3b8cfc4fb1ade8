// Sharing between processes and saves killed half-way, with a second
// process started by CreateProcessA (the Windows counterparts of the fork
// tests).
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <fstream>
#include <random>
#include <string>

#include "platform/file.h"
#include "platform/file_test_util.h"
#include "platform/win32/generation_content.h"
#include "ruxelab.h"
#include "support/child_process_win32.h"

namespace {

using ruxel::platform::File;
using ruxel::platform::FileMode;
using ruxel::test::Child;
using ruxel::test::TempDir;
using ruxel::test::WaitFor;

TEST(Win32Processes, ASecondProcessIsHeldToTheModesSharingRules) {
    const struct {
        FileMode held;
        FileMode ours;
        bool admitted;
    } cases[] = {
        {FileMode::ReadShared, FileMode::ReadShared, true},
        {FileMode::ReadShared, FileMode::CreateForWrite, false},
        {FileMode::ReadShared, FileMode::ReadWriteExclusive, false},
        {FileMode::ReadExclusive, FileMode::ReadShared, false},
        {FileMode::CreateForWrite, FileMode::ReadShared, false},
        {FileMode::CreateForWrite, FileMode::CreateForWrite, false},
    };
    // The child always opens first and this process second, so each row tests the second open
    // against a hold already in place.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.held) << " then " << static_cast<int>(c.ours));
        TempDir dir;
        const std::string path = dir / "book.txt";
        ruxel::test::WriteBytes(path, "old\r\n");
        // The mode travels as its number, which the child turns back with atoi, and the paths are
        // quoted because a temporary directory may contain spaces.
        Child child("hold " + std::to_string(static_cast<int>(c.held)) + " \"" + path + "\" \"" +
                    (dir / "ready") + "\" \"" + (dir / "release") + "\"");
        ASSERT_TRUE(child.Started()) << GetLastError();
        ASSERT_TRUE(WaitFor(dir / "ready"));
        // The ready file carries the result of the child's own open. Anything but "0" means there
        // is no hold, and the expectation below would prove nothing.
        ASSERT_EQ(ruxel::test::ReadBytes(dir / "ready"), "0");
        File ours;
        EXPECT_EQ(ours.Open(path.c_str(), c.ours), c.admitted ? 0 : ERROR_SHARING_VIOLATION);
        ours.Abort();
        // The child polls only for this file's existence, so empty content is enough. Without it
        // the child would keep the file for about a minute.
        ruxel::test::WriteBytes(dir / "release", "");
        EXPECT_EQ(child.Wait(), 0u);
    }
}

TEST(Win32Processes, ALoadWhileAnotherProcessSavesIsRefusedWithTheSharingViolation) {
    TempDir dir;
    const std::string path = dir / "book.txt";
    ruxel::test::WriteBytes(path, "");
    Child child("hold " + std::to_string(static_cast<int>(FileMode::CreateForWrite)) + " \"" +
                path + "\" \"" + (dir / "ready") + "\" \"" + (dir / "release") + "\"");
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(WaitFor(dir / "ready"));
    AddrBook* book = nullptr;
    ASSERT_EQ(ruxelInitAddrBook(&book), RUXEL_OK);
    ruxelGetLastError();
    // The library's result says only that the open failed; the system's reason is fetched
    // separately on the next line.
    EXPECT_EQ(ruxelLoadAddrBook(book, path.c_str()), RUXEL_E_FILE_OPEN);
    EXPECT_EQ(ruxelGetLastError(), static_cast<int32_t>(ERROR_SHARING_VIOLATION));
    ruxel::test::WriteBytes(dir / "release", "");
    EXPECT_EQ(child.Wait(), 0u);
    // The child writes its text only after the release, so the file is read once it has exited.
    // Its "\n" arrives as "\r\n".
    EXPECT_EQ(ruxel::test::ReadBytes(path), "held\r\n");
    EXPECT_EQ(ruxelExitAddrBook(book), RUXEL_OK);
}

// A save killed at any moment leaves the file whole: one complete
// generation, never a mix or a cut.
TEST(Win32Processes, ASaveKilledAtAnyMomentLeavesOneWholeGeneration) {
    // A fixed seed gives the same series of delays in every run, though the point each one hits in
    // a save still depends on scheduling.
    std::mt19937 random(12345);
    for (int round = 0; round < 8; ++round) {
        TempDir dir;
        const std::string path = dir / "book.txt";
        Child child("save-loop \"" + path + "\" \"" + (dir / "ready") + "\"");
        ASSERT_TRUE(child.Started());
        // The child signals after closing generation 1, so from here on a complete file must exist
        // at every moment.
        ASSERT_TRUE(WaitFor(dir / "ready"));
        Sleep(std::uniform_int_distribution<DWORD>(0, 40)(random));
        // The save loop has no exit of its own, so killing it is also the only way to end the
        // child.
        child.Kill();
        const std::string content = ruxel::test::ReadBytes(path);
        ASSERT_FALSE(content.empty());
        const std::string first = content.substr(0, content.find('\n') + 1);
        // Skips the 11 characters of "generation "; the conversion then stops at the next space,
        // so "generation 37 of the book" gives 37.
        const unsigned generation = static_cast<unsigned>(std::stoul(first.substr(11)));
        // Rebuilds all 20000 lines from the number in the first one. A cut changes the length and
        // a mix changes some later line; generation 1, at 26 bytes a line, must be exactly 520000
        // bytes.
        EXPECT_EQ(content, ruxel::test::GenerationContent(generation)) << "round " << round;
    }
}

}  // namespace
