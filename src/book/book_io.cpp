#include "book/book_io.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>

#include "common/library_state.h"
#include "platform/platform.h"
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
        // One read: a save between two reads could give the count of one
        // list and the entries of another.
        const std::string list = settings.ReadListValue();
        const uint32_t count = SettingsFile::CountEntries(list);
        if (count != 0) {
            if (!book.SelectDial.Resize(count)) return RUXEL_E_ALLOC_SELECT_DIAL;
            book.SelectDialCount = count;
            SettingsFile::DecodeEntries(list, book.SelectDial.Data(), count);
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
// member list as it stands, recorded for one rewrite of the file.
void RecordSettings(const AddrBook& book, uint32_t flags, SettingsFile& settings) {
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
}

// The settings file's new content, written out completely but not yet in
// place: 0 or -11104.
int32_t PrepareSettings(const AddrBook& book, uint32_t flags, SettingsFile& settings) try {
    RecordSettings(book, flags, settings);
    return settings.Prepare();
} catch (const std::bad_alloc&) {
    SetLastError(platform::kNoMemoryError);
    return RUXEL_E_FILE_WRITE;
}

int32_t SaveSettings(const AddrBook& book, uint32_t flags) try {
    SettingsFile settings;
    if (const int32_t status = PrepareSettings(book, flags, settings)) return status;
    return settings.Commit();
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
    const bool writeSettings = (flags & (RUXEL_SAVE_DIAL_LIST | RUXEL_SAVE_MEMBERS)) != 0;
    if ((flags & RUXEL_SAVE_BOOK) == 0) {
        return writeSettings ? SaveSettings(book, flags) : RUXEL_OK;
    }
    const int32_t reconciled = book.Reconcile();
    if (reconciled != RUXEL_OK) return reconciled;
    const int32_t opened = file.OpenBookForWrite(path);
    if (opened != RUXEL_OK) return opened;

    // The two files go together: the settings file's new content is made
    // complete first, the book file is written and put in place, and only
    // then the settings file. A failure before that last step leaves both
    // files as they were, so a reload never pairs a new select-dial list
    // with the old book. Only a failing rename of the settings file, after
    // the book's, can still part them; the save then reports it.
    std::optional<SettingsFile> settings;
    if (writeSettings) {
        int32_t prepared = RUXEL_OK;
        try {
            settings.emplace();
            prepared = PrepareSettings(book, flags, *settings);
        } catch (const std::bad_alloc&) {
            prepared = CardFile::ReportFailure(RUXEL_E_FILE_WRITE, platform::kNoMemoryError);
        }
        if (prepared != RUXEL_OK) {
            // Closed before WriteBook: the book file keeps its content.
            file.CloseIfOpen();
            return prepared;
        }
    }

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
    if (status == RUXEL_OK) status = closed;
    if (!settings) return status;
    if (status != RUXEL_OK) {
        settings->Abort();
        return status;
    }
    return settings->Commit();
}

int32_t SaveSelectDialList(const AddrBook& book) {
    return SaveSettings(book, RUXEL_SAVE_DIAL_LIST);
}

}  // namespace ruxel
