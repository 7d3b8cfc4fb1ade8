// The destination checker of a book.
#pragma once

namespace ruxel {

class DestChecker {
 public:
    DestChecker() = default;
    DestChecker(const DestChecker&) = delete;
    DestChecker& operator=(const DestChecker&) = delete;
    virtual ~DestChecker() = default;
};

}  // namespace ruxel
