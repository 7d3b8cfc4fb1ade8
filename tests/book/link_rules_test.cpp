// Books and the settings file reached through symbolic links: a link that
// another user planted in a shared directory is refused (the victim's file
// keeps its content and its mode, and no file appears where a dangling one
// points), while a link the user made to their own book keeps working.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/link_test_util.h"
#include "platform/platform.h"
#include "settings/settings_env.h"
#include "support/book_fixture.h"

namespace ruxel::test {
namespace {

// A directory that the users of the fax application share (group-writable)
// and a private directory of the victim's with a 0700 script in it.
class SharedScene {
 public:
    SharedScene() {
        ok_ = MakeDirWithMode(windir_.Path("shared"), 0770) &&
              MakeDirWithMode(windir_.Path("private"), 0700);
        WriteBytes(Victim(), "#!/bin/sh\necho hello\n");
        ok_ = ok_ && ::chmod(Victim().c_str(), 0700) == 0;
    }
    bool ok() const { return ok_; }
    std::string Shared(const std::string& name) const { return windir_.Path("shared/" + name); }
    std::string Private(const std::string& name) const { return windir_.Path("private/" + name); }
    std::string Victim() const { return Private("script"); }
    std::string Mine(const std::string& name) const { return windir_.Path(name); }

    void ExpectVictimUntouched() const {
        EXPECT_EQ(ReadBytes(Victim()), "#!/bin/sh\necho hello\n");
        EXPECT_EQ(ModeBits(Victim()), 0700);
    }

 private:
    TempWindir windir_;
    bool ok_ = false;
};

void AddAddress(AddrBook* book, const std::string& name) {
    const AddrData a = MakeAddress(name, "+1 555 0100");
    ASSERT_EQ(ruxelAddAddrData(book, &a), RUXEL_OK);
}

TEST(BookLinks, LoadAndSaveThroughAnotherUsersLinkAreRefused) {
    if (!CanChown()) GTEST_SKIP() << "needs root to give a link to another user";
    SharedScene scene;
    ASSERT_TRUE(scene.ok());
    const std::string link = scene.Shared("book.dat");
    ASSERT_TRUE(MakeLinkOwnedBy(scene.Victim(), link, kOtherUser));
    for (const int flags : {0, RUXEL_LOAD_TEST_WRITE, RUXEL_LOAD_HOLD}) {
        SCOPED_TRACE(flags);
        BookHandle book;
        EXPECT_EQ(ruxelLoadAddrBookEx(book, link.c_str(), static_cast<uint32_t>(flags)),
                  RUXEL_E_FILE_OPEN);
        EXPECT_EQ(ruxelGetLastError(), EACCES);
        scene.ExpectVictimUntouched();
    }
    BookHandle book;
    AddAddress(book, "Ann");
    EXPECT_EQ(ruxelSaveAddrBookEx(book, link.c_str(), RUXEL_SAVE_BOOK), RUXEL_E_FILE_OPEN);
    EXPECT_EQ(ruxelGetLastError(), EACCES);
    scene.ExpectVictimUntouched();
    EXPECT_TRUE(IsLink(link));
}

TEST(BookLinks, AnotherUsersDanglingSettingsLinkCreatesNoFile) {
    if (!CanChown()) GTEST_SKIP() << "needs root to give a link to another user";
    SharedScene scene;
    ASSERT_TRUE(scene.ok());
    const std::string link = scene.Shared("ruxst04a.ini");
    ASSERT_TRUE(MakeLinkOwnedBy(scene.Private("ruxst04a.ini"), link, kOtherUser));
    ASSERT_NE(ruxelSetSettingFile(link.c_str()), nullptr);
    BookHandle book;
    AddAddress(book, "Ann");
    const SelectDialData pick{0, RUXEL_KIND_ADDRESS};
    ASSERT_EQ(ruxelAddSelectDialData(book, &pick), RUXEL_OK);
    // The book itself is saved; only the settings step fails.
    EXPECT_EQ(ruxelSaveAddrBookEx(book, scene.Mine("book.dat").c_str(), 7), RUXEL_E_FILE_WRITE);
    EXPECT_EQ(ruxelGetLastError(), EACCES);
    EXPECT_FALSE(FileExists(scene.Private("ruxst04a.ini")));
    EXPECT_TRUE(IsLink(link));
    // Reading the list through that link is refused too, and still creates
    // nothing.
    BookHandle other;
    EXPECT_EQ(ruxelLoadAddrBookEx(other, scene.Mine("book.dat").c_str(), 0), RUXEL_E_FILE_OPEN);
    EXPECT_EQ(ruxelGetLastError(), EACCES);
    EXPECT_FALSE(FileExists(scene.Private("ruxst04a.ini")));
}

TEST(BookLinks, OwnLinkToABookInAnotherFolderKeepsReplacingTheBook) {
    // The user keeps the book in a synchronised folder and names it through
    // a link in a 0755 directory of theirs, the settings file likewise.
    TempWindir windir;
    ASSERT_TRUE(MakeDirWithMode(windir.Path("home"), 0755));
    ASSERT_TRUE(MakeDirWithMode(windir.Path("sync"), 0755));
    const std::string real = windir.Path("sync/book.dat");
    const std::string link = windir.Path("home/book.dat");
    const std::string realSettings = windir.Path("sync/ruxst04a.ini");
    const std::string settingsLink = windir.Path("home/ruxst04a.ini");
    // Both real files exist: nothing is ever created through a link.
    WriteBytes(real, "");
    WriteBytes(realSettings, "");
    ASSERT_EQ(::symlink("../sync/book.dat", link.c_str()), 0);
    ASSERT_EQ(::symlink(realSettings.c_str(), settingsLink.c_str()), 0);
    ASSERT_NE(ruxelSetSettingFile(settingsLink.c_str()), nullptr);
    {
        BookHandle book;
        AddAddress(book, "Ann");
        const SelectDialData pick{0, RUXEL_KIND_ADDRESS};
        ASSERT_EQ(ruxelAddSelectDialData(book, &pick), RUXEL_OK);
        ASSERT_EQ(ruxelSaveAddrBookEx(book, link.c_str(), 3), RUXEL_OK);
    }
    EXPECT_NE(ReadBytes(real).find("Ann"), std::string::npos);
    EXPECT_NE(ReadBytes(realSettings).find("LIST=0"), std::string::npos);
    for (const char* name : {"Bob", "Cy"}) {
        BookHandle book;
        ASSERT_EQ(ruxelLoadAddrBookEx(book, link.c_str(), RUXEL_LOAD_TEST_WRITE), RUXEL_OK);
        EXPECT_EQ(SelectDialCount(book), 1);
        AddAddress(book, name);
        ASSERT_EQ(ruxelSaveAddrBookEx(book, link.c_str(), 3), RUXEL_OK);
        EXPECT_TRUE(IsLink(link));
        EXPECT_TRUE(IsLink(settingsLink));
        EXPECT_NE(ReadBytes(real).find(name), std::string::npos);
        EXPECT_EQ(ModeBits(real), 0660);
    }
    BookHandle book;
    ASSERT_EQ(ruxelLoadAddrBook(book, link.c_str()), RUXEL_OK);
    EXPECT_EQ(AddressNames(book), (std::vector<std::string>{"Ann", "Bob", "Cy"}));
    // Nothing was left or made next to the links.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(windir.Path("home"))) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"book.dat", "ruxst04a.ini"}));
}

// Another writer that replaces the file on every attempt of ours to lock it.
void ReplaceEveryTime(const char* path, void* context) {
    ++*static_cast<int*>(context);
    const std::string next = std::string(path) + ".next";
    WriteBytes(next, "theirs\r\n");
    ASSERT_EQ(::rename(next.c_str(), path), 0);
}

TEST(BookLinks, SaveFailsWhenTheBookKeepsBeingReplaced) {
    TempWindir windir;
    const std::string path = windir.Path("book.dat");
    WriteBytes(path, "");
    BookHandle book;
    AddAddress(book, "Ann");
    int calls = 0;
    platform::ClearFileOpFailures();
    platform::TestHooks().writerLocked = &ReplaceEveryTime;
    platform::TestHooks().writerLockedContext = &calls;
    const int32_t status = ruxelSaveAddrBookEx(book, path.c_str(), RUXEL_SAVE_BOOK);
    const int32_t error = ruxelGetLastError();
    platform::ClearFileOpFailures();
    EXPECT_EQ(status, RUXEL_E_FILE_OPEN);
    EXPECT_EQ(error, EWOULDBLOCK);
    EXPECT_GT(calls, 1);
    EXPECT_EQ(ReadBytes(path), "theirs\r\n");
    EXPECT_EQ(ruxelSaveAddrBookEx(book, path.c_str(), RUXEL_SAVE_BOOK), RUXEL_OK);
    EXPECT_NE(ReadBytes(path).find("Ann"), std::string::npos);
}

}  // namespace
}  // namespace ruxel::test
