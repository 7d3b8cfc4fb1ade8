// The speed-dial file's text, as pure functions over bytes so that the
// file code and the tests (and fuzzers) share one reader and one writer.
//
// Layout, per used slot in slot order (every line ends in CR LF):
//   SS / IS / NO=<slot+1> / NUM=<members> / TY=<kind> / [GN=<group name>] / IE
//   per member: MS / [NAM= PRE= COM= DEP= FAX= EML= NDV=] / SND=<low 8 bits> / ME
//   SE
// Text keys are written only when not empty.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ruxelab.h"

namespace ruxel {

class SpeedDialTable;

// The whole table as the file's bytes (CR LF line ends). An empty table
// gives "". A value is written up to its first CR or LF, so that no text
// can break the line structure, whichever line end a reader honours.
std::string ComposeSpeedDial(const SpeedDialTable& table);

// Splits a line at its first "=" (searched by characters of the system code
// page): the key before it and the value after it; without one the key is
// the whole line and the value is empty.
void SplitKeyLine(std::string_view line, std::string_view& key, std::string_view& value);

// Reads the file's lines one at a time into a table. Marker lines are
// compared whole; anything not understood is skipped. The table should be
// empty when reading starts (LoadFile and Parse clear it).
class SpeedDialReader {
 public:
    explicit SpeedDialReader(SpeedDialTable& table);
    SpeedDialReader(const SpeedDialReader&) = delete;
    SpeedDialReader& operator=(const SpeedDialReader&) = delete;

    // One line without its line end. 0, or -21107 when a slot's member array
    // cannot be had (that slot is then empty); the caller stops reading.
    int32_t Line(std::string_view line);
    // The end of the input: an info or member block still open ends here.
    int32_t Finish();

 private:
    enum class State { Outside, Slot, Info, Member };

    void InfoKey(std::string_view key, std::string_view value);
    void MemberKey(std::string_view key, std::string_view value);
    int32_t EndInfo();
    void EndMember();

    SpeedDialTable& table_;
    State state_ = State::Outside;
    // Slot number + 1 of the block being read (0: none), and the members of
    // it stored so far.
    uint32_t slotNumber_ = 0;
    uint32_t memberCounter_ = 0;
    SpeedDialInfo info_{};
    uint32_t infoCount_ = 0;
    AddrData member_{};
};

// Feeds bytes to reader line by line: lines end at "\n", one "\r" before it
// is dropped, and the last line may lack its end. Then Finish.
int32_t ReadSpeedDialBytes(std::string_view bytes, SpeedDialReader& reader);

}  // namespace ruxel
