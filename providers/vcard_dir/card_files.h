// The files of a vCard directory: collections (the root's subdirectories,
// and the root itself for files that lie in it) and their .vcf files.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vcarddir {

struct CardFileName {
    std::string collection;  // the subdirectory's name, or the root's own name
    std::string name;        // the file name
    std::string path;
};

// Files larger than this are passed over.
inline constexpr std::size_t kMaxCardFileBytes = 16u * 1024u * 1024u;

// Every card file of the roots: names ending in ".vcf" or ".vcard" (any
// case), hidden names left out, in each root the collections and their files
// in byte order of their names. A root that cannot be read gives nothing.
std::vector<CardFileName> ListCardFiles(const std::vector<std::string>& roots);

enum class ReadStatus { kOk, kTooLarge, kUnreadable };

// Reads a whole regular file of at most kMaxCardFileBytes bytes.
ReadStatus ReadCardFile(const std::string& path, std::string& bytes);

}  // namespace vcarddir
