// The physical limits the library's file work is measured against, taken on
// the same files in the same run: reading a file and splitting it into lines
// with memchr, and writing the same bytes to a new file with one write and
// one fsync.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ruxel::bench {

// Reads a whole file with read() into buffer (kept between calls so that its
// pages are already mapped) and counts its lines with memchr. Returns the
// number of lines, or -1 when the file cannot be read.
int64_t ReadAndSplitLines(const std::string& path, std::vector<char>& buffer);

// Writes bytes to path (created or truncated) with one write call (more only
// when the kernel takes less per call), then fsync and close. Returns false
// when any step fails.
bool WriteAndSync(const std::string& path, const std::vector<char>& bytes);

// The whole content of a file; empty when it cannot be read.
std::vector<char> ReadWholeFile(const std::string& path);

// The system calls a stand-alone card import cannot do without: open, look
// at the file (fstat), take the shared lock of a read, one read, close.
// Returns the bytes read, -1 on failure.
int64_t OpenLockReadClose(const std::string& path, char* buffer, std::size_t size);

// Memory straight from the system (zero pages, huge pages asked for),
// untouched; nullptr when there is none. ReleaseMemory gives it back.
void* FreshMemory(std::size_t bytes);
void ReleaseMemory(void* memory, std::size_t bytes);

// Size of a file in bytes, -1 when it does not exist.
int64_t FileSize(const std::string& path);

}  // namespace ruxel::bench
