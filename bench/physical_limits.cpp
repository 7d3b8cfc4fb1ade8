/*
 * Wraps the bare system calls that serve as yardsticks for the library, with as little work around
 * them as possible. The file functions open and close their own descriptor on each call, while the
 * buffers for line splitting and card reading belong to the caller, so that their allocation can
 * stay out of the timing.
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

int64_t ReadAndSplitLines(const std::string& path, std::vector<char>& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return -1;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    // The spare byte leaves room for the read that returns 0 at the end of the file, so a file of
    // the expected size needs no second resize.
    if (buffer.size() < size + 1) buffer.resize(size + 1);
    std::size_t have = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data() + have, buffer.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return -1;
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
        // A full buffer would make the next read ask for 0 bytes and look like the end of the
        // file.
        if (have == buffer.size()) buffer.resize(buffer.size() * 2);
    }
    ::close(fd);
    int64_t lines = 0;
    const char* p = buffer.data();
    const char* end = p + have;
    while (p < end) {
        const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        // Counted before the check, so a last line without a newline counts too: "a\nb" has 2
        // lines, an empty file 0.
        ++lines;
        if (lf == nullptr) break;
        p = static_cast<const char*>(lf) + 1;
    }
    return lines;
}

bool WriteAndSync(const std::string& path, const std::vector<char>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
    if (fd < 0) return false;
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    // close runs first in the expression, so the descriptor is released even when fsync failed.
    return ::close(fd) == 0 && synced;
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
    // Cuts off the zero bytes left over when the file yielded less than fstat promised.
    buffer.resize(have);
    ::close(fd);
    return buffer;
}

int64_t OpenLockReadClose(const std::string& path, char* buffer, std::size_t size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    ssize_t n = -1;
    // LOCK_NB makes a lock held elsewhere a failure (-1) instead of a wait that would be timed.
    if (::fstat(fd, &st) == 0 && ::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        n = ::read(fd, buffer, size);
    }
    ::close(fd);
    return n;
}

void* FreshMemory(std::size_t bytes) {
    void* memory =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // Only a hint: the mapping works with ordinary pages too, so the result is ignored.
    if (memory == MAP_FAILED) return nullptr;
    (void)::madvise(memory, bytes, MADV_HUGEPAGE);
    return memory;
}

void ReleaseMemory(void* memory, std::size_t bytes) { ::munmap(memory, bytes); }

int64_t FileSize(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

}  // namespace ruxel::bench
