/*
 * Does file and memory work with direct system calls, so that it can be timed next to the
 * library's own. The functions share no state: every descriptor one of them opens is closed again
 * before it returns, and failure shows only in the return value. Order matters most in the
 * replacement, where the data must reach the disk before the new name does.
 */
#include "physical_limits.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ruxel::bench {

bool DurableReplace(const std::string& dir, const std::string& path,
                    const std::vector<char>& bytes) {
    // The target held under an exclusive lock while it is replaced.
    const int target = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
    if (target < 0) return false;
    // LOCK_NB fails at once when another open of the file holds the lock; fd then stays -1 and the
    // writing steps are skipped.
    bool ok = ::flock(target, LOCK_EX | LOCK_NB) == 0;
    const std::string temp = dir + "/.anchor-temp";
    const int fd = ok ? ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1;
    ok = fd >= 0;
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        // A write that takes 0 bytes counts as failure, since repeating it could loop forever.
        ok = n > 0;
        if (ok) {
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    // The data is synced before the rename; otherwise a crash could leave the final name on
    // incomplete content. fchmod sets 0660 whatever the umask is.
    ok = ok && ::fsync(fd) == 0 && ::fchmod(fd, 0660) == 0;
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    // Syncing the directory makes the rename itself durable.
    const int dirFd = ok ? ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (dirFd >= 0) {
        ok = ::fsync(dirFd) == 0;
        ::close(dirFd);
    }
    ::close(target);
    return ok;
}

std::vector<char> ReadWholeFile(const std::string& path) {
    std::vector<char> buffer;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return buffer;
    struct stat st;
    if (::fstat(fd, &st) == 0) buffer.resize(static_cast<std::size_t>(st.st_size));
    std::size_t have = 0;
    while (have < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + have, buffer.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        have += static_cast<std::size_t>(n);
    }
    // Drops the unread, zero-filled tail, for instance when the file shrank after fstat.
    buffer.resize(have);
    ::close(fd);
    return buffer;
}

int64_t OpenLockReadClose(const std::string& path, char* buffer, std::size_t size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    ssize_t n = -1;
    if (::fstat(fd, &st) == 0 && ::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        n = ::read(fd, buffer, size);
    }
    ::close(fd);
    return n;
}

void* FreshMemory(std::size_t bytes) {
    void* memory =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, which is not null.
    if (memory == MAP_FAILED) return nullptr;
    (void)::madvise(memory, bytes, MADV_HUGEPAGE);
    return memory;
}

void ReleaseMemory(void* memory, std::size_t bytes) { ::munmap(memory, bytes); }

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    // close stands first so that it runs even after a failed or short write.
    return ::close(fd) == 0 && ok;
}

int64_t FileSize(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

}  // namespace ruxel::bench
