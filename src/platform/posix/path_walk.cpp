// The walk of a path one directory at a time, following links itself.
#include "platform/posix/path_walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace ruxel::platform {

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

// A component still to walk; fromLink: it comes from a link's target, so a
// missing one is never created (nothing is made through a dangling link).
struct Part {
    std::string name;
    bool fromLink;
};

// Puts the components of path on top of those still to walk, the first one
// on top. A path that ends with a directory ("a/", "a/.", "a/..") gets "."
// as its last component, so that the last component is always a name in
// the directory reached.
void PushComponents(std::string_view path, bool fromLink, std::vector<Part>& pending) {
    std::vector<Part> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.push_back({std::string(path.substr(start, end - start)), fromLink});
        start = end + 1;
    }
    if (parts.empty() || path.back() == '/' || parts.back().name == "..") {
        parts.push_back({".", fromLink});
    }
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) pending.push_back(std::move(*it));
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

// The target of the link open at fd (O_PATH), into target. 0 or an errno.
int32_t ReadLink(int fd, std::string& target) {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlinkat(fd, "", buffer, sizeof buffer);
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) >= sizeof buffer) return ENAMETOOLONG;
    if (n == 0) return ENOENT;
    target.assign(buffer, static_cast<std::size_t>(n));
    return 0;
}

// A descriptor closed when the holder goes.
class Descriptor {
 public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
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

}  // namespace

PathWalk::~PathWalk() {
    if (dir_ >= 0) ::close(dir_);
}

int PathWalk::ReleaseDir() { return std::exchange(dir_, -1); }

void PathWalk::Enter(int fd) {
    if (dir_ >= 0) ::close(dir_);
    dir_ = fd;
}

int32_t PathWalk::Walk(const char* path, Last last, bool createMissing) {
    try {
        return WalkComponents(path, last, createMissing);
    } catch (const std::bad_alloc&) {
        Enter(-1);
        return ENOMEM;
    }
}

int32_t PathWalk::WalkComponents(const char* path, Last last, bool createMissing) {
    Enter(-1);
    name_.clear();
    followedLast_ = false;
    if (path == nullptr || path[0] == '\0') return ENOENT;
    Enter(OpenAt(AT_FDCWD, path[0] == '/' ? "/" : ".", kDirectoryFlags));
    if (dir_ < 0) return errno;
    std::vector<Part> pending;
    PushComponents(path, false, pending);
    // Every component of a directory path is walked into; the name left is
    // the directory itself.
    if (last == Last::Directory) pending.insert(pending.begin(), Part{".", false});
    int links = 0;
    while (!pending.empty()) {
        Part part = std::move(pending.back());
        pending.pop_back();
        const bool isLast = pending.empty();
        if (isLast && last != Last::Followed) {
            name_ = std::move(part.name);
            return 0;
        }
        Descriptor entry(OpenAt(dir_, part.name.c_str(), kEntryFlags));
        if (entry.get() < 0 && errno == ENOENT) {
            if (isLast) {  // missing: the caller may create it
                name_ = std::move(part.name);
                return 0;
            }
            if (!createMissing || part.fromLink) return ENOENT;
            if (::mkdirat(dir_, part.name.c_str(), 0700) != 0 && errno != EEXIST) return errno;
            entry.reset(OpenAt(dir_, part.name.c_str(), kEntryFlags));
        }
        if (entry.get() < 0) return errno;
        struct stat st;
        if (::fstat(entry.get(), &st) != 0) return errno;
        if (S_ISLNK(st.st_mode)) {
            if (const int32_t e = LinkRefusal(dir_, st)) return e;
            if (++links > kMaxLinks) return ELOOP;
            std::string target;
            if (const int32_t e = ReadLink(entry.get(), target)) return e;
            if (isLast) followedLast_ = true;
            if (target[0] == '/') {
                Enter(OpenAt(AT_FDCWD, "/", kDirectoryFlags));
                if (dir_ < 0) return errno;
            }
            PushComponents(target, true, pending);
            continue;
        }
        if (isLast) {  // a file (or directory) that is not a link
            name_ = std::move(part.name);
            return 0;
        }
        if (!S_ISDIR(st.st_mode)) return ENOTDIR;
        Enter(entry.release());
    }
    return 0;
}

}  // namespace ruxel::platform
