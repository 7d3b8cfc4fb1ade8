// Moving the speed-dial table to and from its file.
#include "speeddial/speed_dial_format.h"
#include "speeddial/speed_dial_table.h"

namespace ruxel {

// File access comes with the platform's locked file reader and atomic
// writer; until then both operations report that the file cannot be opened
// and change nothing on disk.
int32_t SpeedDialTable::LoadFile() {
    ClearAll();
    return RUXEL_E_SPEED_DIAL_OPEN;
}

int32_t SpeedDialTable::SaveFile() const { return RUXEL_E_SPEED_DIAL_OPEN; }

}  // namespace ruxel
