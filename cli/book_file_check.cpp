#include "book_file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "errors.h"

namespace ruxcli {

namespace {

// Enough of the file to hold its first line even after blank lines.
constexpr size_t kHeadBytes = 4096;

constexpr std::string_view kBookBegins[] = {"BEGIN:GROUP", "BEGIN:ADDRESS"};

bool StartsAsBook(std::string_view head) {
    if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
    const size_t start = head.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return true;  // blank lines only
    head.remove_prefix(start);
    std::string_view line = head.substr(0, head.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
        line.remove_suffix(1);
    }
    for (const std::string_view begin : kBookBegins) {
        if (line == begin) return true;
    }
    return false;
}

}  // namespace

void RequireBookFile(const std::string& path) {
    // Opened without following a FIFO's writer or a device's wait.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;  // missing or unreadable: the library says why
    struct stat info {};
    std::string head(kHeadBytes, '\0');
    ssize_t got = -1;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        got = read(fd, head.data(), head.size());
    }
    const int readError = errno;
    close(fd);
    if (!S_ISREG(info.st_mode)) return;
    if (got < 0) throw CommandError("cannot read", 0, readError, path);
    head.resize(static_cast<size_t>(got));
    if (!StartsAsBook(head)) {
        throw CommandError(
            "not a book file (it does not start with BEGIN:GROUP or BEGIN:ADDRESS); left as it "
            "was",
            0, 0, path);
    }
}

}  // namespace ruxcli
