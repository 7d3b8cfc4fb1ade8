// The ten speed-dial slots as read through the exports, and their output.
#pragma once

#include <ostream>
#include <vector>

#include "json_output.h"
#include "ruxelab.h"

namespace ruxcli {

struct SpeedDialSlot {
    SpeedDialInfo info;
    std::vector<AddrData> addresses;
};

// Loads the speed-dial file into the book's table when the file exists (a
// missing file is ten empty slots); true when it existed.
bool LoadSpeedDialFile(AddrBook* book);
std::vector<SpeedDialSlot> ReadSpeedDialSlots(AddrBook* book);

void PrintSpeedDialSlots(std::ostream& out, const std::vector<SpeedDialSlot>& slots);
// The "slots" array of the JSON schema.
Json SpeedDialSlotsJson(const std::vector<SpeedDialSlot>& slots);

}  // namespace ruxcli
