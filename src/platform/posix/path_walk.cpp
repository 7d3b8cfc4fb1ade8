// The walk of a path one directory at a time, following links itself.
#include "platform/posix/path_walk.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace ruxel::platform {

int OpenWithoutAnyLink(const char* path, int flags) {
    struct open_how how = {};
    how.flags = static_cast<uint64_t>(flags);
    how.resolve = RESOLVE_NO_SYMLINKS;
    long fd;
    do {
        fd = ::syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? -1 : static_cast<int>(fd);
}

namespace {

// Links followed in one walk before it gives up (as the system does).
constexpr int kMaxLinks = 40;
// A directory to walk on from; an entry looked at without following it
// (a link is opened itself).
constexpr int kDirectoryFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
constexpr int kEntryFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

int OpenAt(int dir, const char* name, int flags) {
    int fd;
    do {
        fd = ::openat(dir, name, flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// 0 when the link (link: its fstat) held by directory dir may be followed:
// it belongs to the effective user or to root, or nobody but its owner may
// write the directory, so that no other user can have put it there. Else
// EACCES.
int32_t LinkRefusal(int dir, const struct stat& link) {
    if (link.st_uid == ::geteuid() || link.st_uid == 0) return 0;
    struct stat d;
    if (::fstat(dir, &d) != 0) return errno;
    return (d.st_mode & (S_IWGRP | S_IWOTH)) == 0 ? 0 : EACCES;
}

// A descriptor closed when the holder goes.
class Descriptor {
 public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { reset(-1); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

 private:
    int fd_;
};

bool IsDots(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The directory that holds the last component of path[0, size), opened in
// one call when no link stands anywhere on the way to it (the kernel's
// RESOLVE_NO_SYMLINKS), with *last set to where the last component starts.
// -1 when that does not apply (a trailing "/", "." or "..", a path of one
// component after "/") or the call fails for any reason (a link on the way,
// a missing directory, a kernel without openat2): the caller then walks.
int OpenDirectoryWithoutLinks(const char* path, std::size_t size, std::size_t* last) {
    std::size_t slash = size;
    while (slash > 0 && path[slash - 1] != '/') --slash;
    const char* name = path + slash;
    const std::size_t nameLength = size - slash;
    if (nameLength == 0 ||
        (name[0] == '.' && (nameLength == 1 || (nameLength == 2 && name[1] == '.')))) {
        return -1;
    }
    char dir[PATH_MAX];
    if (slash == 0) {
        std::strcpy(dir, ".");
    } else {
        std::memcpy(dir, path, slash);
        dir[slash] = '\0';
    }
    const int fd = OpenWithoutAnyLink(dir, kDirectoryFlags);
    if (fd < 0) return -1;
    *last = slash;
    return fd;
}

}  // namespace

PathWalk::~PathWalk() { Enter(-1); }

int PathWalk::ReleaseDir() { return std::exchange(dir_, -1); }

void PathWalk::Enter(int fd) {
    if (dir_ >= 0) ::close(dir_);
    dir_ = fd;
}

int32_t PathWalk::Expand(int fd) {
    char target[PATH_MAX];
    const ssize_t read = ::readlinkat(fd, "", target, sizeof target);
    if (read < 0) return errno;
    if (read == 0) return ENOENT;
    const auto n = static_cast<std::size_t>(read);
    // The rest starts with the "/" after the link's name, or is empty.
    const std::size_t rest = size_ - next_;
    if (n >= sizeof target || n + rest > sizeof rest_) return ENAMETOOLONG;
    const std::size_t restFromLink = fromLinkEnd_ > next_ ? fromLinkEnd_ - next_ : 0;
    std::memmove(rest_ + n, rest_ + next_, rest);
    std::memcpy(rest_, target, n);
    next_ = 0;
    size_ = n + rest;
    fromLinkEnd_ = n + restFromLink;
    if (target[0] == '/') {
        Enter(OpenAt(AT_FDCWD, "/", kDirectoryFlags));
        if (dir_ < 0) return errno;
    }
    return 0;
}

int32_t PathWalk::Walk(const char* path, Last last, bool createMissing) {
    Enter(-1);
    name_[0] = '\0';
    followedLast_ = false;
    next_ = size_ = fromLinkEnd_ = 0;
    if (path == nullptr || path[0] == '\0') return ENOENT;
    const std::size_t length = ::strnlen(path, sizeof rest_);
    if (length == sizeof rest_) return ENAMETOOLONG;
    std::memcpy(rest_, path, length);
    size_ = length;
    // Most paths have no link on the way to their last component: then one
    // call reaches its directory, and only the last component is walked.
    std::size_t lastStart = 0;
    const int direct =
        last == Last::Directory ? -1 : OpenDirectoryWithoutLinks(rest_, size_, &lastStart);
    if (direct >= 0) {
        Enter(direct);
        next_ = lastStart;
    } else {
        Enter(OpenAt(AT_FDCWD, path[0] == '/' ? "/" : ".", kDirectoryFlags));
        if (dir_ < 0) return errno;
    }
    int links = 0;
    for (;;) {
        while (next_ < size_ && rest_[next_] == '/') ++next_;
        if (next_ == size_) {
            // The path ends with a directory: the name is that directory.
            std::strcpy(name_, ".");
            return 0;
        }
        const std::size_t start = next_;
        while (next_ < size_ && rest_[next_] != '/') ++next_;
        const std::size_t length = next_ - start;
        if (length > NAME_MAX) return ENAMETOOLONG;
        std::memcpy(name_, rest_ + start, length);
        name_[length] = '\0';
        const bool fromLink = start < fromLinkEnd_;
        // The last component is a name in a directory; a trailing "/", "."
        // or ".." make it a directory to walk into, as does Last::Directory.
        const bool isLast = next_ == size_ && last != Last::Directory && !IsDots(name_);
        if (isLast && last == Last::Kept) return 0;
        Descriptor entry(OpenAt(dir_, name_, kEntryFlags));
        if (entry.get() < 0 && errno == ENOENT) {
            if (isLast) return 0;  // missing: the caller may create it
            if (!createMissing || fromLink) return ENOENT;
            if (::mkdirat(dir_, name_, 0700) != 0 && errno != EEXIST) return errno;
            entry.reset(OpenAt(dir_, name_, kEntryFlags));
        }
        if (entry.get() < 0) return errno;
        struct stat st;
        if (::fstat(entry.get(), &st) != 0) return errno;
        if (S_ISLNK(st.st_mode)) {
            if (const int32_t e = LinkRefusal(dir_, st)) return e;
            if (++links > kMaxLinks) return ELOOP;
            if (isLast) followedLast_ = true;
            if (const int32_t e = Expand(entry.get())) return e;
            continue;
        }
        if (isLast) return 0;  // a file (or directory) that is not a link
        if (!S_ISDIR(st.st_mode)) return ENOTDIR;
        Enter(entry.release());
    }
}

}  // namespace ruxel::platform
