// Composing the speed-dial file.
#include <cstring>
#include <string>

#include "common/addr_fields.h"
#include "common/text.h"
#include "speeddial/speed_dial_format.h"
#include "speeddial/speed_dial_table.h"

namespace ruxel {

namespace {

// Text mode on disk: every line ends in CR LF.
constexpr std::string_view kLineEnd = "\r\n";

void Marker(std::string& out, std::string_view marker) {
    out.append(marker);
    out.append(kLineEnd);
}

// "%s=%s" for a text that is not empty, cut at its first CR or LF: a reader
// that ends lines at a lone CR must see the same lines as one that ends them
// at LF. Neither byte is ever part of a double-byte character.
void TextKey(std::string& out, std::string_view key, std::string_view value) {
    value = value.substr(0, value.find_first_of("\r\n"));
    if (value.empty()) return;
    AppendFormat(out, "%s=%s", {key, value});
    out.append(kLineEnd);
}

void NumberKey(std::string& out, std::string_view key, int32_t value) {
    AppendFormat(out, "%s=%d", {key, value});
    out.append(kLineEnd);
}

void Member(std::string& out, const AddrData& a) {
    Marker(out, "MS");
    // The fields a speed dial keeps, in the order of the field table.
    for (const AddrFieldInfo& field : kAddrFields) {
        if (field.speedDialKey.empty()) continue;
        const char* text = TextOf(a, field.field);
        TextKey(out, field.speedDialKey, std::string_view(text, strnlen(text, field.size)));
    }
    NumberKey(out, "SND", a.SendMode & 0xFF);
    Marker(out, "ME");
}

}  // namespace

std::string ComposeSpeedDial(const SpeedDialTable& table) {
    std::string out;
    for (uint32_t slot = 0; slot < SpeedDialTable::kSlotCount; ++slot) {
        const SpeedDialInfo& info = table.Info(slot);
        if (info.Used == 0) continue;
        const uint32_t count = table.MemberCount(slot);
        Marker(out, "SS");
        Marker(out, "IS");
        NumberKey(out, "NO", static_cast<int32_t>(slot + 1));
        NumberKey(out, "NUM", static_cast<int32_t>(count));
        NumberKey(out, "TY", static_cast<int32_t>(info.Kind));
        if (info.Kind == RUXEL_KIND_GROUP) TextKey(out, "GN", FieldText(info.GroupName));
        Marker(out, "IE");
        const AddrData* members = table.Members(slot);
        for (uint32_t m = 0; m < count; ++m) Member(out, members[m]);
        Marker(out, "SE");
    }
    return out;
}

}  // namespace ruxel
