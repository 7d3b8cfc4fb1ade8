// One book handle for the length of a command, loaded from and saved to its
// file through the exports. Every failure becomes a CommandError.
#pragma once

#include <cstdint>
#include <string>

#include "ruxelab.h"

namespace ruxcli {

class BookSession {
 public:
    BookSession();
    ~BookSession();
    BookSession(const BookSession&) = delete;
    BookSession& operator=(const BookSession&) = delete;

    AddrBook* Handle() const { return book_; }

    // Loads the book file. A load creates a missing file; with mustExist a
    // missing file is a failure instead, so that reading commands change
    // nothing on disk.
    void Load(const std::string& path, bool mustExist);
    // RUXEL_SAVE_* flags.
    void Save(const std::string& path, uint32_t flags);

    uint32_t AddressCount() const;
    uint32_t GroupCount() const;
    AddrData Address(uint32_t index) const;
    GroupData Group(uint32_t index) const;

    // A CommandError when the book has no such address or group.
    void RequireAddress(uint32_t index) const;
    void RequireGroup(uint32_t index) const;

 private:
    AddrBook* book_ = nullptr;
    std::string path_;
};

}  // namespace ruxcli
