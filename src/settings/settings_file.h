// The settings file "ruxst04a.ini": it keeps the select-dial list between
// runs ("DIALLIST"/"LIST") and hands the expanded destinations of a send to
// the other components of the application (numbered sections "1", "2", ...
// and "DIALLIST"/"Num").
//
// A SettingsFile lives for one load or save. Reads go to the file at once,
// stream it line by line and read a missing or unreadable file as empty.
// Writes are recorded and reach the file in one rewrite when the save calls
// Save (or Prepare and Commit): the file is read, every recorded write is
// applied, and the result replaces the file atomically while an exclusive
// lock keeps other savers out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ruxelab.h"
#include "settings/ini_changes.h"
#include "settings/settings_store.h"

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
    ~SettingsFile() = default;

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

    // The "DIALLIST"/"LIST" value as far as it is read: at most
    // kListValueLimit bytes, without a last entry that the limit cut. One
    // read of the file: a load takes the count and the entries from the same
    // value, so that a save in between cannot mix two lists.
    std::string ReadListValue() const;
    // Entries of a "LIST" value: 0 when it is empty.
    static uint32_t CountEntries(std::string_view listValue);
    // Fills count entries from a "LIST" value; missing pieces read as
    // address 0.
    static void DecodeEntries(std::string_view listValue, SelectDialData* entries, uint32_t count);

    // Each a read of its own: CountEntries and DecodeEntries of
    // ReadListValue.
    uint32_t CountDialList() const;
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
    // Save in two steps, for a save that must not put the settings in place
    // before another file is: Prepare writes the new content completely
    // next to the file and keeps the file locked; Commit puts it in place;
    // Abort (or the destructor) drops it, leaving the file as it was.
    // Prepare and Commit return what Save returns.
    int32_t Prepare();
    int32_t Commit();
    void Abort();

    // The "LIST" entry that encodes one select-dial entry, and back.
    static int32_t EncodeEntry(const SelectDialData& entry);
    static SelectDialData DecodeEntry(int32_t number);

 private:
    char path_[RUXEL_PATH_SIZE] = {};
    IniChanges changes_;
    settings_store::Update update_;
    // A write could not be recorded (no memory): Save then fails.
    bool changesLost_ = false;
    mutable int32_t readError_ = 0;
};

}  // namespace ruxel
