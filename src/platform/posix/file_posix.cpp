// POSIX half of the file layer: locked opens, the system calls behind the
// buffered reads and writes (file_buffer.cpp), and the atomic replacement of
// a file.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/file.h"
#include "platform/posix/path_walk.h"

namespace ruxel::platform {

namespace {

// Opens of a target that is replaced meanwhile before a writer gives up
// (EWOULDBLOCK) rather than lock a file the path no longer names.
constexpr int kMaxLockAttempts = 8;

// While a replacement is written, its writeback is started every this many
// bytes, so that the sync at the commit waits for less.
constexpr off_t kWritebackEvery = 4 * 1024 * 1024;
// The mode every file gets at its close: owner and group read and write.
constexpr mode_t kSharedMode = 0660;
// Names tried for a replacement before giving up (each taken already).
constexpr int kMaxTempNames = 100;

// ---- The one place every file operation goes through ----------------------

// Counts one operation of a kind (CountFileOp) and tells whether the test
// hook fails it (the errno to fail with) or not (0).
int32_t Injected(FileOp op) { return CountFileOp(op); }

// Opens name in directory dir (a PathWalk's: every path is walked first).
// An open that the counting and the test hooks do not see: for a further
// try of an open they already counted.
int RawOpenAt(int dir, const char* name, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::openat(dir, name, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int SysOpenAt(int dir, const char* name, int flags, mode_t mode = 0) {
    if (const int32_t e = Injected(FileOp::Open)) {
        errno = e;
        return -1;
    }
    return RawOpenAt(dir, name, flags, mode);
}

// Creates a new file of mode 0600 in dir whose name is the template name
// with its trailing "XXXXXX" replaced by random letters and digits (an
// open, too). Returns the descriptor or -1 with errno.
int SysMakeTempAt(int dir, std::string& name) {
    if (const int32_t e = Injected(FileOp::Open)) {
        errno = e;
        return -1;
    }
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr std::size_t kRandom = 6;
    const std::size_t first = name.size() - kRandom;
    for (int attempt = 0; attempt < kMaxTempNames; ++attempt) {
        unsigned char bytes[kRandom];
        if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
            // No entropy yet: the clock and the process tell names apart,
            // and a name taken already is simply tried again.
            timespec now{};
            (void)::clock_gettime(CLOCK_MONOTONIC, &now);
            uint64_t mix = static_cast<uint64_t>(now.tv_nsec) ^
                           (static_cast<uint64_t>(::getpid()) << 32) ^
                           static_cast<uint64_t>(attempt) * 0x9E3779B97F4A7C15ull;
            for (unsigned char& b : bytes) {
                mix = mix * 6364136223846793005ull + 1442695040888963407ull;
                b = static_cast<unsigned char>(mix >> 56);
            }
        }
        for (std::size_t i = 0; i < kRandom; ++i) {
            name[first + i] = kLetters[bytes[i] % (sizeof kLetters - 1)];
        }
        int fd;
        do {
            fd = ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

ssize_t SysRead(int fd, char* buffer, std::size_t bytes) {
    if (const int32_t e = Injected(FileOp::Read)) {
        errno = e;
        return -1;
    }
    ssize_t n;
    do {
        n = ::read(fd, buffer, bytes);
    } while (n < 0 && errno == EINTR);
    return n;
}

// Writes all bytes, one counted operation per write call. Returns 0 or the
// errno of the failure (a write that stores nothing counts as EIO).
int32_t SysWriteAll(int fd, const char* data, std::size_t bytes) {
    while (bytes > 0) {
        if (const int32_t e = Injected(FileOp::Write)) return e;
        const ssize_t n = ::write(fd, data, bytes);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        data += n;
        bytes -= static_cast<std::size_t>(n);
    }
    return 0;
}

// After `wrote` more bytes went to fd: each time the file passes a multiple
// of kWritebackEvery, asks the system to start writing out what it holds
// (without waiting). Only a hint: a failure changes nothing.
void StartWriteback([[maybe_unused]] int fd, [[maybe_unused]] std::size_t wrote) {
#if defined(__linux__)
    if (DiskSyncsSkipped()) return;
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    if (end < 0) return;
    const off_t before = end - static_cast<off_t>(wrote);
    if (before / kWritebackEvery != end / kWritebackEvery) {
        (void)::sync_file_range(fd, 0, end, SYNC_FILE_RANGE_WRITE);
    }
#endif
}

int SysFsync(int fd) {
    if (const int32_t e = Injected(FileOp::Sync)) {
        errno = e;
        return -1;
    }
    if (DiskSyncsSkipped()) return 0;
    return ::fsync(fd);
}

// Renames from to to, both names in directory dir.
int SysRename(int dir, const std::string& from, const std::string& to) {
    if (const int32_t e = Injected(FileOp::Rename)) {
        errno = e;
        return -1;
    }
    return ::renameat(dir, from.c_str(), dir, to.c_str());
}

// Closes fd; the descriptor is released even when the close reports an
// error (as close does on Linux).
int SysClose(int fd) {
    const int32_t injected = Injected(FileOp::Close);
    const int rc = ::close(fd);
    if (injected != 0) {
        errno = injected;
        return -1;
    }
    if (rc != 0 && errno == EINTR) return 0;  // the descriptor is gone all the same
    return rc;
}

// ---- Helpers ----------------------------------------------------------------

// Takes the advisory lock without waiting. Returns EWOULDBLOCK when someone
// else's lock stands in the way; a file system without locks opens the file
// without the sharing rules.
int32_t Lock(int fd, bool exclusive) {
    for (;;) {
        if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return 0;
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return EWOULDBLOCK;
        return 0;
    }
}

// 0 for a regular file, else the errno that refuses it. Stores the file's
// permission bits in mode and its owner in owner.
int32_t RegularFileError(int fd, uint32_t& mode, uint32_t& owner) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    mode = static_cast<uint32_t>(st.st_mode & 07777);
    owner = static_cast<uint32_t>(st.st_uid);
    return 0;
}

// True when fd is the file that name in directory dir names now.
bool SameFile(int fd, int dir, const std::string& name) {
    struct stat a, b;
    if (::fstat(fd, &a) != 0 || ::fstatat(dir, name.c_str(), &b, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Gives the replacement the owner and group of the file it replaces (the
// owner only when the process may; the group when the process belongs to
// it). Failures are ignored.
void KeepOwnership(int from, int to) {
    struct stat old, now;
    if (::fstat(from, &old) != 0 || ::fstat(to, &now) != 0) return;
    if (old.st_uid == now.st_uid && old.st_gid == now.st_gid) return;
    if (::fchown(to, old.st_uid, old.st_gid) == 0) return;
    // A failure leaves the group as it is (the result is tested only because
    // the fortified C library asks for it).
    if (old.st_gid != now.st_gid && ::fchown(to, static_cast<uid_t>(-1), old.st_gid) != 0) return;
}

// The permission step on an open file: mode 0660. A file that had it when
// it was opened is left alone (changing a mode dirties the inode, the
// costliest call of a small read); a change by someone else meanwhile is
// the same as one made just after the close. Another user's file keeps its
// mode: its owner decides who may read it (and a process with the rights to
// change it anyway must not open it up to a group). The owner is asked only
// when the mode would change, so that the usual close costs no extra call.
void ShareMode(int fd, uint32_t modeAtOpen, uint32_t ownerAtOpen) {
    if (modeAtOpen == kSharedMode || ownerAtOpen != static_cast<uint32_t>(::geteuid())) return;
    (void)::fchmod(fd, kSharedMode);
}

// Makes the rename durable. Failures are ignored: the new content is already
// in place and complete.
void SyncDirectory(int dir) {
    const int fd = SysOpenAt(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)SysFsync(fd);
    (void)SysClose(fd);
}

// "*" matches any run of bytes, "?" any one byte; everything else itself.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

// ---- File ---------------------------------------------------------------------

namespace {

// OpenForReading's open of path by the walk under the link rules, with the
// open flags given: 0 with fd the descriptor, or the errno of the refusal.
// counted: the open was counted already (and may not be failed again).
int32_t OpenByWalk(const char* path, FileMode mode, int flags, bool counted, int& fd) {
    PathWalk walk;
    // Walks with the last component as it is, or followed when it is a
    // link, and opens it; the write test also asks whether the directory
    // takes a replacement. One open is counted (and may be failed by the
    // test hooks) however many tries it takes.
    const auto walkAndOpen = [&](PathWalk::Last last) -> int32_t {
        if (const int32_t e = walk.Walk(path, last)) return e;
        if (mode == FileMode::ReadWriteExclusive &&
            ::faccessat(walk.dir(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
            return errno;
        }
        fd = counted ? RawOpenAt(walk.dir(), walk.name(), flags)
                     : SysOpenAt(walk.dir(), walk.name(), flags);
        counted = true;
        return 0;
    };
    // Mostly the last component is no link, which the open itself tells; a
    // link there (ELOOP) is followed by a second walk under the link rules,
    // and one put in place since that walk is refused.
    if (const int32_t e = walkAndOpen(PathWalk::Last::Kept)) return e;
    if (fd < 0 && errno == ELOOP) {
        if (const int32_t e = walkAndOpen(PathWalk::Last::Followed)) return e;
    }
    const char* name = walk.name();
    if (fd < 0 && errno == ENOENT && mode == FileMode::CreateIfMissing) {
        // Never create a file through a dangling symbolic link (O_EXCL also
        // refuses one put in place meanwhile).
        if (walk.followedLast()) return ELOOP;
        fd = SysOpenAt(walk.dir(), name, flags | O_CREAT | O_EXCL, kSharedMode);
        if (fd < 0 && errno == EEXIST) fd = SysOpenAt(walk.dir(), name, flags);
    }
    return fd < 0 ? errno : 0;
}

}  // namespace

int32_t File::OpenForReading(const char* path, FileMode mode) {
    // Every link of the path, the last component's too, is followed by the
    // walk under the link rules, never by the system. Walked before the
    // open: nothing may allocate (and throw) while the descriptor and its
    // lock are held here.
    const int access = mode == FileMode::ReadWriteExclusive ? O_RDWR : O_RDONLY;
    // O_NONBLOCK: a FIFO must not make the open wait; it is refused below.
    // O_NOFOLLOW: a link in the last place is never followed by the system.
    const int flags = access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
    // A plain read of a path without any link needs no walk at all (nor the
    // walk's buffers, set up only when it is needed).
    int fd = -1;
    bool counted = false;
    const bool plainRead = mode == FileMode::ReadShared || mode == FileMode::ReadExclusive;
    if (plainRead) {
        if (const int32_t e = Injected(FileOp::Open)) return e;
        counted = true;
        fd = OpenWithoutAnyLink(path, flags);
    }
    if (fd < 0) {
        if (const int32_t e = OpenByWalk(path, mode, flags, counted, fd)) return e;
    }
    int32_t error = RegularFileError(fd, modeAtOpen_, ownerAtOpen_);
    if (error == 0) error = Lock(fd, mode != FileMode::ReadShared);
    if (error != 0) {
        (void)SysClose(fd);
        return error;
    }
    fd_ = fd;
    state_ = State::Reading;
    return 0;
}

int32_t File::OpenForWriting(const char* path) {
    // The real file, found by a walk that follows every link under the link
    // rules; the opens, the replacement and the rename happen in the
    // directory it found. Every allocation comes before the open: once the
    // target is open and locked, nothing may throw and leave the descriptor
    // (and its lock) behind.
    PathWalk walk;
    if (const int32_t e = walk.Walk(path, PathWalk::Last::Followed)) return e;
    std::string target = walk.name();
    std::string temp = ".ruxelab-XXXXXX";
    const int dir = walk.dir();
    // O_NOFOLLOW: a link put in place of the real file since the walk is
    // refused (ELOOP), not followed unchecked.
    const int flags = O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
    bool created = false;
    int fd = -1;
    int32_t error = 0;
    // Another writer may rename its replacement over the target between our
    // open and our lock; the lock then holds a file that is no longer the
    // target, and what we read from it would be stale. Open again until the
    // locked file is the one the path names; a target that keeps changing
    // refuses the open (EWOULDBLOCK, as when another writer holds it).
    for (int attempt = 0;; ++attempt) {
        created = false;
        fd = SysOpenAt(dir, target.c_str(), flags);
        if (fd < 0 && errno == ENOENT) {
            // Never create a file through a dangling symbolic link.
            if (walk.followedLast()) return ELOOP;
            fd = SysOpenAt(dir, target.c_str(), flags | O_CREAT | O_EXCL, kSharedMode);
            if (fd >= 0) {
                created = true;
            } else if (errno == EEXIST) {
                fd = SysOpenAt(dir, target.c_str(), flags);
            }
        }
        if (fd < 0) return errno;
        // The lock comes before anything that could change the target.
        error = RegularFileError(fd, modeAtOpen_, ownerAtOpen_);
        if (error == 0) error = Lock(fd, true);
        if (error != 0) {
            (void)SysClose(fd);
            return error;
        }
        const Hooks& hooks = TestHooks();
        if (hooks.writerLocked != nullptr) hooks.writerLocked(path, hooks.writerLockedContext);
        if (SameFile(fd, dir, target)) break;
        (void)SysClose(fd);
        if (attempt == kMaxLockAttempts) return EWOULDBLOCK;
    }
    const int tempFd = SysMakeTempAt(dir, temp);
    if (tempFd < 0) {
        error = errno;
        if (created && SameFile(fd, dir, target)) (void)::unlinkat(dir, target.c_str(), 0);
        (void)SysClose(fd);
        return error;
    }
    (void)Lock(tempFd, true);
    fd_ = fd;
    tempFd_ = tempFd;
    dirFd_ = walk.ReleaseDir();
    target_ = std::move(target);
    tempPath_ = std::move(temp);
    createdTarget_ = created;
    state_ = State::Writing;
    return 0;
}

// ---- File: the system calls ---------------------------------------------------

int32_t File::ReadChunk(char* buffer, std::size_t size, std::size_t& got) {
    const ssize_t n = SysRead(fd_, buffer, size);
    if (n < 0) return errno != 0 ? errno : EIO;
    got = static_cast<std::size_t>(n);
    return 0;
}

int32_t File::WriteOut(const char* data, std::size_t bytes) {
    if (const int32_t e = SysWriteAll(tempFd_, data, bytes)) return e;
    StartWriteback(tempFd_, bytes);
    return 0;
}

int32_t File::SeekToStart() {
    if (::lseek(fd_, 0, SEEK_SET) < 0) return errno;
    return 0;
}

int32_t File::CommitReplacement() {
    int32_t error = writeError_;
    if (error == 0 && !prepared_) {
        if (const int32_t e = Injected(FileOp::Flush)) {
            error = e;
        } else if (!FlushBuffer()) {
            error = writeError_;
        }
    }
    if (error == 0 && !prepared_ && SysFsync(tempFd_) != 0) error = errno;
    if (error == 0 && !prepared_) {
        if (!createdTarget_) KeepOwnership(fd_, tempFd_);
        (void)::fchmod(tempFd_, ReplacementMode());
        const int fd = tempFd_;
        tempFd_ = -1;
        if (SysClose(fd) != 0) error = errno;
    }
    if (error == 0 && SysRename(dirFd_, tempPath_, target_) != 0) error = errno;
    if (error != 0) {
        AbandonReplacement();
        return error;
    }
    tempPath_.clear();
    SyncDirectory(dirFd_);
    // The old file's descriptor only held the lock; its content is gone.
    (void)SysClose(fd_);
    fd_ = -1;
    CloseDirectory();
    Reset();
    return 0;
}

unsigned File::ReplacementMode() const {
    struct stat old;
    const bool keep =
        permissions_ == FilePermissions::Keep || ownerAtOpen_ != static_cast<uint32_t>(::geteuid());
    if (keep && !createdTarget_ && ::fstat(fd_, &old) == 0) return old.st_mode & 07777;
    return kSharedMode;
}

void File::ReleaseReading() {
    if (permissions_ == FilePermissions::Shared) ShareMode(fd_, modeAtOpen_, ownerAtOpen_);
    (void)SysClose(fd_);
    fd_ = -1;
    Reset();
}

void File::AbandonReplacement() {
    if (tempFd_ >= 0) (void)SysClose(tempFd_);
    tempFd_ = -1;
    if (!tempPath_.empty()) (void)::unlinkat(dirFd_, tempPath_.c_str(), 0);
    if (fd_ >= 0) {
        if (createdTarget_ && SameFile(fd_, dirFd_, target_)) {
            (void)::unlinkat(dirFd_, target_.c_str(), 0);
        } else if (permissions_ == FilePermissions::Shared) {
            ShareMode(fd_, modeAtOpen_, ownerAtOpen_);
        }
        (void)SysClose(fd_);
        fd_ = -1;
    }
    CloseDirectory();
    Reset();
}

void File::CloseDirectory() {
    if (dirFd_ >= 0) (void)::close(dirFd_);
    dirFd_ = -1;
}

int32_t File::Prepare() {
    if (state_ != State::Writing) return EBADF;
    int32_t error = writeError_;
    if (error == 0) {
        if (const int32_t e = Injected(FileOp::Flush)) {
            error = e;
        } else if (!FlushBuffer()) {
            error = writeError_;
        }
    }
    if (error == 0 && SysFsync(tempFd_) != 0) error = errno;
    if (error == 0) {
        if (!createdTarget_) KeepOwnership(fd_, tempFd_);
        (void)::fchmod(tempFd_, ReplacementMode());
        const int fd = tempFd_;
        tempFd_ = -1;
        if (SysClose(fd) != 0) error = errno;
    }
    if (error != 0) {
        AbandonReplacement();
        return error;
    }
    // Close has only the rename left to do.
    prepared_ = true;
    return 0;
}

// ---- Existence ---------------------------------------------------------------

bool PathExists(const char* path) {
    if (path == nullptr || ::strnlen(path, kMaxPathBytes + 1) > kMaxPathBytes) return false;
    // The directories are walked under the link rules: a path through a
    // link that may not be followed names nothing.
    PathWalk walk;
    if (walk.Walk(path, PathWalk::Last::Kept) != 0) return false;
    const std::string_view name = walk.name();
    if (name.find_first_of("*?") == std::string_view::npos) {
        struct stat st;
        return ::fstatat(walk.dir(), walk.name(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    }
    const int fd = ::openat(walk.dir(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* d = ::fdopendir(fd);
    if (d == nullptr) {
        (void)::close(fd);
        return false;
    }
    bool found = false;
    while (const dirent* entry = ::readdir(d)) {
        if (WildcardMatch(name, entry->d_name)) {
            found = true;
            break;
        }
    }
    ::closedir(d);
    return found;
}

}  // namespace ruxel::platform
