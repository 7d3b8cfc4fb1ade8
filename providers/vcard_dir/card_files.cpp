/*
 * Finds the card files of a set of directories and loads them one at a time. ListCardFiles goes
 * two levels deep, a root and its direct subdirectories, and hands out names and paths without
 * opening a card file. ReadCardFile takes such a path and fetches the bytes under a size cap.
 * Nothing is remembered between the two, so a file may change or vanish in between, and
 * ReadCardFile judges it afresh from the open descriptor.
 */
#include "card_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vcarddir {

namespace {

// The suffix has to be given in lower case, because only the name's letters are folded. A name
// that consists of the suffix alone does not match.
bool EndsWithNoCase(const std::string& name, const char* suffix) {
    const std::string s(suffix);
    if (name.size() <= s.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = name[name.size() - s.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != s[i]) return false;
    }
    return true;
}

bool IsCardFileName(const std::string& name) {
    return EndsWithNoCase(name, ".vcf") || EndsWithNoCase(name, ".vcard");
}

struct Listing {
    std::vector<std::string> files;
    std::vector<std::string> dirs;
};

// The visible card files and subdirectories of a directory, sorted.
bool ListDirectory(const std::string& path, Listing& out) {
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return false;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.empty() || name[0] == '.') continue;
        unsigned char type = e->d_type;
        // Some file systems report no type, and a link reports itself instead of its target. stat
        // follows the link and settles both; a dangling link fails here and is skipped.
        if (type == DT_UNKNOWN || type == DT_LNK) {
            struct stat st {};
            if (stat((path + "/" + name).c_str(), &st) != 0) continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR) {
            out.dirs.push_back(name);
        } else if (type == DT_REG && IsCardFileName(name)) {
            out.files.push_back(name);
        }
    }
    closedir(dir);
    std::sort(out.files.begin(), out.files.end());
    std::sort(out.dirs.begin(), out.dirs.end());
    return true;
}

// Trailing slashes go first, so that "/home/cards/" gives "cards" and not an empty name.
std::string BaseName(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::vector<CardFileName> ListCardFiles(const std::vector<std::string>& roots) {
    std::vector<CardFileName> out;
    for (const std::string& root : roots) {
        Listing top;
        if (!ListDirectory(root, top)) continue;
        const std::string rootName = BaseName(root);
        for (const std::string& file : top.files) {
            out.push_back({rootName, file, root + "/" + file});
        }
        for (const std::string& dir : top.dirs) {
            Listing inner;
            const std::string path = root + "/" + dir;
            // Only inner.files is used below, so directories nested deeper are not searched.
            if (!ListDirectory(path, inner)) continue;
            for (const std::string& file : inner.files) {
                out.push_back({dir, file, path + "/" + file});
            }
        }
    }
    return out;
}

ReadStatus ReadCardFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    // O_NONBLOCK keeps open from waiting for a writer when the path is a FIFO, which the fstat
    // check then turns down.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return ReadStatus::kUnreadable;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return ReadStatus::kUnreadable;
    }
    if (static_cast<unsigned long long>(st.st_size) > kMaxCardFileBytes) {
        close(fd);
        return ReadStatus::kTooLarge;
    }
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    ReadStatus status = ReadStatus::kOk;
    // The buffer may grow to one byte past the cap, and that byte reveals an oversized file:
    // 16777216 bytes followed by end of file are kOk, 16777217 are kTooLarge. Growing comes before
    // reading because a read of length 0 returns 0 and would pass for end of file, as with a file
    // that was empty at fstat.
    for (;;) {
        if (done == bytes.size()) {
            // The file may have grown since fstat: read on, up to the cap.
            if (bytes.size() >= kMaxCardFileBytes + 1) break;
            bytes.resize(std::min(kMaxCardFileBytes + 1, bytes.size() + 4096));
        }
        const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            status = ReadStatus::kUnreadable;
            break;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    bytes.resize(done);
    if (status == ReadStatus::kOk && done > kMaxCardFileBytes) status = ReadStatus::kTooLarge;
    if (status != ReadStatus::kOk) bytes.clear();
    return status;
}

}  // namespace vcarddir
