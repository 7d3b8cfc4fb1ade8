// The channel to one card file (address-book file or vCard file).
#pragma once

namespace ruxel {

class CardFile {
 public:
    CardFile() = default;
    CardFile(const CardFile&) = delete;
    CardFile& operator=(const CardFile&) = delete;
    virtual ~CardFile() = default;
};

}  // namespace ruxel
