// Moving the speed-dial table to and from its file. The file is open only
// inside one load or save, and always exclusively: no other opener is
// admitted meanwhile. A save replaces the file atomically, so the file on
// disk is always either the previous table or the complete new one.
#include <string>

#include "common/library_state.h"
#include "platform/file.h"
#include "speeddial/speed_dial_format.h"
#include "speeddial/speed_dial_table.h"

namespace ruxel {

int32_t SpeedDialTable::LoadFile() {
    ClearAll();
    platform::File file;
    if (file.Open(path_.c_str(), platform::FileMode::ReadExclusive,
                  platform::FilePermissions::Keep) != 0) {
        return RUXEL_E_SPEED_DIAL_OPEN;
    }
    SpeedDialReader reader(*this);
    std::string line;
    while (file.ReadLine(line)) {
        const int32_t status = reader.Line(line);
        if (status != RUXEL_OK) return status;  // the slots read before stay
    }
    if (file.ReadError() != 0) {
        // A file that cannot be read to its end counts as one that cannot
        // be opened: the table is left empty rather than half read.
        ClearAll();
        return RUXEL_E_SPEED_DIAL_OPEN;
    }
    return reader.Finish();
}

int32_t SpeedDialTable::SaveFile() const {
    // Composed before the file is touched: running out of memory here
    // leaves the file as it was.
    const std::string bytes = ComposeSpeedDial(*this);
    platform::File file;
    if (platform::PrepareDirectoryFor(path_) != 0 ||
        file.Open(path_.c_str(), platform::FileMode::CreateForWrite,
                  platform::FilePermissions::Keep) != 0) {
        return RUXEL_E_SPEED_DIAL_OPEN;
    }
    file.Write(bytes);
    if (const int32_t error = file.Commit()) {
        SetLastError(error);
        return RUXEL_E_FILE_WRITE;
    }
    return RUXEL_OK;
}

}  // namespace ruxel
