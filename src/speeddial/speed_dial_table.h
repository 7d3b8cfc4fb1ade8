// The ten speed-dial slots of a book.
#pragma once

namespace ruxel {

class SpeedDialTable {
 public:
    SpeedDialTable() = default;
    SpeedDialTable(const SpeedDialTable&) = delete;
    SpeedDialTable& operator=(const SpeedDialTable&) = delete;
    virtual ~SpeedDialTable() = default;
};

}  // namespace ruxel
