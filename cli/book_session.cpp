/*
 * Wraps the library's calls on one book handle so that a failed status becomes an exception and
 * results come back as plain values. The constructor makes the handle, Load checks the file and
 * fills the book, the getters copy counts and records out, Save writes the file, and the
 * destructor gives the handle back. Load also keeps the path, which the record getters and the
 * Require checks put in their errors, so it belongs before them.
 */
#include "book_session.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "book_file_check.h"
#include "errors.h"
#include "file_locations.h"

namespace ruxcli {

// When this throws, the destructor does not run, because the object was never completed.
BookSession::BookSession() { CheckStatus(ruxelInitAddrBook(&book_), "cannot create a book"); }

BookSession::~BookSession() { ruxelExitAddrBook(book_); }

void BookSession::Load(const std::string& path, bool mustExist) {
    path_ = path;
    std::error_code ec;
    // The error_code form keeps exists from throwing a filesystem exception in place of a
    // CommandError.
    if (mustExist && !std::filesystem::exists(path, ec)) {
        throw CommandError("cannot load", 0, ENOENT, path);
    }
    RequireBookFile(path);
    CheckStatus(ruxelLoadAddrBookEx(book_, path.c_str(), 0), "cannot load", path);
}

void BookSession::Save(const std::string& path, uint32_t flags) {
    // Without the book, the save writes the settings file alone.
    CheckStatus(ruxelSaveAddrBookEx(book_, path.c_str(), flags), "cannot save",
                (flags & RUXEL_SAVE_BOOK) != 0 ? path : SettingsFilePath());
}

uint32_t BookSession::AddressCount() const {
    int32_t count = 0;
    CheckStatus(ruxelGetAddrDataNum(book_, &count), "cannot count the addresses");
    return static_cast<uint32_t>(count);
}

uint32_t BookSession::GroupCount() const {
    int32_t count = 0;
    CheckStatus(ruxelGetGroupDataNum(book_, &count), "cannot count the groups");
    return static_cast<uint32_t>(count);
}

// Returns a copy, so a change to it reaches the book only through a set call on the handle.
AddrData BookSession::Address(uint32_t index) const {
    AddrData address;
    std::memset(&address, 0, sizeof address);
    CheckStatus(ruxelGetAddrData(book_, index, &address),
                "cannot read address " + std::to_string(index), path_);
    return address;
}

GroupData BookSession::Group(uint32_t index) const {
    GroupData group;
    std::memset(&group, 0, sizeof group);
    CheckStatus(ruxelGetGroupData(book_, index, &group),
                "cannot read group " + std::to_string(index), path_);
    return group;
}

// With 3 addresses, positions 0 to 2 pass and 3 throws; an empty book refuses every position.
void BookSession::RequireAddress(uint32_t index) const {
    const uint32_t count = AddressCount();
    if (index >= count) {
        throw CommandError(path_ + " has no address " + std::to_string(index) + " (it holds " +
                           std::to_string(count) + ")");
    }
}

void BookSession::RequireGroup(uint32_t index) const {
    const uint32_t count = GroupCount();
    if (index >= count) {
        throw CommandError(path_ + " has no group " + std::to_string(index) + " (it holds " +
                           std::to_string(count) + ")");
    }
}

}  // namespace ruxcli
