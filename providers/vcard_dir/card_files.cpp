#include "card_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "bounded_file.h"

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
    switch (
        ruxelfiles::ReadBoundedFile(path, kMaxCardFileBytes, ruxelfiles::LinkRule::kFollow, bytes)
            .status) {
        case ruxelfiles::ReadStatus::kOk:
            return ReadStatus::kOk;
        case ruxelfiles::ReadStatus::kTooLarge:
            return ReadStatus::kTooLarge;
        default:
            return ReadStatus::kUnreadable;
    }
}

}  // namespace vcarddir
