// Reading the speed-dial file.
#include <cstring>

#include "common/addr_fields.h"
#include "common/text.h"
#include "platform/platform.h"
#include "speeddial/speed_dial_format.h"
#include "speeddial/speed_dial_table.h"

namespace ruxel {

namespace {

constexpr uint32_t kMaxSlotNumber = SpeedDialTable::kSlotCount;

// Bounded copy of a value into a field: at most `keep` bytes, never part of a
// character, the rest of those bytes zero (bytes past `keep` stay zero).
template <std::size_t N>
void KeepText(char (&field)[N], std::string_view value, std::size_t keep) {
    static_assert(N > 0);
    BoundedCopy(field, value, keep < N - 1 ? keep : N - 1);
}

// The same for a field of the field table, given by its start and size.
void KeepText(char* field, std::size_t size, std::string_view value, std::size_t keep) {
    BoundedCopy(field, value, keep < size - 1 ? keep : size - 1);
}

}  // namespace

void SplitKeyLine(std::string_view line, std::string_view& key, std::string_view& value) {
    const platform::CodePage cp = platform::SystemCodePage();
    // Stepping by whole characters means only a byte that starts one is compared with "=". GN=a=b
    // gives the key GN and the value a=b.
    for (std::size_t i = 0; i < line.size();) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == '=') {
            key = line.substr(0, i);
            value = line.substr(i + 1);
            return;
        }
        i += platform::CharLength(cp, c);
    }
    key = line;
    value = {};
}

SpeedDialReader::SpeedDialReader(SpeedDialTable& table) : table_(table) {}

// Each marker counts only in the state that expects it: an SE inside an info block is just an
// unknown key, and reading stays in that block until IE.
int32_t SpeedDialReader::Line(std::string_view line) {
    switch (state_) {
        case State::Outside:
            if (line == "SS") {
                state_ = State::Slot;
                slotNumber_ = 0;
                memberCounter_ = 0;
            }
            return RUXEL_OK;
        case State::Slot:
            if (line == "SE") {
                state_ = State::Outside;
            } else if (line == "IS") {
                state_ = State::Info;
                std::memset(&info_, 0, sizeof info_);
                infoCount_ = 0;
            } else if (line == "MS" && slotNumber_ != 0) {
                state_ = State::Member;
                std::memset(&member_, 0, sizeof member_);
            }
            return RUXEL_OK;
        case State::Info: {
            if (line == "IE") {
                state_ = State::Slot;
                return EndInfo();
            }
            std::string_view key, value;
            SplitKeyLine(line, key, value);
            InfoKey(key, value);
            return RUXEL_OK;
        }
        case State::Member: {
            if (line == "ME") {
                state_ = State::Slot;
                EndMember();
                return RUXEL_OK;
            }
            std::string_view key, value;
            SplitKeyLine(line, key, value);
            MemberKey(key, value);
            return RUXEL_OK;
        }
    }
    return RUXEL_OK;
}

// Input cut off inside a block still stores what was read of it. An open Slot needs nothing, since
// EndInfo and EndMember have already put its parts in the table.
int32_t SpeedDialReader::Finish() {
    const State open = state_;
    state_ = State::Outside;
    if (open == State::Info) return EndInfo();
    if (open == State::Member) EndMember();
    return RUXEL_OK;
}

void SpeedDialReader::InfoKey(std::string_view key, std::string_view value) {
    if (key == "NO") {
        const int32_t n = ParseDecimal(value);
        // NO=3 is kept as 3 and stored in slot 2. NO=11 becomes 0, and while the number is 0
        // nothing of the block is stored: Line ignores MS, and EndInfo returns early.
        slotNumber_ =
            (n < 0 || n > static_cast<int32_t>(kMaxSlotNumber)) ? 0u : static_cast<uint32_t>(n);
    } else if (key == "NUM") {
        const int32_t n = ParseDecimal(value);
        // A count out of range becomes the maximum instead of an error: NUM=70 reserves 50
        // members, and those the file does not supply stay zero.
        infoCount_ = (n < 0 || n > static_cast<int32_t>(SpeedDialTable::kMaxMembers))
                         ? SpeedDialTable::kMaxMembers
                         : static_cast<uint32_t>(n);
    } else if (key == "TY") {
        // When no TY line gives a known kind, Used keeps the 0 set at IS. The members are still
        // stored, but GetMemberCount reports 0 and ComposeSpeedDial passes over the slot.
        switch (ParseDecimal(value)) {
            case 0:
                info_.Used = 0;
                break;
            case RUXEL_KIND_ADDRESS:
                info_.Used = 1;
                info_.Kind = RUXEL_KIND_ADDRESS;
                break;
            case RUXEL_KIND_GROUP:
                info_.Used = 1;
                info_.Kind = RUXEL_KIND_GROUP;
                break;
            default:
                break;
        }
    } else if (key == "GN") {
        KeepText(info_.GroupName, value, 64);
    }
}

void SpeedDialReader::MemberKey(std::string_view key, std::string_view value) {
    AddrData& a = member_;
    for (const AddrFieldInfo& field : kAddrFields) {
        // Fields without a key must be passed over: a line such as =x has an empty key and would
        // otherwise match the first of them.
        if (!field.speedDialKey.empty() && key == field.speedDialKey) {
            KeepText(TextOf(a, field.field), field.size, value, field.kept);
            return;
        }
    }
    if (key == "SND") {
        const int32_t n = ParseDecimal(value);
        // The writer keeps only the low 8 bits, so a mode of 256 is written as SND=0 and comes
        // back as RUXEL_SEND_FAX.
        a.SendMode = n == 0 ? RUXEL_SEND_FAX : static_cast<uint16_t>(n);
    }
}

int32_t SpeedDialReader::EndInfo() {
    if (slotNumber_ == 0) return RUXEL_OK;
    // This must come before the slot's members: it sets up the zero-filled records that EndMember
    // overwrites. A later block with the same NO replaces the slot, members included.
    return table_.ReplaceSlot(slotNumber_ - 1, info_, infoCount_);
}

void SpeedDialReader::EndMember() {
    if (slotNumber_ == 0) return;
    const uint32_t slot = slotNumber_ - 1;
    // Members beyond NUM are dropped: with NUM=2 a third one finds the counter at 2 and is not
    // stored.
    if (memberCounter_ < table_.MemberCount(slot)) {
        table_.StoreMember(slot, memberCounter_, member_);
        ++memberCounter_;
    }
}

int32_t ReadSpeedDialBytes(std::string_view bytes, SpeedDialReader& reader) {
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        const bool hasEnd = end != std::string_view::npos;
        if (!hasEnd) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        // Only a CR directly before the LF goes. In a last line without LF it stays, so SE
        // followed by a lone CR is not taken as the marker.
        if (hasEnd && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        const int32_t status = reader.Line(line);
        if (status != RUXEL_OK) return status;
        start = hasEnd ? end + 1 : bytes.size();
    }
    return reader.Finish();
}

}  // namespace ruxel
