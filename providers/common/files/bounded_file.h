// A whole small file read without waiting: opened with O_NONBLOCK (a FIFO or
// a device never blocks the open or the read), taken only when it is a
// regular file, and read up to a cap, also when it grows while it is read.
#pragma once

#include <cstddef>
#include <string>

namespace ruxelfiles {

enum class LinkRule {
    kFollow,    // a link is followed wherever it points
    kOwnLinks,  // a link is followed only when the user or root owns it
};

enum class ReadStatus {
    kOk,
    kMissing,      // no such file (or a dangling link)
    kNotRegular,   // a directory, FIFO, socket or device
    kForeignLink,  // a link another user owns
    kTooLarge,     // more than the cap
    kUnreadable,   // any other failure
};

struct ReadResult {
    ReadStatus status = ReadStatus::kOk;
    int error = 0;  // the errno that says why (EISDIR, ENODEV, EFBIG, ...), 0 when read
};

// Reads the file into bytes (emptied unless kOk).
ReadResult ReadBoundedFile(const std::string& path, std::size_t maxBytes, LinkRule links,
                           std::string& bytes);

}  // namespace ruxelfiles
