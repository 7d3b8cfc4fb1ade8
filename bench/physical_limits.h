// The physical limits the library's file work is measured against, taken on
// the same files in the same run: the durable replacement of a file by hand,
// the system calls of a card import, fresh memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ruxel::bench {

// The durable replacement of path (in directory dir) done by hand, with the
// system calls of a library save: open and lock the target, create a new
// file next to it, write bytes (one call, more only when the kernel takes
// less), fsync, set its mode, close, rename it over the target, fsync the
// directory, close the target. Returns false when any step fails.
bool DurableReplace(const std::string& dir, const std::string& path,
                    const std::vector<char>& bytes);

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

// Writes bytes to a new file at path (replaced when there). False on failure.
bool WriteFileBytes(const std::string& path, const std::string& bytes);

// Size of a file in bytes, -1 when it does not exist.
int64_t FileSize(const std::string& path);

}  // namespace ruxel::bench
