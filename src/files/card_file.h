// The channel to one card file (address-book file or vCard file), with the
// vCard reader and writer and the address-book file layout built on it.
//
// The channel opens a path in one of four modes, reads it line by line
// (each line split into a property name, type bits and a value), writes
// preformatted lines, rewinds and closes. Every file goes through
// platform::File, so opens obey the sharing rules of their mode, every close
// sets the file's mode to 0660, and writing replaces the file atomically:
// the old content stays whole until the new one is complete.
//
// Text is bytes in the system code page; nothing is converted, escaped or
// decoded. Every search and cut respects the code page (a trail byte is
// never taken for ":", ";", "=" or a blank).
//
// Readers can be driven from a file (Open, LoadCard, OpenBookForRead) or
// from bytes in memory (OpenBytes) alike.
//
// How the book's load and save sequences use the channel:
//
//   Load (path, flags):
//     status = cardFile.OpenBookForRead(path, flags);        // 0 or -11101
//     a = cardFile.ReadAddressCount();  reserve a records (zero-filled);
//     cardFile.Rewind();
//     for (i = 0; i < a; ++i) if (cardFile.ReadNextAddress(addr[i]) != 0) break;
//     g = cardFile.ReadGroupCount();    reserve g records;  cardFile.Rewind();
//     for (j = 0; j < g; ++j) if (cardFile.ReadNextGroup(group[j]) != 0) break;
//     if (cardFile.ReadError() != 0) ...  // a read failed (EIO, ENOMEM): the
//                                         // records stop there; check before
//                                         // Close, which clears it
//     cardFile.Close() unless flag 2 holds the file open.
//   Counts are signed 32-bit as read; compare them as unsigned.
//
//   Save (path, flags):
//     cardFile.Close();                                      // ends a hold
//     status = cardFile.OpenBookForWrite(path);              // 0 or -11101
//     ... settings steps ...
//     status = cardFile.WriteBook(addrCount, groupCount, addresses, groups);
//     closeStatus = cardFile.Close();
//     return status != 0 ? status : closeStatus;             // -11104 from
//                                                            // the commit
//   The file is replaced only by that Close after WriteBook: a channel
//   opened by OpenBookForWrite that is closed without a complete WriteBook
//   leaves the file as it was.
//
// -11104 (RUXEL_E_FILE_WRITE): a write, flush, sync, close or rename of the
// replacement failed; the file keeps its previous content and the errno
// becomes the last-error value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text.h"
#include "platform/file.h"
#include "ruxelab.h"

namespace ruxel {

// The type words of ParseTypes and their bits.
namespace type_bits {
inline constexpr uint32_t kHome = 0x1;
inline constexpr uint32_t kCell = 0x2;
inline constexpr uint32_t kWork = 0x4;
inline constexpr uint32_t kFax = 0x8;
inline constexpr uint32_t kPref = 0x10;
inline constexpr uint32_t kBbs = 0x20;
inline constexpr uint32_t kCar = 0x40;
inline constexpr uint32_t kVideo = 0x80;
inline constexpr uint32_t kIsdn = 0x100;
inline constexpr uint32_t kPcs = 0x200;
inline constexpr uint32_t kPager = 0x400;
inline constexpr uint32_t kMsg = 0x800;
inline constexpr uint32_t kModem = 0x1000;
inline constexpr uint32_t kPostal = 0x2000;
inline constexpr uint32_t kParcel = 0x4000;
inline constexpr uint32_t kDom = 0x8000;
inline constexpr uint32_t kInternet = 0x10000;
inline constexpr uint32_t kVoice = 0x20000;
}  // namespace type_bits

// The bits of every type word that occurs anywhere in text (case-sensitive,
// no word boundaries, only at character boundaries of the code page).
uint32_t ParseTypes(std::string_view text);
uint32_t ParseTypes(std::string_view text, platform::CodePage cp);

// True when something exists at path (file, directory or link; "*" and "?"
// in the last component match entries of the directory).
bool FileExists(const char* path);

enum class OpenMode {
    ReadShared,          // read; others may read, not write; missing: fails
    CreateForWrite,      // write; nobody else; created, or replaced at close
    CreateIfMissing,     // read; nobody else; missing: created empty
    ReadWriteExclusive,  // read and write access; nobody else; missing: fails
};

enum class CardMode {
    StandAlone = 0,  // a vCard 2.1 file for other programs
    InBook = 1,      // a card inside the address-book file
};

class CardFile {
 public:
    CardFile() = default;
    CardFile(const CardFile&) = delete;
    CardFile& operator=(const CardFile&) = delete;
    // Closes the file if open (CloseIfOpen).
    virtual ~CardFile();

    // ---- Channel ---------------------------------------------------------

    // Closes the previous file, then opens path in mode: 0, or -11101 with
    // the errno as last-error value (EINVAL for a null path, ENAMETOOLONG
    // for more than 259 bytes, EWOULDBLOCK when the file is held elsewhere).
    int32_t Open(const char* path, OpenMode mode);
    // Reads from bytes in memory as if a file holding them had been opened
    // ReadShared (the bytes must outlive the open). Returns 0.
    int32_t OpenBytes(std::string_view bytes);
    // Closes an open file (permission step; for CreateForWrite the commit)
    // and zeroes Path.
    void CloseIfOpen();
    // 0; -14102 when no file is open; -11104 when the commit of a write
    // failed (the file keeps its old content).
    int32_t Close();
    // 0; -14103 when no file is open. On a channel open for writing there is
    // nothing to read and rewinding does nothing.
    int32_t Rewind();
    // Next line split into property name (head up to its first ";"), type
    // bits (ParseTypes of the head) and value (between the first and second
    // ":"). 0; -12101 at the end of the file, and also when a read failed
    // (ReadError tells); -14101 when no file is open (outputs untouched).
    int32_t ReadLine(std::string& name, uint32_t& types, std::string& value);
    // Writes a formatted line (ending in "\n"), each LF as CR LF. A failed
    // write is kept and reported by Close (and WriteBook) as -11104.
    void WriteLine(std::string_view line);

    bool HasOpenFile() const { return IsOpen != 0; }
    // The 260-byte path buffer (all zero while closed).
    const char* PathBuffer() const { return Path; }
    // errno of a failed read since the open, 0 if none.
    int32_t ReadError() const { return file_.ReadError(); }

    // Stores error as the last-error value and returns status. The one
    // place where the library sets the last-error value.
    static int32_t ReportFailure(int32_t status, int32_t error);

    // ---- vCard reader ----------------------------------------------------

    // Imports the first card of a vCard file into record (all 1020 bytes
    // zeroed first): 0, also for a file without any card; -11101 when the
    // file cannot be opened, and when reading it fails (last error: the
    // errno; the record is then all zero again).
    int32_t LoadCard(const char* path, AddrData& record);
    // Reads the lines after a BEGIN:VCARD line up to END:VCARD or the end of
    // the file into record, which the caller has zero-filled: a field stored
    // for the first time is not filled with zeros again. Always 0.
    int32_t ReadCardBody(AddrData& record);

    // Street, City, State, PostalCode and Country from components 3 to 7 of
    // an ADR value; all five are written.
    static void StoreAddress(std::string_view value, AddrData& record);
    static void StoreAddress(std::string_view value, AddrData& record, platform::CodePage cp);
    // Copies at most limit bytes of value (up to its first NUL) into field,
    // zero-filling the rest of the limit bytes, never splitting a character;
    // sets bit in flags when value was longer than limit, else clears it.
    template <std::size_t N>
    static void StoreField(char (&field)[N], std::string_view value, std::size_t limit,
                           uint32_t bit, uint32_t& flags) {
        StoreField(field, value, limit, bit, flags, platform::SystemCodePage());
    }
    // The same with the code page given.
    template <std::size_t N>
    static void StoreField(char (&field)[N], std::string_view value, std::size_t limit,
                           uint32_t bit, uint32_t& flags, platform::CodePage cp) {
        StoreBytes(field, limit < N ? limit : N - 1, value, bit, flags, cp);
    }

    // ---- vCard writer ----------------------------------------------------

    // Writes record (its public part only) as a stand-alone vCard 2.1 file:
    // 0; -11101 when the file cannot be created; -11104 when it cannot be
    // written completely (the old file stays).
    int32_t SaveCard(const char* path, const AddrData& record);
    // Writes the card lines of record in the given form. Always 0; a failure
    // to write is kept for Close.
    int32_t WriteCard(const AddrData& record, CardMode mode);

    // ---- Address-book file -----------------------------------------------

    // Creates a missing file (CreateIfMissing), with flag 1 first proves that
    // it can be written (ReadWriteExclusive), then opens it ReadShared.
    // 0 or -11101.
    int32_t OpenBookForRead(const char* path, uint32_t loadFlags);
    // Opens path in CreateForWrite: 0 or -11101.
    int32_t OpenBookForWrite(const char* path);
    // The number on the first ANUM (GNUM) line, 0 without one or without an
    // open file; the channel is rewound before and after.
    int32_t ReadAddressCount();
    int32_t ReadGroupCount();
    // Finds the next BEGIN:VCARD (BEGIN:GRP) line and reads its block into
    // the zero-filled record: 0, or -14104 (-14105) when there is none.
    int32_t ReadNextAddress(AddrData& record);
    int32_t ReadNextGroup(GroupData& group);
    // Reads a GRP block's lines after BEGIN:GRP. Always 0.
    int32_t ReadGroupBody(GroupData& group);
    // Writes one GRP block. Always 0.
    int32_t WriteGroup(const GroupData& group);
    // Writes the whole book: 0; -14106 when no file is open for writing;
    // -11104 when a write failed. A null array counts as empty.
    int32_t WriteBook(uint32_t addrCount, uint32_t groupCount, const AddrData* addresses,
                      const GroupData* groups);

 private:
    // Semicolons of a value that the one-pass split remembers: enough for
    // the seven components of ADR, the most any reader splits.
    static constexpr uint32_t kSemicolons = 8;

    // One line split into views of the line read, valid until the next
    // read. The type bits are ParseTypes(head), worked out only by the
    // readers that look at them.
    struct Line {
        std::string_view head;
        std::string_view name;
        std::string_view value;
        // In the code pages where no byte below 0x80 is part of another
        // character (UTF-8, single-byte), the split finds the value's
        // semicolons and NULs in the same pass (scanned is then true):
        // offsets of its first semicolons (all of them when fewer than
        // kSemicolons) and whether it holds a NUL.
        bool scanned = false;
        bool hasNul = false;
        uint32_t semicolonCount = 0;
        uint32_t semicolons[kSemicolons];
    };

    // Reads and splits the next line, in the code page of the open
    // (files/line_split.h).
    inline int32_t NextLine(Line& out);
    // NextLine's split of a line that lies whole in the bytes at hand:
    // the bytes it takes with its LF, 0 when it does not lie whole there.
    static inline std::size_t SplitBuffered(std::string_view at, Line& out);
    // The same for a line of 64 to 127 bytes whose head ends in its first
    // 64 or that has no colon, given the masks of the first 64 bytes
    // (colons, semicolons, NULs).
    static std::size_t SplitBufferedLonger(std::string_view at, uint64_t colons,
                                           uint64_t semicolons, uint64_t nuls, Line& out);
    // ReadCardBody's reader; with PassOthers, lines starting with a letter
    // that starts none of the names it stores are passed over unsplit
    // (cards of other programs, where such lines are many).
    template <bool PassOthers>
    int32_t ReadCardLines(AddrData& record);
    // Passes over the lines lying whole in the bytes at hand whose first
    // byte is none of the capital letters in starts (bit k for 'A' + k):
    // no property name a reader looks at begins with them, so they are
    // not split. Stops at the first other line, and where the bytes at
    // hand end.
    inline void PassLinesNotStartingWith(uint32_t starts);
    // NextLine's other way: the line read by the file layer, then split.
    int32_t ReadAndSplitLine(Line& out);
    // Splits one line read by the file layer.
    void SplitLine(std::string_view line, Line& out) const;
    // Reads on to the next line whose property name is name (plain ASCII)
    // and splits it into out: false at the end. Other lines are passed over
    // without being split.
    bool NextLineNamed(std::string_view name, Line& out);
    // Composes one line in line_ and writes it (the few lines of the
    // containers; cards and groups are composed in the write buffer).
    void WriteFormatted(std::string_view fmt, std::initializer_list<FormatArg> args);
    // Reads up to a line BEGIN:<value>: true when found.
    bool SkipToBegin(std::string_view value);
    int32_t ReadCount(std::string_view property);
    int32_t Finish();
    static void StoreBytes(char* field, std::size_t limit, std::string_view value, uint32_t bit,
                           uint32_t& flags, platform::CodePage cp);

    // The system code page, looked up once at each open.
    platform::CodePage cp_ = platform::CodePage::Utf8;
    int32_t IsOpen = 0;
    char Path[RUXEL_PATH_SIZE] = {};
    std::size_t pathLength_ = 0;  // bytes of Path in use
    platform::File file_;
    std::string line_;
    // Opened by OpenBookForWrite and not yet written whole by WriteBook.
    bool awaitingBook_ = false;
};

}  // namespace ruxel
