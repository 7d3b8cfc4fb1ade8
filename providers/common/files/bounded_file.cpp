/*
 * ReadBoundedFile opens a path through OpenFile, checks the open descriptor with fstat, then reads
 * until the file ends or passes the cap. Checking the descriptor instead of the path means that
 * the type and size belong to the very file being read. Helpers return failures as a ReadResult
 * holding a status and an errno, and the descriptor is closed on each path once it is open. The
 * byte buffer is filled only on success.
 */
#include "bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace ruxelfiles {

namespace {

constexpr std::size_t kProbeBytes = 4096;

ReadResult Failed(ReadStatus status, int error) { return ReadResult{status, error}; }

ReadResult OpenFailure(int error) {
    // ENOTDIR counts as missing too: when a parent in the path is a plain file, nothing can exist
    // below it.
    return Failed(
        error == ENOENT || error == ENOTDIR ? ReadStatus::kMissing : ReadStatus::kUnreadable,
        error);
}

// Opens the file for reading without following a link that links forbids.
int OpenFile(const std::string& path, LinkRule links, ReadResult& failure) {
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (links == LinkRule::kFollow) {
        const int fd = open(path.c_str(), kFlags);
        if (fd < 0) failure = OpenFailure(errno);
        return fd;
    }
    int fd = open(path.c_str(), kFlags | O_NOFOLLOW);
    if (fd >= 0) return fd;
    // With O_NOFOLLOW, open reports ELOOP when the last path component is a link, so only that
    // error leads on to the ownership check.
    if (errno != ELOOP) {
        failure = OpenFailure(errno);
        return -1;
    }
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0) {
        failure = OpenFailure(errno);
        return -1;
    }
    if (link.st_uid != geteuid() && link.st_uid != 0) {
        failure = Failed(ReadStatus::kForeignLink, EPERM);
        return -1;
    }
    fd = open(path.c_str(), kFlags);
    if (fd < 0) failure = OpenFailure(errno);
    return fd;
}

}  // namespace

ReadResult ReadBoundedFile(const std::string& path, std::size_t maxBytes, LinkRule links,
                           std::string& bytes) {
    bytes.clear();
    ReadResult result;
    const int fd = OpenFile(path, links, result);
    if (fd < 0) return result;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        result = Failed(ReadStatus::kUnreadable, errno);
    } else if (!S_ISREG(st.st_mode)) {
        result = Failed(ReadStatus::kNotRegular, S_ISDIR(st.st_mode) ? EISDIR : ENODEV);
    } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        result = Failed(ReadStatus::kTooLarge, EFBIG);
    }
    if (result.status != ReadStatus::kOk) {
        close(fd);
        return result;
    }
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    char probe[kProbeBytes];
    for (;;) {
        // Past the size fstat gave, the file has grown: read on through a
        // small probe (no zero-filled growth of the buffer for the read
        // that only finds the end), up to one byte past the cap.
        const bool growing = done >= bytes.size();
        if (growing && done > maxBytes) break;
        char* target = growing ? probe : bytes.data() + done;
        // With a cap of 10 and 10 bytes read, room is 1: a read of 0 accepts the file, a read of 1
        // makes done 11 and the file too large.
        const std::size_t room =
            growing ? std::min(sizeof probe, maxBytes + 1 - done) : bytes.size() - done;
        const ssize_t n = read(fd, target, room);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result = Failed(ReadStatus::kUnreadable, errno);
            break;
        }
        if (n == 0) break;
        if (growing) bytes.append(probe, static_cast<std::size_t>(n));
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    // A file that shrank after fstat ends early, and this cuts off the zero bytes left from the
    // first resize.
    bytes.resize(done);
    if (result.status == ReadStatus::kOk && done > maxBytes) {
        result = Failed(ReadStatus::kTooLarge, EFBIG);
    }
    if (result.status != ReadStatus::kOk) bytes.clear();
    return result;
}

}  // namespace ruxelfiles
