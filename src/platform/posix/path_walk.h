// Finding what a path names without letting the system follow a link.
//
// The system follows every symbolic link of a path on its own, including
// one that another user planted in a directory they may write (a shared
// data directory, /tmp): such a link could aim our reads, writes, new files
// and permission steps at any file the caller may reach. PathWalk opens the
// path one directory at a time (openat with O_NOFOLLOW, from "/" for an
// absolute path, else from the current directory) and follows each link
// itself, under one rule, wherever the link stands in the path:
//   - a link owned by the effective user or by root is followed;
//   - any other link only when the directory that holds it is writable by
//     nobody but its owner (no group or other write bit);
//   - otherwise the walk is refused with EACCES.
// At most 40 links are followed in one walk (ELOOP beyond). The result is a
// descriptor of the directory that holds the last component and the name
// of that component in it, so that the caller opens, creates, renames and
// removes relative to a directory that was checked (nothing can swap a link
// into the path between the check and the use).
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

namespace ruxel::platform {

// Opens path (flags as for open, no O_CREAT) in one call when no link
// stands anywhere in it, the last component included (the kernel's
// RESOLVE_NO_SYMLINKS): what the walk below would reach, without it.
// -1 for anything else (a link, a missing file, a kernel without openat2);
// the caller then walks, which gives the precise answer.
int OpenWithoutAnyLink(const char* path, int flags);

class PathWalk {
 public:
    // What the walk does with the last component of the path.
    enum class Last {
        Kept,      // left as it is, link or not (the caller looks at it)
        Followed,  // a link there is followed too, under the same rule
        Directory  // it is a directory too: dir() is it, name() is "."
    };

    PathWalk() = default;
    ~PathWalk();
    PathWalk(const PathWalk&) = delete;
    PathWalk& operator=(const PathWalk&) = delete;

    // Walks path. With createMissing, a missing directory is made (mode
    // 0700; one made meanwhile by someone else does as well), but never one
    // that a link's target names. Returns 0, or the errno that ends the
    // walk: ENOENT for an empty path or a missing directory, ENOTDIR for a
    // file where a directory should be, EACCES for a link that may not be
    // followed, ELOOP for too many links, ENAMETOOLONG for a component or a
    // path with its links' targets that exceeds the system's limits. A
    // missing last component is no error: name() then names nothing yet.
    // Nothing is allocated.
    int32_t Walk(const char* path, Last last, bool createMissing = false);

    // The directory that holds the last component (an O_PATH descriptor:
    // usable as the directory of the *at calls and with fstat), or -1
    // before a successful walk. Closed with the PathWalk.
    int dir() const { return dir_; }
    // The last component, relative to dir(); "." when the path ends with a
    // directory ("/", "a/", "a/..").
    const char* name() const { return name_; }
    // True when the last component was a link that the walk followed.
    bool followedLast() const { return followedLast_; }
    // Hands dir() over to the caller, who closes it.
    int ReleaseDir();

 private:
    // Replaces dir_ by fd (closing the old one).
    void Enter(int fd);
    // Puts the target of the link open at fd before the rest still to
    // walk; 0 or an errno.
    int32_t Expand(int fd);

    int dir_ = -1;
    char name_[NAME_MAX + 1] = {};
    bool followedLast_ = false;
    // What is still to walk: rest_[next_, size_); the bytes before
    // fromLinkEnd_ come from links' targets.
    char rest_[PATH_MAX] = {};
    std::size_t next_ = 0;
    std::size_t size_ = 0;
    std::size_t fromLinkEnd_ = 0;
};

}  // namespace ruxel::platform
