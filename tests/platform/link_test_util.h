// Helpers of the tests of the symbolic-link rules: links and files that
// belong to another user, and directories of a given mode.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace ruxel::test {

// A user id that is not the caller's: the owner of another user's files and
// links in the tests that need root to make them.
inline constexpr uid_t kOtherUser = 65534;

// Whether the caller may give files and links to another user.
inline bool CanChown() { return ::geteuid() == 0; }

// Makes a directory with exactly this mode (the umask aside).
inline bool MakeDirWithMode(const std::string& path, mode_t mode) {
    return ::mkdir(path.c_str(), 0700) == 0 && ::chmod(path.c_str(), mode) == 0;
}

// Makes a symbolic link at path to target and gives the link itself to uid,
// as if that user had made it. False when either step fails (only root may
// give a link to someone else).
inline bool MakeLinkOwnedBy(const std::string& target, const std::string& path, uid_t uid) {
    return ::symlink(target.c_str(), path.c_str()) == 0 &&
           ::lchown(path.c_str(), uid, static_cast<gid_t>(-1)) == 0;
}

inline bool IsLink(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Permission bits of a file (following links), or -1.
inline int ModeBits(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

// Owner of a file (following links), or -1.
inline long OwnerOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<long>(st.st_uid);
}

}  // namespace ruxel::test
