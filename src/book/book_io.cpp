#include "book/book_io.h"

#include <algorithm>
#include <new>

#include "frame/library_state.h"
#include "settings/settings_file.h"

namespace ruxel {

namespace {

// A failed load leaves nothing behind: no entries, every count 0, the file
// closed.
int32_t FailLoad(AddrBook& book, int32_t status) {
    book.Reset();
    book.cardFile.CloseIfOpen();
    return status;
}

// The saved select-dial list becomes the book's list, before anything else
// is read. Returns 0, -21105 when the list cannot be held, or -11101 (with
// the last-error value) when the settings file is there but cannot be read:
// loading on without it would drop the saved list, and the next save would
// write that loss back.
int32_t ReadSavedDialList(AddrBook& book) {
    try {
        SettingsFile settings;
        const uint32_t count = settings.CountDialList();
        if (count != 0) {
            if (!book.SelectDial.Resize(count)) return RUXEL_E_ALLOC_SELECT_DIAL;
            book.SelectDialCount = count;
            settings.ReadDialList(book.SelectDial.Data(), count);
        }
        if (const int32_t error = settings.ReadError()) {
            return CardFile::ReportFailure(RUXEL_E_FILE_OPEN, error);
        }
        return RUXEL_OK;
    } catch (const std::bad_alloc&) {
        return RUXEL_E_ALLOC_SELECT_DIAL;
    }
}

// Reads up to the declared number of records; the first record that cannot
// be read ends the reading, and the array keeps what was read.
template <typename Record, typename ReadNext>
void ReadRecords(RecordArray<Record>& records, uint32_t& count, ReadNext readNext) {
    for (uint32_t i = 0; i < count; ++i) {
        if (readNext(records[i]) != RUXEL_OK) {
            count = i;
            records.Resize(i);
            return;
        }
    }
}

int32_t LoadSteps(AddrBook& book, const char* path, uint32_t flags) {
    book.SetOrigin(0);
    book.Reset();
    if (const int32_t status = ReadSavedDialList(book)) return FailLoad(book, status);

    CardFile& file = book.cardFile;
    int32_t status = file.OpenBookForRead(path, flags);
    if (status != RUXEL_OK) return FailLoad(book, status);

    // A negative count cannot be reserved.
    const int32_t addresses = file.ReadAddressCount();
    if (addresses < 0 || !book.Addresses.Resize(static_cast<uint32_t>(addresses))) {
        return FailLoad(book, RUXEL_E_ALLOC_ADDRESSES);
    }
    book.AddrCount = static_cast<uint32_t>(addresses);
    file.Rewind();
    ReadRecords(book.Addresses, book.AddrCount,
                [&](AddrData& record) { return file.ReadNextAddress(record); });

    const int32_t groups = file.ReadGroupCount();
    if (groups < 0 || !book.Groups.Resize(static_cast<uint32_t>(groups))) {
        return FailLoad(book, RUXEL_E_ALLOC_GROUPS);
    }
    book.GroupCount = static_cast<uint32_t>(groups);
    file.Rewind();
    ReadRecords(book.Groups, book.GroupCount,
                [&](GroupData& record) { return file.ReadNextGroup(record); });

    // A read that failed (not a short or malformed file) would leave a book
    // that a later save writes back without the records it did not read.
    if (const int32_t error = file.ReadError()) {
        return FailLoad(book, CardFile::ReportFailure(RUXEL_E_FILE_OPEN, error));
    }

    status = book.Reconcile();
    if (status != RUXEL_OK) return FailLoad(book, status);
    if ((flags & RUXEL_LOAD_HOLD) == 0) file.Close();
    return RUXEL_OK;
}

// The settings steps of a save: the select-dial list first, then the
// member list as it stands, in one rewrite of the file.
int32_t SaveSettings(const AddrBook& book, uint32_t flags) try {
    SettingsFile settings;
    if (flags & RUXEL_SAVE_DIAL_LIST) {
        const uint32_t count = static_cast<uint32_t>(
            std::min<std::size_t>(book.SelectDialCount, book.SelectDial.Size()));
        settings.WriteDialList(book.SelectDial.Data(), count);
    }
    if (flags & RUXEL_SAVE_MEMBERS) {
        const uint32_t count =
            static_cast<uint32_t>(std::min<std::size_t>(book.MemberCount, book.MemberList.Size()));
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t address = book.MemberList[i];
            // The member list names addresses of the book; an entry left
            // over from a rebuild that ran out of memory is written empty
            // rather than read from past the array.
            if (address < book.AddrCount && address < book.Addresses.Size()) {
                settings.WriteMember(i, book.Addresses[address]);
            } else {
                settings.WriteMember(i, AddrData{});
            }
        }
        settings.WriteMemberCount(book.MemberCount);
    }
    return settings.Save();
} catch (const std::bad_alloc&) {
    SetLastError(platform::kNoMemoryError);
    return RUXEL_E_FILE_WRITE;
}

}  // namespace

int32_t LoadBook(AddrBook& book, const char* path, uint32_t flags) {
    try {
        return LoadSteps(book, path, flags);
    } catch (const std::bad_alloc&) {
        return FailLoad(book, RUXEL_E_ALLOC_ADDRESSES);
    }
}

int32_t SaveBook(AddrBook& book, const char* path, uint32_t flags) {
    CardFile& file = book.cardFile;
    // Ends the hold of a load with flag 2.
    file.Close();
    const bool writeBook = (flags & RUXEL_SAVE_BOOK) != 0;
    if (writeBook) {
        const int32_t status = book.Reconcile();
        if (status != RUXEL_OK) return status;
        const int32_t opened = file.OpenBookForWrite(path);
        if (opened != RUXEL_OK) return opened;
    }
    int32_t settingsStatus = RUXEL_OK;
    if (flags & (RUXEL_SAVE_DIAL_LIST | RUXEL_SAVE_MEMBERS))
        settingsStatus = SaveSettings(book, flags);
    if (!writeBook) return settingsStatus;

    int32_t status = RUXEL_OK;
    try {
        status = file.WriteBook(book.AddrCount, book.GroupCount, book.Addresses.Data(),
                                book.Groups.Data());
    } catch (const std::bad_alloc&) {
        // Closing without a complete WriteBook keeps the old file.
        status = CardFile::ReportFailure(RUXEL_E_FILE_WRITE, platform::kNoMemoryError);
    }
    // The close puts the new file in place: its failure is the save's.
    const int32_t closed = file.Close();
    if (status != RUXEL_OK) return status;
    if (closed != RUXEL_OK) return closed;
    return settingsStatus;
}

int32_t SaveSelectDialList(const AddrBook& book) {
    return SaveSettings(book, RUXEL_SAVE_DIAL_LIST);
}

}  // namespace ruxel
