/*
 * Copies the library's speed-dial table into plain values and shows them as text or JSON.
 * LoadSpeedDialFile fills the table of a book, ReadSpeedDialSlots then copies it slot by slot, and
 * the two output functions work from that copy without the book. A slot's number is its position
 * in the vector, so the vector has to stay complete and in order, with empty slots included.
 */
#include "speed_dial_view.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "errors.h"
#include "file_locations.h"
#include "records.h"
#include "visible_text.h"

namespace ruxcli {

namespace {

// The length is bounded by the array, so a name that fills it without a terminating zero is still
// read within its bounds.
std::string GroupNameOf(const SpeedDialInfo& info) {
    return std::string(info.GroupName, strnlen(info.GroupName, sizeof info.GroupName));
}

}  // namespace

bool LoadSpeedDialFile(AddrBook* book) {
    std::error_code ec;
    // With an error_code, exists does not throw. A path that cannot be examined gives false and is
    // treated like a missing file.
    if (!std::filesystem::exists(SpeedDialFilePath(), ec)) return false;
    CheckStatus(ruxelLoadSpeedDial(book), "cannot read", SpeedDialFilePath());
    return true;
}

std::vector<SpeedDialSlot> ReadSpeedDialSlots(AddrBook* book) {
    std::vector<SpeedDialSlot> slots(RUXEL_SPEED_DIAL_SLOTS);
    for (uint32_t s = 0; s < RUXEL_SPEED_DIAL_SLOTS; ++s) {
        const std::string what = "cannot read speed-dial slot " + std::to_string(s);
        CheckStatus(ruxelGetSpeedDialInfo(book, s, &slots[s].info), what);
        // The count is signed: zero or less skips the loop, so the cast of m to unsigned only sees
        // values from 0 up.
        int32_t count = 0;
        CheckStatus(ruxelGetSpeedDialDataNum(book, s, &count), what);
        for (int32_t m = 0; m < count; ++m) {
            SpeedDialData data;
            CheckStatus(ruxelGetSpeedDialData(book, s, static_cast<uint32_t>(m), &data), what);
            slots[s].addresses.push_back(FromSpeedDial(data));
        }
    }
    return slots;
}

void PrintSpeedDialSlots(std::ostream& out, const std::vector<SpeedDialSlot>& slots) {
    for (size_t s = 0; s < slots.size(); ++s) {
        const SpeedDialSlot& slot = slots[s];
        out << "  slot " << s << ": ";
        // Kind is looked at only for a used slot; the JSON form below follows the same rule.
        if (slot.info.Used == 0) {
            out << "empty\n";
            continue;
        }
        if (slot.info.Kind == RUXEL_KIND_GROUP) {
            out << "group " << Visible(GroupNameOf(slot.info)) << ", ";
        } else {
            out << "address, ";
        }
        // The colon announces address lines, so a used slot without addresses ends in a plain line
        // break, as in "0 addresses".
        out << slot.addresses.size() << (slot.addresses.size() == 1 ? " address" : " addresses")
            << (slot.addresses.empty() ? "\n" : ":\n");
        for (size_t m = 0; m < slot.addresses.size(); ++m) {
            out << "  ";
            PrintAddressLine(out, static_cast<uint32_t>(m), slot.addresses[m]);
        }
    }
}

Json SpeedDialSlotsJson(const std::vector<SpeedDialSlot>& slots) {
    Json array = Json::array();
    for (size_t s = 0; s < slots.size(); ++s) {
        const SpeedDialSlot& slot = slots[s];
        Json json = Json::object();
        json["slot"] = s;
        json["used"] = slot.info.Used != 0;
        // An unused slot has the kind null, but its other keys are written too, so each array
        // element has the same shape.
        json["kind"] = slot.info.Used == 0                  ? Json(nullptr)
                       : slot.info.Kind == RUXEL_KIND_GROUP ? Json("group")
                                                            : Json("address");
        PutText(json, "group_name", GroupNameOf(slot.info));
        Json addresses = Json::array();
        for (size_t m = 0; m < slot.addresses.size(); ++m) {
            addresses.push_back(AddressJson(static_cast<uint32_t>(m), slot.addresses[m]));
        }
        json["addresses"] = std::move(addresses);
        array.push_back(std::move(json));
    }
    return array;
}

}  // namespace ruxcli
