// The settings file "ruxst04a.ini": it keeps the select-dial list between
// runs ("DIALLIST"/"LIST") and hands the expanded destinations of a send to
// the other components of the application (numbered sections "1", "2", ...
// and "DIALLIST"/"Num").
//
// A SettingsFile lives for one load or save. Reads go to the file at once
// and read a missing or unreadable file as empty. Writes are recorded and
// reach the file in one rewrite when the save calls Save: the file is read,
// every recorded write is applied in memory, and the result replaces the
// file atomically while an exclusive lock keeps other savers out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ruxelab.h"
#include "settings/ini_changes.h"

namespace ruxel {

class SettingsFile {
 public:
    static constexpr const char* kFileName = "ruxst04a.ini";
    // At most this many bytes of "LIST" are read.
    static constexpr std::size_t kListValueLimit = 9999;
    // Bit 28 of a "LIST" entry marks a group.
    static constexpr uint32_t kGroupBit = 0x10000000u;

    // Resolves the path: the library-wide path, else kFileName in the
    // Windows directory; a path without a directory part names a file in
    // the Windows directory.
    SettingsFile();
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;
    virtual ~SettingsFile() = default;

    // The resolved path; empty when it does not fit in 259 bytes, in which
    // case reads give nothing and Save fails.
    const char* Path() const { return path_; }

    // The value of one key as read into a buffer of bufferSize bytes: at
    // most bufferSize - 1 bytes, never ending inside a character; empty
    // when the file, the section or the key is missing or the file cannot
    // be read. Throws std::bad_alloc when memory runs out (so do the list
    // readers below).
    std::string ReadValue(std::string_view section, std::string_view key,
                          std::size_t bufferSize) const;

    // The errno of the first read since construction that found the file
    // there but could not read it (it then read as empty); 0 if none.
    int32_t ReadError() const { return readError_; }

    // Entries of "DIALLIST"/"LIST": 0 when the value is missing or empty.
    uint32_t CountDialList() const;
    // Fills count entries from "DIALLIST"/"LIST"; missing pieces read as
    // address 0.
    void ReadDialList(SelectDialData* entries, uint32_t count) const;

    // Removes section "DIALLIST", then writes "LIST" (nothing for count 0).
    void WriteDialList(const SelectDialData* entries, uint32_t count);
    // Writes "DIALLIST"/"Num".
    void WriteMemberCount(uint32_t count);
    // Writes the numbered section of a destination (position from 0).
    void WriteMember(uint32_t position, const AddrData& address);
    // Writes one key; an empty or null value removes it, a null key removes
    // the whole section.
    void WriteValue(std::string_view section, const char* key, const char* value);

    // Writes every recorded change to the file in one rewrite. Returns 0
    // (also when there was nothing to write) or -11104 with the last-error
    // value set when the file cannot be written. The recorded changes are
    // dropped either way.
    int32_t Save();

    // The "LIST" entry that encodes one select-dial entry, and back.
    static int32_t EncodeEntry(const SelectDialData& entry);
    static SelectDialData DecodeEntry(int32_t number);

 private:
    // The "DIALLIST"/"LIST" value as far as it is read: at most
    // kListValueLimit bytes, without a last entry that the limit cut.
    std::string ReadListValue() const;

    char path_[RUXEL_PATH_SIZE] = {};
    IniChanges changes_;
    // A write could not be recorded (no memory): Save then fails.
    bool changesLost_ = false;
    mutable int32_t readError_ = 0;
};

}  // namespace ruxel
