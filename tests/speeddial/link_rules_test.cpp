// The speed-dial file in a Windows directory that every user of the fax
// application may write: a link another user planted there as
// "ruxsdial.dat" never makes a save or a load reach the file it points to.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/file_test_util.h"
#include "platform/link_test_util.h"
#include "platform/platform.h"
#include "speeddial/windir_scope.h"
#include "support/book_fixture.h"

namespace {

using ruxel::test::BookHandle;
using ruxel::test::CanChown;
using ruxel::test::Exists;
using ruxel::test::FileHookScope;
using ruxel::test::kOtherUser;
using ruxel::test::MakeDirWithMode;
using ruxel::test::MakeLinkOwnedBy;
using ruxel::test::ModeOf;
using ruxel::test::ReadBytes;
using ruxel::test::TempDir;
using ruxel::test::WindirScope;
using ruxel::test::WriteBytes;

// A book with one slot in use, so that a save has something to write.
void FillSlot(AddrBook* book) {
    const AddrData ann = ruxel::test::MakeAddress("Ann", "+1 555 0100");
    ASSERT_EQ(ruxelAddAddrData(book, &ann), RUXEL_OK);
    const SelectDialData entry{0, RUXEL_KIND_ADDRESS};
    ASSERT_EQ(ruxelSetSpeedDialFromIndexData(book, 0, &entry), RUXEL_OK);
}

// The shared Windows directory (group-writable) and the victim's private
// directory with a 0600 file.
class SharedWindir {
 public:
    SharedWindir() {
        ok_ = ::chmod(windir_.dir().c_str(), 0770) == 0 &&
              MakeDirWithMode(victimDir_ / "private", 0700);
        WriteBytes(Victim(), "private notes\n");
        ok_ = ok_ && ::chmod(Victim().c_str(), 0600) == 0;
    }
    bool ok() const { return ok_; }
    std::string Victim() const { return victimDir_ / "private/notes"; }
    std::string Private(const std::string& name) const { return victimDir_ / ("private/" + name); }
    std::string SpeedDialFile() const { return windir_.SpeedDialFile(); }

 private:
    WindirScope windir_;
    TempDir victimDir_;
    bool ok_ = false;
};

TEST(SpeedDialLinks, SaveAndLoadThroughAnotherUsersLinkAreRefused) {
    if (!CanChown()) GTEST_SKIP() << "needs root to give a link to another user";
    SharedWindir scene;
    ASSERT_TRUE(scene.ok());
    ASSERT_TRUE(MakeLinkOwnedBy(scene.Victim(), scene.SpeedDialFile(), kOtherUser));
    BookHandle book;
    FillSlot(book);
    EXPECT_EQ(ruxelSaveSpeedDial(book), RUXEL_E_SPEED_DIAL_OPEN);
    EXPECT_EQ(ReadBytes(scene.Victim()), "private notes\n");
    EXPECT_EQ(ModeOf(scene.Victim()), 0600);
    EXPECT_EQ(ruxelLoadSpeedDial(book), RUXEL_E_SPEED_DIAL_OPEN);
    int32_t count = -1;
    ASSERT_EQ(ruxelGetSpeedDialDataNum(book, 0, &count), RUXEL_OK);
    EXPECT_EQ(count, 0) << "the refused load must leave the table empty";
    EXPECT_EQ(ReadBytes(scene.Victim()), "private notes\n");
}

TEST(SpeedDialLinks, AnotherUsersDanglingLinkCreatesNoFile) {
    if (!CanChown()) GTEST_SKIP() << "needs root to give a link to another user";
    SharedWindir scene;
    ASSERT_TRUE(scene.ok());
    ASSERT_TRUE(MakeLinkOwnedBy(scene.Private("made"), scene.SpeedDialFile(), kOtherUser));
    BookHandle book;
    FillSlot(book);
    EXPECT_EQ(ruxelSaveSpeedDial(book), RUXEL_E_SPEED_DIAL_OPEN);
    EXPECT_FALSE(Exists(scene.Private("made")));
}

// Another writer that replaces the file on every attempt of ours to lock it.
void ReplaceEveryTime(const char* path, void* context) {
    ++*static_cast<int*>(context);
    const std::string next = std::string(path) + ".next";
    WriteBytes(next, "SS\r\nSE\r\n");
    ASSERT_EQ(::rename(next.c_str(), path), 0);
}

TEST(SpeedDialLinks, SaveFailsWhenTheFileKeepsBeingReplaced) {
    FileHookScope hooks;
    WindirScope windir;
    WriteBytes(windir.SpeedDialFile(), "");
    BookHandle book;
    FillSlot(book);
    int calls = 0;
    ruxel::platform::TestHooks().writerLocked = &ReplaceEveryTime;
    ruxel::platform::TestHooks().writerLockedContext = &calls;
    EXPECT_EQ(ruxelSaveSpeedDial(book), RUXEL_E_SPEED_DIAL_OPEN);
    ruxel::platform::ClearFileOpFailures();
    EXPECT_GT(calls, 1);
    EXPECT_EQ(ReadBytes(windir.SpeedDialFile()), "SS\r\nSE\r\n") << "the other writer's file stays";
    // Once the other writer is done, the save goes through.
    EXPECT_EQ(ruxelSaveSpeedDial(book), RUXEL_OK);
    EXPECT_NE(ReadBytes(windir.SpeedDialFile()).find("NAM=Ann"), std::string::npos);
}

}  // namespace
