// Fuzzes the speed-dial file reader and writer: the input is a speed-dial
// file. It is read twice (from bytes, and through the file layer's line
// reader), the two tables must agree, and the table's own file text must
// read back to the same table.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/file.h"
#include "platform/platform.h"
#include "ruxelab.h"
#include "speeddial/speed_dial_format.h"
#include "speeddial/speed_dial_table.h"

namespace {

using ruxel::SpeedDialTable;

using ruxel::fuzz::Require;

// The same slots, kinds, group names and members (public parts).
bool SameTable(const SpeedDialTable& a, const SpeedDialTable& b) {
    for (uint32_t slot = 0; slot < SpeedDialTable::kSlotCount; ++slot) {
        if (a.Info(slot).Used != b.Info(slot).Used) return false;
        if (a.Info(slot).Used == 0) continue;
        if (a.Info(slot).Kind != b.Info(slot).Kind) return false;
        if (a.MemberCount(slot) != b.MemberCount(slot)) return false;
        for (uint32_t m = 0; m < a.MemberCount(slot); ++m) {
            if (std::memcmp(&a.Members(slot)[m], &b.Members(slot)[m], RUXEL_ADDR_PUBLIC_SIZE) !=
                0) {
                return false;
            }
        }
    }
    return true;
}

// The table read through File::ReadLine, as LoadFile reads a real file.
int32_t ReadThroughFile(std::string_view bytes, SpeedDialTable& table) {
    table.ClearAll();
    ruxel::platform::File file;
    file.OpenBytes(bytes);
    ruxel::SpeedDialReader reader(table);
    std::string line;
    while (file.ReadLine(line)) {
        const int32_t status = reader.Line(line);
        if (status != RUXEL_OK) return status;
    }
    Require(file.ReadError() == 0);
    return reader.Finish();
}

void CheckOne(std::string_view bytes) {
    SpeedDialTable parsed;
    Require(parsed.Parse(bytes) == RUXEL_OK);
    SpeedDialTable viaFile;
    Require(ReadThroughFile(bytes, viaFile) == RUXEL_OK);
    Require(SameTable(parsed, viaFile));
    Require(parsed.Compose() == viaFile.Compose());

    for (uint32_t slot = 0; slot < SpeedDialTable::kSlotCount; ++slot) {
        Require(parsed.MemberCount(slot) <= SpeedDialTable::kMaxMembers);
        const SpeedDialInfo& info = parsed.Info(slot);
        Require(info.GroupName[sizeof info.GroupName - 1] == '\0');
        for (uint32_t m = 0; m < parsed.MemberCount(slot); ++m) {
            const AddrData& a = parsed.Members(slot)[m];
            Require(a.Name[sizeof a.Name - 1] == '\0' && a.Email[sizeof a.Email - 1] == '\0');
        }
    }

    // Writing normalises (a send mode keeps its low 8 bits); after one
    // round the text is a fixed point and the table survives it whole.
    const std::string first = parsed.Compose();
    SpeedDialTable again;
    Require(again.Parse(first) == RUXEL_OK);
    const std::string second = again.Compose();
    SpeedDialTable third;
    Require(third.Parse(second) == RUXEL_OK);
    Require(SameTable(again, third));
    Require(third.Compose() == second);
    for (uint32_t slot = 0; slot < SpeedDialTable::kSlotCount; ++slot) {
        if (parsed.Info(slot).Used == 0) continue;
        Require(again.Info(slot).Used == 1);
        Require(again.MemberCount(slot) == parsed.MemberCount(slot));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Keys are split and values cut by characters: a single-byte reading
    // and a double-byte one.
    for (ruxel::platform::CodePage cp :
         {ruxel::platform::CodePage::Utf8, ruxel::platform::CodePage::ShiftJis}) {
        ruxel::platform::OverrideCodePage(cp);
        CheckOne(bytes);
    }
    ruxel::platform::ClearCodePageOverride();
    return 0;
}
