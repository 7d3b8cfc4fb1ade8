// The trust rules for symbolic links: a link that another user could have
// planted in a shared directory is never followed, no file is ever created
// through a dangling link, another user's file keeps its mode, and a writer
// never locks a file that the path no longer names. A link the user made to
// their own file works as before.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/file_test_util.h"
#include "platform/link_test_util.h"
#include "platform/platform.h"

namespace {

using ruxel::platform::File;
using ruxel::platform::FileMode;
using ruxel::test::CanChown;
using ruxel::test::Exists;
using ruxel::test::FileHookScope;
using ruxel::test::IsLink;
using ruxel::test::kOtherUser;
using ruxel::test::MakeDirWithMode;
using ruxel::test::MakeLinkOwnedBy;
using ruxel::test::ModeOf;
using ruxel::test::OwnerOf;
using ruxel::test::ReadBytes;
using ruxel::test::TempDir;
using ruxel::test::WriteBytes;

constexpr FileMode kAllModes[] = {FileMode::ReadShared, FileMode::ReadExclusive,
                                  FileMode::CreateIfMissing, FileMode::ReadWriteExclusive,
                                  FileMode::CreateForWrite};

const char* NameOf(FileMode mode) {
    switch (mode) {
        case FileMode::ReadShared:
            return "ReadShared";
        case FileMode::ReadExclusive:
            return "ReadExclusive";
        case FileMode::CreateIfMissing:
            return "CreateIfMissing";
        case FileMode::ReadWriteExclusive:
            return "ReadWriteExclusive";
        case FileMode::CreateForWrite:
            return "CreateForWrite";
    }
    return "?";
}

// The victim's private file ("private/victim", mode 0600 in a 0700
// directory) and a directory "shared" with the mode under test, where links
// are made.
class LinkScene {
 public:
    explicit LinkScene(mode_t sharedMode) {
        ok_ =
            MakeDirWithMode(dir_ / "private", 0700) && MakeDirWithMode(dir_ / "shared", sharedMode);
        WriteBytes(Victim(), "secret\n");
        ok_ = ok_ && ::chmod(Victim().c_str(), 0600) == 0;
    }
    bool ok() const { return ok_; }
    std::string Victim() const { return dir_ / "private/victim"; }
    std::string Private(const std::string& name) const { return dir_ / ("private/" + name); }
    std::string Shared(const std::string& name) const { return dir_ / ("shared/" + name); }
    std::string At(const std::string& relative) const { return dir_ / relative; }

    // The victim's file as the test left it: content, mode and the private
    // directory's entries.
    void ExpectVictimUntouched() const {
        EXPECT_EQ(ReadBytes(Victim()), "secret\n");
        EXPECT_EQ(ModeOf(Victim()), 0600);
        EXPECT_EQ(PrivateEntries(), std::vector<std::string>{"victim"});
    }
    std::vector<std::string> PrivateEntries() const { return EntriesOf(dir_ / "private"); }
    std::vector<std::string> SharedEntries() const { return EntriesOf(dir_ / "shared"); }

 private:
    static std::vector<std::string> EntriesOf(const std::string& path) {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(path, ec)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir_;
    bool ok_ = false;
};

// Opens path in mode and, when that works, reads the content and, for a
// writer, replaces it with "new\n". Returns the open's result.
int32_t OpenAndUse(const std::string& path, FileMode mode, std::string* read = nullptr) {
    File f;
    const int32_t opened = f.Open(path.c_str(), mode);
    if (opened != 0) {
        EXPECT_FALSE(f.IsOpen());
        return opened;
    }
    std::string content;
    EXPECT_TRUE(f.ReadAll(content));
    if (read != nullptr) *read = content;
    if (mode == FileMode::CreateForWrite) f.Write("new\n");
    EXPECT_EQ(f.Close(), 0);
    return 0;
}

TEST(LinkRules, AnotherUsersLinkInASharedDirectoryIsRefusedInEveryMode) {
    if (!CanChown()) GTEST_SKIP() << "needs root to give a link to another user";
    // Group-writable, world-writable and sticky, world-writable only.
    for (const mode_t sharedMode : {mode_t{0770}, mode_t{01777}, mode_t{0757}}) {
        for (const FileMode mode : kAllModes) {
            SCOPED_TRACE(testing::Message() << std::oct << sharedMode << " " << NameOf(mode));
            LinkScene scene(sharedMode);
            ASSERT_TRUE(scene.ok());
            const std::string link = scene.Shared("ruxsdial.dat");
            ASSERT_TRUE(MakeLinkOwnedBy(scene.Victim(), link, kOtherUser));
            EXPECT_EQ(OpenAndUse(link, mode), EACCES);
            scene.ExpectVictimUntouched();
            EXPECT_TRUE(IsLink(link));
            EXPECT_EQ(scene.SharedEntries(), std::vector<std::string>{"ruxsdial.dat"})
                << "a temporary file was left";
        }
    }
}

TEST(LinkRules, AnotherUsersDanglingLinkCreatesNothing) {
    if (!CanChown()) GTEST_SKIP() << "needs root to give a link to another user";
    for (const FileMode mode : kAllModes) {
        SCOPED_TRACE(NameOf(mode));
        LinkScene scene(0770);
        ASSERT_TRUE(scene.ok());
        const std::string link = scene.Shared("ruxst04a.ini");
        ASSERT_TRUE(MakeLinkOwnedBy(scene.Private("planted"), link, kOtherUser));
        EXPECT_EQ(OpenAndUse(link, mode), EACCES);
        scene.ExpectVictimUntouched();  // and no "planted" next to it
    }
}

// Which links are followed, by the directory that holds the link and the
// link's owner. A followed link reads the real file and a writer replaces
// the real file, leaving the link in place.
TEST(LinkRules, FollowsOnlyLinksNoOtherUserCanHavePlanted) {
    const struct {
        mode_t dirMode;
        bool byOther;  // the link belongs to another user (else to the caller)
        bool followed;
    } cases[] = {
        {0755, false, true}, {0700, false, true},  {0770, false, true},  {01777, false, true},
        {0755, true, true},  {0700, true, true},   {0770, true, false},  {0730, true, false},
        {0757, true, false}, {01777, true, false}, {01770, true, false},
    };
    for (const auto& c : cases) {
        if (c.byOther && !CanChown()) continue;  // reported below
        for (const FileMode mode : {FileMode::ReadShared, FileMode::CreateForWrite}) {
            SCOPED_TRACE(testing::Message() << std::oct << c.dirMode
                                            << (c.byOther ? " other " : " own ") << NameOf(mode));
            LinkScene scene(c.dirMode);
            ASSERT_TRUE(scene.ok());
            const std::string link = scene.Shared("book.dat");
            ASSERT_TRUE(
                MakeLinkOwnedBy("../private/victim", link, c.byOther ? kOtherUser : ::geteuid()));
            std::string read;
            const int32_t opened = OpenAndUse(link, mode, &read);
            EXPECT_TRUE(IsLink(link));
            if (!c.followed) {
                EXPECT_EQ(opened, EACCES);
                scene.ExpectVictimUntouched();
                continue;
            }
            ASSERT_EQ(opened, 0);
            EXPECT_EQ(read, "secret\n");
            EXPECT_EQ(ReadBytes(scene.Victim()),
                      mode == FileMode::CreateForWrite ? "new\n" : "secret\n");
            EXPECT_EQ(scene.PrivateEntries(), std::vector<std::string>{"victim"});
        }
    }
    if (!CanChown()) GTEST_SKIP() << "links of another user need root; only own links tested";
}

// Every link of a chain must pass: one untrusted hop anywhere refuses the
// whole chain.
TEST(LinkRules, EveryLinkOfAChainIsChecked) {
    if (!CanChown()) GTEST_SKIP() << "needs root to give a link to another user";
    const struct {
        bool firstByOther;
        bool secondByOther;
        int32_t result;
    } cases[] = {
        {false, false, 0},
        {false, true, EACCES},
        {true, false, EACCES},
    };
    for (const auto& c : cases) {
        for (const FileMode mode : kAllModes) {
            SCOPED_TRACE(testing::Message()
                         << c.firstByOther << c.secondByOther << " " << NameOf(mode));
            LinkScene scene(0770);
            ASSERT_TRUE(scene.ok());
            const std::string first = scene.Shared("a");
            const std::string second = scene.Shared("b");
            ASSERT_TRUE(MakeLinkOwnedBy(scene.Victim(), second,
                                        c.secondByOther ? kOtherUser : ::geteuid()));
            ASSERT_TRUE(MakeLinkOwnedBy("b", first, c.firstByOther ? kOtherUser : ::geteuid()));
            EXPECT_EQ(OpenAndUse(first, mode), c.result);
            if (c.result != 0) scene.ExpectVictimUntouched();
            EXPECT_TRUE(IsLink(first));
            EXPECT_TRUE(IsLink(second));
        }
    }
}

TEST(LinkRules, NoModeCreatesAFileThroughADanglingLink) {
    // The caller's own link, in the caller's own directory: still no file
    // is made where it points.
    for (const FileMode mode : kAllModes) {
        SCOPED_TRACE(NameOf(mode));
        TempDir dir;
        ASSERT_EQ(::symlink("missing", (dir / "book").c_str()), 0);
        const bool creates = mode == FileMode::CreateIfMissing || mode == FileMode::CreateForWrite;
        EXPECT_EQ(OpenAndUse(dir / "book", mode), creates ? ELOOP : ENOENT);
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"book"});
        EXPECT_TRUE(IsLink(dir / "book"));
    }
}

TEST(LinkRules, OwnLinkToABookElsewhereReadsAndReplacesItsTarget) {
    // The user's book lives in a synchronised folder and is reached through
    // a link in a directory of theirs: every save replaces the real file and
    // keeps the link.
    TempDir dir;
    ASSERT_TRUE(MakeDirWithMode(dir / "home", 0755));
    ASSERT_TRUE(MakeDirWithMode(dir / "sync", 0755));
    const std::string real = dir / "sync/book.dat";
    const std::string link = dir / "home/book.dat";
    WriteBytes(real, "v0\n");
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    for (int round = 1; round <= 3; ++round) {
        File f;
        ASSERT_EQ(f.Open(link.c_str(), FileMode::CreateForWrite), 0);
        std::string old;
        ASSERT_TRUE(f.ReadAll(old));
        EXPECT_EQ(old, "v" + std::to_string(round - 1) + "\n");
        f.Write("v" + std::to_string(round) + "\n");
        ASSERT_EQ(f.Close(), 0);
        EXPECT_TRUE(IsLink(link));
        std::string read;
        EXPECT_EQ(OpenAndUse(link, FileMode::ReadShared, &read), 0);
        EXPECT_EQ(read, "v" + std::to_string(round) + "\n");
        EXPECT_EQ(ModeOf(real), 0660);
    }
}

// ---- A writer and a target that changes under its lock --------------------

// Test hook of the writer: replaces the target by a file of another writer
// ("other N") for the first `changes` calls, or, with `victim` set, puts a
// symbolic link to it in place of the target once.
struct Replacer {
    int changes = 0;
    int calls = 0;
    std::string victim;

    static void OnLocked(const char* path, void* context) {
        auto& self = *static_cast<Replacer*>(context);
        ++self.calls;
        if (self.calls > self.changes) return;
        const std::string next = std::string(path) + ".other";
        if (!self.victim.empty()) {
            ASSERT_EQ(::symlink(self.victim.c_str(), next.c_str()), 0);
        } else {
            WriteBytes(next, "other " + std::to_string(self.calls) + "\n");
        }
        ASSERT_EQ(::rename(next.c_str(), path), 0);
    }

    void Arm() {
        ruxel::platform::Hooks& hooks = ruxel::platform::TestHooks();
        hooks.writerLocked = &Replacer::OnLocked;
        hooks.writerLockedContext = this;
    }
};

TEST(WriterLock, GivesUpOnATargetThatKeepsChanging) {
    // Nine opens in all: a target replaced on every one of them is refused;
    // one that stays put at the last of them is written.
    const struct {
        int changes;
        int32_t result;
    } cases[] = {{1, 0}, {8, 0}, {9, EWOULDBLOCK}, {1000, EWOULDBLOCK}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.changes << " changes");
        FileHookScope hooks;
        TempDir dir;
        const std::string path = dir / "ruxst04a.ini";
        WriteBytes(path, "first\n");
        Replacer replacer;
        replacer.changes = c.changes;
        replacer.Arm();
        File f;
        EXPECT_EQ(f.Open(path.c_str(), FileMode::CreateForWrite), c.result);
        ruxel::platform::ClearFileOpFailures();
        if (c.result != 0) {
            EXPECT_FALSE(f.IsOpen());
            EXPECT_EQ(replacer.calls, 9);
            EXPECT_EQ(ReadBytes(path), "other 9\n") << "the refused writer changed the file";
        } else {
            // The locked file is the one the path names: reads see the last
            // writer's content and the commit replaces it.
            std::string current;
            ASSERT_TRUE(f.ReadAll(current));
            EXPECT_EQ(current, "other " + std::to_string(c.changes) + "\n");
            f.Write("mine\n");
            ASSERT_EQ(f.Close(), 0);
            EXPECT_EQ(ReadBytes(path), "mine\n");
        }
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"ruxst04a.ini"});
    }
}

TEST(WriterLock, ALinkPutInPlaceOfTheTargetIsNotFollowed) {
    // Between the writer's resolution of the path and its lock, a link to
    // the victim's file replaces the target: the writer must neither read
    // nor lock the victim's file.
    FileHookScope hooks;
    LinkScene scene(0755);
    ASSERT_TRUE(scene.ok());
    const std::string path = scene.Shared("book.dat");
    WriteBytes(path, "book\n");
    Replacer replacer;
    replacer.changes = 1;
    replacer.victim = scene.Victim();
    replacer.Arm();
    File f;
    EXPECT_EQ(f.Open(path.c_str(), FileMode::CreateForWrite), ELOOP);
    EXPECT_FALSE(f.IsOpen());
    ruxel::platform::ClearFileOpFailures();
    scene.ExpectVictimUntouched();
    EXPECT_TRUE(IsLink(path));
}

// ---- The permission step ---------------------------------------------------

TEST(LinkRules, PermissionStepLeavesAnotherUsersFileAsItIs) {
    if (!CanChown()) GTEST_SKIP() << "needs root to give a file to another user";
    for (const FileMode mode : kAllModes) {
        for (const bool abort : {false, true}) {
            if (abort && mode != FileMode::CreateForWrite) continue;
            SCOPED_TRACE(testing::Message() << NameOf(mode) << (abort ? " abort" : ""));
            TempDir dir;
            const std::string path = dir / "book.dat";
            WriteBytes(path, "x\n");
            ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherUser), 0);
            ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
            File f;
            ASSERT_EQ(f.Open(path.c_str(), mode), 0);
            if (abort) {
                f.Abort();
            } else {
                EXPECT_EQ(f.Close(), 0);
            }
            // A replacement too keeps the owner's choice of mode.
            EXPECT_EQ(ModeOf(path), 0604);
            EXPECT_EQ(OwnerOf(path), static_cast<long>(kOtherUser));
        }
    }
}

// The current directory for the length of a test.
class WorkingDirectory {
 public:
    explicit WorkingDirectory(const std::string& dir) {
        old_ = std::filesystem::current_path(ec_);
        std::filesystem::current_path(dir, ec_);
    }
    ~WorkingDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(old_, ignored);
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;
    bool ok() const { return !ec_; }

 private:
    std::filesystem::path old_;
    std::error_code ec_;
};

TEST(PathSpellings, EverySpellingReachesTheFileTheSystemWouldReach) {
    // a/b/file, with the caller's own links to a/b (relative and absolute)
    // in a directory only its owner may write.
    TempDir dir;
    ASSERT_TRUE(MakeDirWithMode(dir / "a", 0755));
    ASSERT_TRUE(MakeDirWithMode(dir / "a/b", 0755));
    WriteBytes(dir / "a/b/file", "content\n");
    WriteBytes(dir / "plain", "x");
    ASSERT_EQ(::symlink("a/b", (dir / "rel").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "a/b").c_str(), (dir / "abs").c_str()), 0);
    ASSERT_EQ(::symlink("b/file", (dir / "a/last").c_str()), 0);
    const struct {
        std::string path;
        int32_t expected;
    } cases[] = {
        {"a/b/file", 0},
        {"a//b///file", 0},
        {"./a/./b/./file", 0},
        {"a/b/../b/file", 0},
        {"a/../a/b/file", 0},
        {"rel/file", 0},
        {"abs/file", 0},
        {"rel/../b/file", 0},  // ".." of the directory the link leads to
        {"a/last", 0},
        {"abs/../last", 0},
        {"a/b", EISDIR},
        {"a/b/", EISDIR},
        {"rel/", EISDIR},
        {".", EISDIR},
        {"a/missing/file", ENOENT},
        {"a/b/missing", ENOENT},
        {"plain/file", ENOTDIR},
        {"", ENOENT},
    };
    WorkingDirectory cwd(dir.path());
    ASSERT_TRUE(cwd.ok());
    for (const auto& c : cases) {
        // Relative from the current directory, and the same path absolute.
        for (const std::string& path : {c.path, c.path.empty() ? "" : dir / c.path}) {
            SCOPED_TRACE(path);
            std::string read;
            EXPECT_EQ(OpenAndUse(path, FileMode::ReadShared, &read), c.expected);
            EXPECT_EQ(read, c.expected == 0 ? "content\n" : "");
            EXPECT_EQ(ruxel::platform::PathExists(path.c_str()),
                      c.expected == 0 || c.expected == EISDIR);
        }
    }
}

TEST(LinkRules, AnotherUsersLinkInTheDirectoriesOfAPathIsRefused) {
    if (!CanChown()) GTEST_SKIP() << "needs root to give a link to another user";
    // shared/d -> private, in a group-writable and in a sticky world-writable
    // directory; the path names private/victim through it, absolute and
    // relative to the current directory.
    for (const mode_t sharedMode : {mode_t{0770}, mode_t{01777}}) {
        for (const FileMode mode : kAllModes) {
            SCOPED_TRACE(testing::Message() << std::oct << sharedMode << " " << NameOf(mode));
            LinkScene scene(sharedMode);
            ASSERT_TRUE(scene.ok());
            ASSERT_TRUE(MakeLinkOwnedBy(scene.Private(""), scene.Shared("d"), kOtherUser));
            EXPECT_EQ(OpenAndUse(scene.Shared("d/victim"), mode), EACCES);
            EXPECT_EQ(OpenAndUse(scene.Shared("d/new"), mode), EACCES);
            EXPECT_FALSE(ruxel::platform::PathExists(scene.Shared("d/victim").c_str()));
            EXPECT_FALSE(ruxel::platform::PathExists(scene.Shared("d/vic*").c_str()));
            {
                WorkingDirectory cwd(scene.Shared(""));
                ASSERT_TRUE(cwd.ok());
                EXPECT_EQ(OpenAndUse("d/victim", mode), EACCES);
                EXPECT_EQ(OpenAndUse("./d/../d/victim", mode), EACCES);
            }
            scene.ExpectVictimUntouched();
        }
    }
}

}  // namespace
