// Books and the settings file reached through symbolic links: a link that
// another user planted in a shared directory is refused (the victim's file
// keeps its content and its mode, and no file appears where a dangling one
// points), at the end of a path as in its directories, while a link the
// user made to their own book keeps working.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/link_test_util.h"
#include "platform/platform.h"
#include "settings/settings_env.h"
#include "support/book_fixture.h"
#include "support/test_platform.h"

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

// ---- Links in the directories of a path ------------------------------------

// A sticky directory that everybody may write (as /tmp, or a data directory
// shared by every user of the fax application), a directory only its owner
// may write, and the caller's private directory "private" (0700, with a
// 0700 "sub" in it) where each of the two holds a book, a card file and a
// speed-dial file (0600). Links named "d" to "private" are planted in the
// first two; the operations below name their files through them.
class LinkedDirScene {
 public:
    LinkedDirScene() {
        ok_ = MakeDirWithMode(root_.Path("sticky"), 01777) &&
              MakeDirWithMode(root_.Path("closed"), 0755) &&
              MakeDirWithMode(root_.Path("private"), 0700) &&
              MakeDirWithMode(root_.Path("private/sub"), 0700);
        for (const int depth : {1, 2}) {
            const std::string dir = Target(depth, "");
            SetWindowsDirectory(dir.c_str());
            BookHandle book;
            const AddrData ann = MakeAddress("Ann", "+1 555 0100");
            const SelectDialData entry{0, RUXEL_KIND_ADDRESS};
            ok_ =
                ok_ && ruxelAddAddrData(book, &ann) == RUXEL_OK &&
                ruxelSetSpeedDialFromIndexData(book, 0, &entry) == RUXEL_OK &&
                ruxelSaveSpeedDial(book) == RUXEL_OK &&
                ruxelSaveAddrBookEx(book, (dir + "old.txt").c_str(), RUXEL_SAVE_BOOK) == RUXEL_OK &&
                ruxelSaveVCard((dir + "old.vcf").c_str(), &ann) == RUXEL_OK;
            for (const char* name : {"old.txt", "old.vcf", "ruxsdial.dat"}) {
                ok_ = ok_ && ::chmod((dir + name).c_str(), 0600) == 0;
            }
        }
        SetWindowsDirectory(root_.Dir().c_str());
    }
    bool ok() const { return ok_; }

    // Plants the link "d" in holder ("sticky" or "closed"), owned by owner,
    // or by the caller when owner is -1.
    bool Plant(const std::string& holder, long owner) {
        holder_ = holder;
        const std::string link = root_.Path(holder + "/d");
        if (owner < 0) return ::symlink(root_.Path("private").c_str(), link.c_str()) == 0;
        return MakeLinkOwnedBy(root_.Path("private"), link, static_cast<uid_t>(owner));
    }
    // The directory named through the link, one (depth 1) or two components
    // below it, and the directory it really is; both end with "/".
    std::string Through(int depth) const {
        return root_.Path(holder_ + (depth == 1 ? "/d/" : "/d/sub/"));
    }
    std::string Target(int depth, const std::string& name) const {
        return root_.Path(depth == 1 ? "private/" : "private/sub/") + name;
    }
    // Every file of the real directory with its content and mode.
    std::map<std::string, std::pair<std::string, int>> Snapshot(int depth) const {
        std::map<std::string, std::pair<std::string, int>> files;
        for (const auto& e : std::filesystem::directory_iterator(Target(depth, ""))) {
            const std::string path = e.path().string();
            files[e.path().filename().string()] = {e.is_regular_file() ? ReadBytes(path) : "",
                                                   ModeBits(path)};
        }
        return files;
    }

 private:
    TempWindir root_;
    std::string holder_;
    bool ok_ = false;
};

// One operation on the files of a directory dir (ending with "/"), which is
// also the Windows directory: its status and, where the library sets one,
// whether a refusal sets the last error.
struct DirOperation {
    const char* name;
    int32_t (*run)(const std::string& dir);
    int32_t refused;
    bool setsLastError;
    const char* creates;  // a file the operation makes when it goes ahead, or ""
};

// A book made while dir is the Windows directory (its speed-dial file and
// settings file lie there), with one address in a slot and selected.
int32_t WithBook(const std::string& dir, int32_t (*use)(AddrBook*, const std::string&)) {
    SetWindowsDirectory(dir.c_str());
    ruxelSetSettingFile("");
    BookHandle book;
    const AddrData bob = MakeAddress("Bob", "+1 555 0199");
    const SelectDialData entry{0, RUXEL_KIND_ADDRESS};
    if (ruxelAddAddrData(book, &bob) != RUXEL_OK ||
        ruxelSetSpeedDialFromIndexData(book, 0, &entry) != RUXEL_OK ||
        ruxelAddSelectDialData(book, &entry) != RUXEL_OK) {
        return 1;  // no library status is positive
    }
    return use(book, dir);
}

const DirOperation kDirOperations[] = {
    {"save with flags 7",
     [](const std::string& dir) {
         return WithBook(dir, [](AddrBook* b, const std::string& d) {
             return ruxelSaveAddrBookEx(b, (d + "book.txt").c_str(), 7);
         });
     },
     RUXEL_E_FILE_OPEN, true, "ruxst04a.ini"},
    {"speed-dial save",
     [](const std::string& dir) {
         return WithBook(dir,
                         [](AddrBook* b, const std::string&) { return ruxelSaveSpeedDial(b); });
     },
     RUXEL_E_SPEED_DIAL_OPEN, false, ""},
    {"speed-dial load",
     [](const std::string& dir) {
         return WithBook(dir,
                         [](AddrBook* b, const std::string&) { return ruxelLoadSpeedDial(b); });
     },
     RUXEL_E_SPEED_DIAL_OPEN, false, ""},
    {"load of a missing book",
     [](const std::string& dir) {
         return WithBook(dir, [](AddrBook* b, const std::string& d) {
             return ruxelLoadAddrBookEx(b, (d + "book.txt").c_str(), 0);
         });
     },
     RUXEL_E_FILE_OPEN, true, "book.txt"},
    {"load of a book",
     [](const std::string& dir) {
         return WithBook(dir, [](AddrBook* b, const std::string& d) {
             return ruxelLoadAddrBookEx(b, (d + "old.txt").c_str(), 0);
         });
     },
     RUXEL_E_FILE_OPEN, true, ""},
    {"load of a book with the write test",
     [](const std::string& dir) {
         return WithBook(dir, [](AddrBook* b, const std::string& d) {
             return ruxelLoadAddrBookEx(b, (d + "old.txt").c_str(), RUXEL_LOAD_TEST_WRITE);
         });
     },
     RUXEL_E_FILE_OPEN, true, ""},
    {"vCard save",
     [](const std::string& dir) {
         const AddrData cy = MakeAddress("Cy", "+1 555 0142");
         return ruxelSaveVCard((dir + "card.vcf").c_str(), &cy);
     },
     RUXEL_E_FILE_OPEN, true, "card.vcf"},
    {"vCard load",
     [](const std::string& dir) {
         AddrData card{};
         return ruxelLoadVCard((dir + "old.vcf").c_str(), &card);
     },
     RUXEL_E_FILE_OPEN, true, ""},
};

TEST(DirectoryLinks, AnotherUsersLinkInASharedDirectoryIsRefusedAnywhereInThePath) {
    if (!CanChown()) GTEST_SKIP() << "needs root to give a link to another user";
    for (const DirOperation& op : kDirOperations) {
        for (const int depth : {1, 2}) {
            SCOPED_TRACE(std::string(op.name) + ", link " + std::to_string(depth) + " up");
            LinkedDirScene scene;
            ASSERT_TRUE(scene.ok());
            ASSERT_TRUE(scene.Plant("sticky", kOtherUser));
            const auto before = scene.Snapshot(depth);
            ruxelGetLastError();
            EXPECT_EQ(op.run(scene.Through(depth)), op.refused);
            EXPECT_EQ(ruxelGetLastError(), op.setsLastError ? EACCES : 0);
            // Nothing made, changed or given another mode behind the link.
            EXPECT_EQ(scene.Snapshot(depth), before);
        }
    }
}

TEST(DirectoryLinks, LinksNobodyElseCanHavePlantedKeepWorking) {
    struct Case {
        const char* name;
        const char* holder;
        long owner;  // -1: the caller
    };
    const Case cases[] = {
        {"the caller's own link in the shared directory", "sticky", -1},
        {"root's link in the shared directory", "sticky", 0},
        {"another user's link in a directory only its owner may write", "closed", kOtherUser},
    };
    for (const Case& c : cases) {
        if (c.owner >= 0 && !CanChown()) continue;
        for (const DirOperation& op : kDirOperations) {
            for (const int depth : {1, 2}) {
                SCOPED_TRACE(std::string(c.name) + ": " + op.name + ", link " +
                             std::to_string(depth) + " up");
                LinkedDirScene scene;
                ASSERT_TRUE(scene.ok());
                ASSERT_TRUE(scene.Plant(c.holder, c.owner));
                EXPECT_EQ(op.run(scene.Through(depth)), RUXEL_OK);
                if (op.creates[0] != '\0') {
                    EXPECT_TRUE(FileExists(scene.Target(depth, op.creates)));
                }
            }
        }
    }
}

// Runs a book save of dir + "/book.txt" in a child process whose user and
// group are uid; returns the status and the last error.
std::pair<int32_t, int32_t> SaveAsUser(uid_t uid, const std::string& dir) {
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        int32_t result[2] = {1, -1};
        if (::setgid(static_cast<gid_t>(uid)) == 0 && ::setuid(uid) == 0) {
            AddrBook* book = nullptr;
            const AddrData ann = MakeAddress("Ann", "+1 555 0100");
            if (ruxelInitAddrBook(&book) == RUXEL_OK && ruxelAddAddrData(book, &ann) == RUXEL_OK) {
                (void)ruxelGetLastError();
                result[0] = ruxelSaveAddrBookEx(book, (dir + "/book.txt").c_str(), RUXEL_SAVE_BOOK);
                result[1] = ruxelGetLastError();
            }
        }
        (void)!::write(out[1], result, sizeof result);
        ::_exit(0);
    }
    ::close(out[1]);
    int32_t result[2] = {1, -1};
    EXPECT_EQ(::read(out[0], result, sizeof result), static_cast<ssize_t>(sizeof result));
    ::close(out[0]);
    int wstatus = 0;
    EXPECT_EQ(::waitpid(child, &wstatus, 0), child);
    return {result[0], result[1]};
}

TEST(DirectoryLinks, ForAUserOtherThanRootRootsLinkLeadsTheWayAndAThirdUsersDoesNot) {
    if (!CanChown()) GTEST_SKIP() << "needs root to run as another user and give links away";
    // The other user's private directory, named through links in a sticky
    // directory that everybody may write: one of root's, one of a third
    // user's.
    constexpr uid_t kThirdUser = 12345;
    TempWindir root;
    ASSERT_EQ(::chmod(root.Dir().c_str(), 0755), 0);
    ASSERT_TRUE(MakeDirWithMode(root.Path("sticky"), 01777));
    ASSERT_TRUE(MakeDirWithMode(root.Path("theirs"), 0700));
    ASSERT_EQ(::chown(root.Path("theirs").c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::symlink(root.Path("theirs").c_str(), root.Path("sticky/byroot").c_str()), 0);
    ASSERT_TRUE(MakeLinkOwnedBy(root.Path("theirs"), root.Path("sticky/bythird"), kThirdUser));
    EXPECT_EQ(SaveAsUser(kOtherUser, root.Path("sticky/bythird")),
              std::make_pair(RUXEL_E_FILE_OPEN, int32_t{EACCES}));
    EXPECT_FALSE(FileExists(root.Path("theirs/book.txt")));
    EXPECT_EQ(SaveAsUser(kOtherUser, root.Path("sticky/byroot")),
              std::make_pair(RUXEL_OK, int32_t{0}));
    EXPECT_EQ(OwnerOf(root.Path("theirs/book.txt")), static_cast<long>(kOtherUser));
}

}  // namespace
}  // namespace ruxel::test
