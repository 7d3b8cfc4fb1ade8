/*
 * Tests how File splits bytes into lines, opens in its different modes, shares a path between two
 * opens, replaces a file's content at close and sets permissions, and then how PathExists answers.
 * The line-splitting tests send the same bytes through memory and through a real file and expect
 * equal lines. The replacement tests look at the target's bytes and mostly also at the directory's
 * entries, so a leftover temporary file shows. Failures are armed and operations counted through
 * free functions whose state is not tied to one File, so those tests hold a FileHookScope and
 * clear the state between runs.
 */
#include "platform/file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <string>
#include <vector>

#include "platform/file_test_util.h"

namespace {

using ruxel::platform::File;
using ruxel::platform::FileMode;
using ruxel::platform::FileOp;
using ruxel::test::Exists;
using ruxel::test::FileHookScope;
#ifndef _WIN32
using ruxel::test::ModeOf;
#endif
using ruxel::test::ReadBytes;
using ruxel::test::TempDir;
using ruxel::test::WriteBytes;

// Stops at the first false from ReadLine, which stands for the end and for a failed read alike; a
// test that must tell them apart asks ReadError.
std::vector<std::string> AllLines(File& f) {
    std::vector<std::string> lines;
    std::string line;
    while (f.ReadLine(line)) lines.push_back(line);
    return lines;
}

// Opens a File on bytes in memory or on a file holding them: both must read
// the same.
std::vector<std::string> LinesOf(const std::string& bytes, bool fromFile) {
    File f;
    TempDir dir;
    if (fromFile) {
        WriteBytes(dir / "f", bytes);
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function that
        // returns the lines cannot do.
        EXPECT_EQ(f.Open((dir / "f").c_str(), FileMode::ReadShared), 0);
    } else {
        f.OpenBytes(bytes);
    }
    return AllLines(f);
}

TEST(FileRead, SplitsLinesInTextMode) {
    using Lines = std::vector<std::string>;
    // An LF ends a line and does not open another, so two LFs give two empty lines, not three. The
    // case with a NUL passes the lengths 5 and 4, since a string built from the bare literal would
    // stop at the NUL.
    const struct {
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},  // the last line needs no line end
        {"\n\n", {"", ""}},
        {"a\rb\n", {"a\rb"}},  // a lone CR is content
        {"a\r\r\n", {"a\r"}},  // only the CR right before the LF goes
        {"x\r", {"x\r"}},      // a CR at the end without LF stays
        {std::string("n\0ul\n", 5), {std::string("n\0ul", 4)}},
        {"  lead and trail  \n", {"  lead and trail  "}},
    };
    for (const auto& c : cases) {
        for (const bool fromFile : {false, true}) {
            SCOPED_TRACE(testing::PrintToString(c.bytes) + (fromFile ? " file" : " memory"));
            EXPECT_EQ(LinesOf(c.bytes, fromFile), c.lines);
        }
    }
}

TEST(FileRead, LongLinesAcrossBuffersAndWithoutLineEnd) {
    // 5 MiB and 17 bytes, so the line spans more than 80 reads of 64 KiB and ends inside one. The
    // NUL set next shows that the length is carried through and not measured by a terminator.
    std::string big(5 * 1024 * 1024 + 17, 'x');
    big[123456] = '\0';
    const std::string bytes = big + "\r\nshort\n" + big;
    for (const bool fromFile : {false, true}) {
        const auto lines = LinesOf(bytes, fromFile);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], big);
        EXPECT_EQ(lines[1], "short");
        EXPECT_EQ(lines[2], big);
    }
}

TEST(FileRead, CrLfSplitAcrossTheReadBuffer) {
    // The CR ends one 64 KiB read and the LF starts the next.
    const std::string first(64 * 1024 - 1, 'a');
    TempDir dir;
    // The 65535 letters put the CR at byte 65536, the last of the first read; a reader that looked
    // for CR LF within one buffer would return it as part of the line.
    WriteBytes(dir / "f", first + "\r\nb\r\n");
    File f;
    ASSERT_EQ(f.Open((dir / "f").c_str(), FileMode::ReadShared), 0);
    EXPECT_EQ(AllLines(f), (std::vector<std::string>{first, "b"}));
}

#ifndef _WIN32
// What a file holds when it is read counts, not its size at the open (which
// fstat told): grown by a byte, by more than a read buffer, or cut short.
TEST(FileRead, FileChangedSinceTheOpenIsReadAsItIsNow) {
    const std::string start = "one\r\ntwo\r\n";
    const std::string bigLine(200 * 1024, 'z');
    // The file has 10 bytes at the open and then 11, 204814 or 2, so a read bounded by the size at
    // the open would drop the tail of the first two cases.
    const struct {
        const char* what;
        std::string now;
        std::vector<std::string> lines;
    } cases[] = {
        {"one byte more", start + "3", {"one", "two", "3"}},
        {"a long line more", start + bigLine + "\nend", {"one", "two", bigLine, "end"}},
        {"cut short", "on", {"on"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteBytes(dir / "f", start);
        File f;
        ASSERT_EQ(f.Open((dir / "f").c_str(), FileMode::ReadShared), 0);
        WriteBytes(dir / "f", c.now);  // the same file, rewritten in place
        EXPECT_EQ(AllLines(f), c.lines);
        EXPECT_EQ(f.ReadError(), 0);
        // Read again from the start, as the rest of the file was.
        EXPECT_EQ(f.Rewind(), 0);
        EXPECT_EQ(AllLines(f), c.lines);
    }
}
#endif

TEST(FileRead, ReadAllAndRewind) {
    TempDir dir;
    WriteBytes(dir / "f", "one\r\ntwo\r\n");
    File f;
    ASSERT_EQ(f.Open((dir / "f").c_str(), FileMode::ReadShared), 0);
    std::string line;
    ASSERT_TRUE(f.ReadLine(line));
    std::string rest;
    // ReadAll goes on where ReadLine stopped and returns raw bytes, so the CR LF that ReadLine
    // strips is still there.
    EXPECT_TRUE(f.ReadAll(rest));
    EXPECT_EQ(rest, "two\r\n");
    EXPECT_EQ(f.Rewind(), 0);
    ASSERT_TRUE(f.ReadLine(line));
    EXPECT_EQ(line, "one");
    EXPECT_EQ(f.Close(), 0);
    EXPECT_EQ(f.Rewind(), ruxel::test::kClosedFileError);
    EXPECT_FALSE(f.ReadLine(line));
}

TEST(FileRead, FailedReadEndsReadingWithItsErrno) {
    FileHookScope hooks;
    TempDir dir;
    WriteBytes(dir / "f", "a\nb\n");
    File f;
    ASSERT_EQ(f.Open((dir / "f").c_str(), FileMode::ReadShared), 0);
    ruxel::platform::FailNthFileOp(FileOp::Read, 1, EIO);
    std::string line;
    EXPECT_FALSE(f.ReadLine(line));
    EXPECT_EQ(f.ReadError(), EIO);
    // Asking again does not resume the reading: the error stays the end of it, although both lines
    // are still in the file.
    EXPECT_FALSE(f.ReadLine(line));
}

TEST(FileOpen, MissingFileByMode) {
    TempDir dir;
    const std::string path = dir / "missing";
    for (const FileMode mode :
         {FileMode::ReadShared, FileMode::ReadExclusive, FileMode::ReadWriteExclusive}) {
        File f;
        EXPECT_EQ(f.Open(path.c_str(), mode), ruxel::test::kMissingFileError);
        EXPECT_FALSE(f.IsOpen());
        // A refused open must not leave an empty file behind, or the next mode in the loop would
        // find one.
        EXPECT_FALSE(Exists(path));
    }
    {
        File f;
        EXPECT_EQ(f.Open(path.c_str(), FileMode::CreateIfMissing), 0);
        EXPECT_TRUE(Exists(path));
        EXPECT_EQ(f.Close(), 0);
        EXPECT_EQ(ReadBytes(path), "");
    }
    {
        WriteBytes(path, "kept");
        File f;
        EXPECT_EQ(f.Open(path.c_str(), FileMode::CreateIfMissing), 0);
        EXPECT_EQ(f.Close(), 0);
        EXPECT_EQ(ReadBytes(path), "kept");
    }
}

TEST(FileOpen, RefusesBadPathsBeforeTouchingAnything) {
    TempDir dir;
    File f;
    EXPECT_EQ(f.Open(nullptr, FileMode::ReadShared), ruxel::platform::kInvalidArgumentError);
    // 259 bytes fit, 260 do not.
    std::string fits = dir.path() + "/";
    // Fills the path up to the limit, counting the directory and the slash, so the temporary
    // directory's own path has to be shorter than that.
    fits += std::string(ruxel::platform::kMaxPathBytes - fits.size(), 'a');
    ASSERT_EQ(fits.size(), 259u);
    const std::string tooLong = fits + "b";
    for (const FileMode mode : {FileMode::CreateForWrite, FileMode::CreateIfMissing}) {
        EXPECT_EQ(f.Open(tooLong.c_str(), mode), ruxel::platform::kNameTooLongError);
        EXPECT_TRUE(dir.Entries().empty());
    }
    EXPECT_EQ(f.Open(fits.c_str(), FileMode::CreateIfMissing), 0);
}

TEST(FileOpen, RefusesDirectories) {
    TempDir dir;
    File f;
    EXPECT_EQ(f.Open(dir.path().c_str(), FileMode::ReadShared), ruxel::test::kDirectoryError);
    EXPECT_EQ(f.Open(dir.path().c_str(), FileMode::CreateIfMissing), ruxel::test::kDirectoryError);
    EXPECT_NE(f.Open(dir.path().c_str(), FileMode::CreateForWrite), 0);
    EXPECT_FALSE(f.IsOpen());
}

// Which second open a first open admits, between two Files of one process.
TEST(FileSharing, ModesAdmitOnlySharedReaders) {
    const FileMode modes[] = {FileMode::ReadShared, FileMode::ReadExclusive,
                              FileMode::CreateIfMissing, FileMode::ReadWriteExclusive,
                              FileMode::CreateForWrite};
    for (const FileMode first : modes) {
        for (const FileMode second : modes) {
            TempDir dir;
            const std::string path = dir / "book";
            WriteBytes(path, "old content\r\n");
            File holder;
            ASSERT_EQ(holder.Open(path.c_str(), first), 0);
            File other;
            // Of the 25 pairs, one is admitted: a shared reader beside another.
            const bool admitted = first == FileMode::ReadShared && second == FileMode::ReadShared;
            SCOPED_TRACE(testing::Message()
                         << static_cast<int>(first) << " then " << static_cast<int>(second));
            EXPECT_EQ(other.Open(path.c_str(), second), admitted ? 0 : ruxel::test::kHeldFileError);
            EXPECT_EQ(other.IsOpen(), admitted);
            // Where sharing binds every opener, only a shared reader lets
            // the test read the file meanwhile.
            if (!ruxel::test::kMandatorySharing || first == FileMode::ReadShared) {
                EXPECT_EQ(ReadBytes(path), "old content\r\n") << "a refused open changed the file";
            }
            other.Close();
            // Abort, not Close: for a holder in CreateForWrite, Close would commit a replacement
            // to which nothing was written and leave the file empty.
            holder.Abort();
            EXPECT_EQ(ReadBytes(path), "old content\r\n");
        }
    }
}

TEST(FileReplace, CommitsNewContentAtClose) {
    TempDir dir;
    const std::string path = dir / "book";
    WriteBytes(path, "old\r\n");
    File f;
    ASSERT_EQ(f.Open(path.c_str(), FileMode::CreateForWrite), 0);
    // Reads see the present content.
    std::string old;
    EXPECT_TRUE(f.ReadAll(old));
    EXPECT_EQ(old, "old\r\n");
    // WriteText turns LF into CR LF, while Write passes its bytes on unchanged, as the content
    // after the close shows: two lines with CR LF, then raw with a bare LF.
    f.WriteText("line 1\nline 2\n");
    f.Write("raw\n");
    if (ruxel::test::kMandatorySharing) {
        // Nobody else may even read the target until the commit.
        EXPECT_FALSE(std::ifstream(path, std::ios::binary).is_open());
    } else {
        EXPECT_EQ(ReadBytes(path), "old\r\n") << "the target changed before the commit";
    }
    EXPECT_EQ(f.Close(), 0);
    EXPECT_EQ(ReadBytes(path), "line 1\r\nline 2\r\nraw\n");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"book"}) << "temporary file left";
#ifndef _WIN32
    EXPECT_EQ(ModeOf(path), 0660);
#endif
}

TEST(FileReplace, BigContentAndEmptyContent) {
    TempDir dir;
    const std::string path = dir / "book";
    std::string big;
    for (int i = 0; i < 200000; ++i) big += "line " + std::to_string(i) + "\n";
    File f;
    ASSERT_EQ(f.Open(path.c_str(), FileMode::CreateForWrite), 0);
    f.Write(big);
    // Commit is used in place of Close, and the same File opens again straight after it. That
    // second round writes nothing, so its Close leaves an empty file.
    EXPECT_EQ(f.Commit(), 0);
    EXPECT_EQ(ReadBytes(path), big);
    ASSERT_EQ(f.Open(path.c_str(), FileMode::CreateForWrite), 0);
    EXPECT_EQ(f.Close(), 0);
    EXPECT_EQ(ReadBytes(path), "");
}

#ifndef _WIN32
TEST(FileReplace, FollowsASymbolicLinkToItsRealFile) {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "real").c_str(), 0700), 0);
    const std::string real = dir / "real/book";
    WriteBytes(real, "old");
    ASSERT_EQ(::symlink("real/book", (dir / "link").c_str()), 0);
    File f;
    ASSERT_EQ(f.Open((dir / "link").c_str(), FileMode::CreateForWrite), 0);
    f.Write("new");
    ASSERT_EQ(f.Close(), 0);
    struct stat st;
    // lstat looks at the link itself; stat would follow it and could not show whether the rename
    // had put a regular file in its place.
    ASSERT_EQ(::lstat((dir / "link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadBytes(real), "new");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"link", "real"}));
}
#endif

TEST(FileReplace, FailureOfAnyStepKeepsTheOldFileWhole) {
    // Walk every operation of each kind that a replacement makes: when the
    // n-th fails, the result is that failure with the old content intact
    // and no temporary file left, or, for the steps after the rename (the
    // directory sync and the release of the old file), the new content.
    FileHookScope hooks;
    const std::string payload(200 * 1024, 'n');  // several write calls
    // Write's outcome is not looked at here: a failed write is remembered by the File and comes
    // out of Close, so the result is that of Open or Close.
    auto replace = [&](const std::string& path) {
        File f;
        int32_t result = f.Open(path.c_str(), FileMode::CreateForWrite);
        if (result == 0) {
            f.Write(payload);
            result = f.Close();
        }
        return result;
    };
    for (const FileOp kind : {FileOp::Open, FileOp::Write, FileOp::Flush, FileOp::Sync,
                              FileOp::Rename, FileOp::Close}) {
        uint64_t count = 0;
        {
            TempDir dir;
            // Clearing resets the counters as well as the armed failures, so count is what one
            // undisturbed replacement makes of this kind.
            ruxel::platform::ClearFileOpFailures();
            ASSERT_EQ(replace(dir / "book"), 0);
            count = ruxel::platform::FileOpCount(kind);
        }
        ASSERT_GT(count, 0u);
        bool failed = false;
        for (uint64_t n = 1; n <= count; ++n) {
            TempDir dir;
            const std::string path = dir / "book";
            WriteBytes(path, "old");
            ruxel::platform::FailNthFileOp(kind, n, ENOSPC);
            const int32_t result = replace(path);
            ruxel::platform::ClearFileOpFailures();
            SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind) << " n " << n);
            EXPECT_EQ(dir.Entries(), std::vector<std::string>{"book"});
            // Success is allowed, since a step after the rename can fail without harm to the
            // content, but then the new content must be complete.
            if (result == 0) {
                EXPECT_EQ(ReadBytes(path), payload);
            } else {
                failed = true;
                EXPECT_EQ(result, ENOSPC);
                EXPECT_EQ(ReadBytes(path), "old");
            }
        }
        // Without this flag the walk would also pass if replacements hid their failures and
        // delivered the new content each time.
        EXPECT_TRUE(failed) << "no failure of kind " << static_cast<int>(kind) << " was reported";
    }
}

TEST(FileReplace, SkippedDiskSyncsStillCountAndFail) {
    // Without its syncs a replacement writes, renames and counts as ever,
    // and a sync armed to fail still fails it.
    FileHookScope hooks;
    // A guard object, because a failed ASSERT leaves the test early and the setting would
    // otherwise stay on for the tests that follow.
    struct SkipScope {
        SkipScope() { ruxel::platform::SkipDiskSyncs(true); }
        ~SkipScope() { ruxel::platform::SkipDiskSyncs(false); }
    };
    auto replace = [](const std::string& path) {
        File f;
        int32_t result = f.Open(path.c_str(), FileMode::CreateForWrite);
        if (result == 0) {
            f.Write("new");
            result = f.Close();
        }
        return result;
    };
    TempDir dir;
    const std::string path = dir / "book";
    ASSERT_EQ(replace(path), 0);
    // The count of a replacement with real syncs is the measure for the skipped run below; the
    // counters are cleared in between so that the two do not add up.
    const uint64_t syncs = ruxel::platform::FileOpCount(FileOp::Sync);
    ASSERT_GT(syncs, 0u);
    ruxel::platform::ClearFileOpFailures();
    SkipScope skip;
    EXPECT_TRUE(ruxel::platform::DiskSyncsSkipped());
    WriteBytes(path, "old");
    ASSERT_EQ(replace(path), 0);
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(ruxel::platform::FileOpCount(FileOp::Sync), syncs);
    WriteBytes(path, "old");
    ruxel::platform::FailNthFileOp(FileOp::Sync, 1, ENOSPC);
    EXPECT_EQ(replace(path), ENOSPC);
    EXPECT_EQ(ReadBytes(path), "old");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"book"});
}

TEST(FileReplace, FailedReplacementOfAMissingFileLeavesNoFile) {
    FileHookScope hooks;
    TempDir dir;
    const std::string path = dir / "new";
    File f;
    ASSERT_EQ(f.Open(path.c_str(), FileMode::CreateForWrite), 0);
    EXPECT_TRUE(Exists(path)) << "the lock holds an empty file meanwhile";
    f.Write("data");
    // Armed once the open has succeeded, so the failure falls in Close. By then an empty file
    // stands at the path, and it has to go along with the temporary one, since nothing was there
    // before.
    ruxel::platform::FailNthFileOp(FileOp::Sync, 1, EIO);
    EXPECT_EQ(f.Close(), EIO);
    EXPECT_TRUE(dir.Entries().empty());
}

TEST(FileReplace, AbortAndDestructionKeepTheTarget) {
    TempDir dir;
    const std::string path = dir / "book";
    WriteBytes(path, "old");
    {
        File f;
        ASSERT_EQ(f.Open(path.c_str(), FileMode::CreateForWrite), 0);
        f.Write("new");
        f.Abort();
        EXPECT_FALSE(f.IsOpen());
    }
    {
        File f;
        // No Close or Abort follows: the destructor must drop the new content. That this open
        // succeeds also shows that Abort gave up its hold, as a second CreateForWrite on a held
        // path is refused.
        ASSERT_EQ(f.Open(path.c_str(), FileMode::CreateForWrite), 0);
        f.Write("new");
    }
    {
        File f;
        ASSERT_EQ(f.Open(path.c_str(), FileMode::CreateForWrite), 0);
        f.Write("new");
        // Hands File an error met by the caller, which Close returns in place of committing what
        // was written.
        f.FailWriting(ENOMEM);
        EXPECT_EQ(f.Close(), ENOMEM);
    }
    EXPECT_EQ(ReadBytes(path), "old");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"book"});
}

TEST(FileReplace, WritesOutsideAWriterAreRefused) {
    TempDir dir;
    WriteBytes(dir / "f", "x");
    File f;
    ASSERT_EQ(f.Open((dir / "f").c_str(), FileMode::ReadWriteExclusive), 0);
    f.Write("y");
    // ReadWriteExclusive does not take writes through Write: the error is kept in WriteError, and
    // with nothing to commit Close still succeeds.
    EXPECT_EQ(f.WriteError(), ruxel::test::kClosedFileError);
    EXPECT_EQ(f.Close(), 0);
    EXPECT_EQ(ReadBytes(dir / "f"), "x");
}

#ifndef _WIN32
TEST(FileReplace, KeepsTheOwnerAndGroupOfTheReplacedFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file another owner";
    TempDir dir;
    const std::string path = dir / "book";
    WriteBytes(path, "old");
    // The ids need no account behind them. The replacement is written by root, so without a step
    // that carries the owner over the file would end up as root's.
    ASSERT_EQ(::chown(path.c_str(), 12345, 23456), 0);
    File f;
    ASSERT_EQ(f.Open(path.c_str(), FileMode::CreateForWrite), 0);
    f.Write("new");
    ASSERT_EQ(f.Close(), 0);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 12345u);
    EXPECT_EQ(st.st_gid, 23456u);
}
#endif

#ifndef _WIN32
TEST(FilePermissions, EveryCloseLeavesMode0660) {
    // Under mask 022 a file created with 0660 would get 0640, so the mode expected below has to be
    // set explicitly. The mask belongs to the whole process and is put back at the end.
    const ::mode_t oldMask = ::umask(022);
    for (const FileMode mode :
         {FileMode::ReadShared, FileMode::ReadExclusive, FileMode::CreateIfMissing,
          FileMode::ReadWriteExclusive, FileMode::CreateForWrite}) {
        TempDir dir;
        const std::string path = dir / "f";
        WriteBytes(path, "x");
        ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
        File f;
        ASSERT_EQ(f.Open(path.c_str(), mode), 0);
        EXPECT_EQ(f.Close(), 0);
        EXPECT_EQ(ModeOf(path), 0660) << static_cast<int>(mode);
        // A file that the open creates gets the same mode.
        File g;
        ASSERT_EQ(g.Open((dir / "new").c_str(), FileMode::CreateIfMissing), 0);
        g.Close();
        EXPECT_EQ(ModeOf(dir / "new"), 0660);
    }
    ::umask(oldMask);
}
#endif

#ifndef _WIN32
TEST(FilePermissions, StepUsesTheOpenFileNotThePath) {
    // A symbolic link swapped in while the file is open must not be followed
    // by the permission step.
    TempDir dir;
    const std::string path = dir / "book";
    const std::string victim = dir / "victim";
    WriteBytes(path, "x");
    WriteBytes(victim, "secret");
    ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
    File f;
    ASSERT_EQ(f.Open(path.c_str(), FileMode::ReadShared), 0);
    // The open file moves away and a link to victim takes its name, so a chmod by path would turn
    // victim from 0600 into 0660.
    ASSERT_EQ(::rename(path.c_str(), (dir / "moved").c_str()), 0);
    ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
    f.Close();
    EXPECT_EQ(ModeOf(victim), 0600);
    EXPECT_EQ(ModeOf(dir / "moved"), 0660);
}
#endif

TEST(PathExists, FilesDirectoriesLinksAndWildcards) {
    TempDir dir;
    WriteBytes(dir / "book.dat", "");
#ifndef _WIN32
    ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
#endif
    // A dangling link counts as existing, so the entry itself is looked at and not its target. In
    // the POSIX cases a question mark stands for exactly one character: book.?at matches book.dat,
    // while book.dat? does not.
    const struct {
        std::string path;
        bool exists;
    } cases[] = {
        {dir / "book.dat", true}, {dir.path(), true},         {dir / "missing", false},
        {dir / "*.dat", true},    {dir / "book.?at", true},   {dir / "*.txt", false},
        {dir / "b*k*", true},     {dir / "missing/*", false}, {"", false},
#ifndef _WIN32
        {dir / "dangling", true}, {dir / "book.dat?", false},
#endif
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ruxel::platform::PathExists(c.path.c_str()), c.exists) << c.path;
    }
    EXPECT_FALSE(ruxel::platform::PathExists(nullptr));
    EXPECT_FALSE(ruxel::platform::PathExists(std::string(300, 'a').c_str()));
}

}  // namespace
