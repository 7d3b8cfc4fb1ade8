/*
 * Turns address and group records into text and JSON through one table, kFields, which gives each
 * text field its names, offset and size. The detailed output, the JSON and the code-page
 * conversion loop over the whole table, so a field added there reaches them without further code.
 * Stored text is read through FieldText, which relies on writers leaving zero bytes after it.
 */
#include "records.h"

#include <cstring>

#include "errors.h"
#include "text_decoder.h"
#include "visible_text.h"

namespace ruxcli {

namespace {

// Offset and size come from the same member, so the two cannot disagree.
#define RUXCLI_FIELD(option, json, label, member) \
    TextField { option, json, label, offsetof(AddrData, member), sizeof(AddrData::member) }

// The name must stay first: ShownName and the send command take entry 0 as the name.
const TextField kFields[] = {
    RUXCLI_FIELD("name", "name", "name", Name),
    RUXCLI_FIELD("honorific", "honorific", "honorific", Honorific),
    RUXCLI_FIELD("company", "company", "company", Company),
    RUXCLI_FIELD("department", "department", "department", Department),
    RUXCLI_FIELD("title", "title", "title", Title),
    RUXCLI_FIELD("street", "street", "street", Street),
    RUXCLI_FIELD("city", "city", "city", City),
    RUXCLI_FIELD("state", "state", "state", State),
    RUXCLI_FIELD("postal-code", "postal_code", "postal code", PostalCode),
    RUXCLI_FIELD("country", "country", "country", Country),
    RUXCLI_FIELD("work-phone", "work_phone", "work phone", WorkPhone),
    RUXCLI_FIELD("home-phone", "home_phone", "home phone", HomePhone),
    RUXCLI_FIELD("fax", "fax", "fax", FaxNumber),
    RUXCLI_FIELD("mobile", "mobile", "mobile", MobilePhone),
    RUXCLI_FIELD("email", "email", "e-mail", Email),
    RUXCLI_FIELD("device", "device", "device address", DeviceAddress),
};

#undef RUXCLI_FIELD

}  // namespace

std::span<const TextField> AddressFields() { return kFields; }

std::string_view FieldText(const AddrData& address, const TextField& field) {
    // The view points into address and must not outlive it. strnlen stops at field.size, so a
    // field without a terminator is still read within its bounds.
    const char* text = reinterpret_cast<const char*>(&address) + field.offset;
    return std::string_view(text, strnlen(text, field.size));
}

void SetField(AddrData& address, const TextField& field, const std::string& text) {
    // One byte is kept for the terminator: a field of 32 bytes takes 31 bytes of text and refuses
    // 32. Bytes are counted, not characters.
    if (text.size() >= field.size) {
        throw UsageError("--" + std::string(field.option) + " holds at most " +
                         std::to_string(field.size - 1) + " bytes, not " +
                         std::to_string(text.size()));
    }
    // FieldText stops at the first zero byte, so whatever followed one would be lost unnoticed.
    if (text.find('\0') != std::string::npos) {
        throw UsageError("--" + std::string(field.option) + " holds a zero byte");
    }
    char* dest = reinterpret_cast<char*>(&address) + field.offset;
    // Clearing the whole field first removes the tail of a longer old text and puts the terminator
    // in place.
    std::memset(dest, 0, field.size);
    std::memcpy(dest, text.data(), text.size());
}

std::string_view SendModeName(uint32_t mode) {
    switch (mode) {
        case RUXEL_SEND_NONE:
            return "none";
        case RUXEL_SEND_FAX:
            return "fax";
        case RUXEL_SEND_EMAIL:
            return "email";
        case RUXEL_SEND_DEVICE:
            return "device";
        case RUXEL_SEND_HOME_FAX:
            return "home-fax";
        default:
            return "other";
    }
}

void ToProcessCodePage(AddrData& address) {
    static const TextDecoder decoder = TextDecoder::ForProcess();
    for (const TextField& field : kFields) {
        // The result is a separate string, so the field it was read from can then be cleared and
        // overwritten. The limit leaves room for the terminator.
        const std::string text = decoder.FromUtf8(FieldText(address, field), field.size - 1);
        char* dest = reinterpret_cast<char*>(&address) + field.offset;
        std::memset(dest, 0, field.size);
        std::memcpy(dest, text.data(), text.size());
    }
}

AddrData FromSpeedDial(const SpeedDialData& data) {
    AddrData address;
    // The copy fills only the public part; the zeroes give the rest of the record defined values.
    std::memset(&address, 0, sizeof address);
    std::memcpy(&address, &data, RUXEL_ADDR_PUBLIC_SIZE);
    return address;
}

std::string ShownName(const AddrData& address) {
    const std::string_view name = FieldText(address, kFields[0]);
    return name.empty() ? "(no name)" : Visible(name);
}

std::string GroupName(const GroupData& group) {
    return std::string(group.Name, strnlen(group.Name, sizeof group.Name));
}

void PrintAddressLine(std::ostream& out, uint32_t index, const AddrData& address) {
    out << "  [" << index << "] " << ShownName(address) << ":";
    // Becomes a comma after the first field shown, so an address with none of the three goes
    // straight from the colon to "sends by".
    const char* separator = " ";
    for (const TextField& field : kFields) {
        if (field.option != "fax" && field.option != "email" && field.option != "device") {
            continue;
        }
        const std::string_view text = FieldText(address, field);
        if (text.empty()) continue;
        out << separator << field.label << " " << Visible(text);
        separator = ", ";
    }
    out << separator << "sends by " << SendModeName(address.SendMode) << "\n";
}

void PrintAddressDetails(std::ostream& out, uint32_t index, const AddrData& address) {
    out << "address [" << index << "]\n";
    for (const TextField& field : kFields) {
        const std::string_view text = FieldText(address, field);
        if (!text.empty()) out << "  " << field.label << ": " << Visible(text) << "\n";
    }
    // The number is shown as well because different unknown modes all read as "other".
    out << "  sends by: " << SendModeName(address.SendMode) << " (" << address.SendMode << ")\n";
    if (address.LongCall != 0) out << "  long call: " << address.LongCall << "\n";
}

void PrintGroupLine(std::ostream& out, uint32_t index, const GroupData& group) {
    out << "  group [" << index << "] " << Visible(GroupName(group)) << ": " << group.MemberCount
        << (group.MemberCount == 1 ? " address" : " addresses");
    const char* separator = " (";
    // The second bound ends the loop at RUXEL_MAX_GROUP_MEMBERS however large the stored
    // MemberCount is. A group Team at index 0 with members 1, 2 and 3 gives "group [0] Team: 3
    // addresses (1, 2, 3)".
    for (uint32_t m = 0; m < group.MemberCount && m < RUXEL_MAX_GROUP_MEMBERS; ++m) {
        out << separator << group.Members[m];
        separator = ", ";
    }
    out << (group.MemberCount > 0 ? ")\n" : "\n");
}

Json AddressJson(uint32_t index, const AddrData& address) {
    Json json = Json::object();
    json["index"] = index;
    // Empty fields are passed on too, while the text output skips them.
    for (const TextField& field : kFields) PutText(json, field.json, FieldText(address, field));
    json["long_call"] = address.LongCall;
    json["send_mode"] = address.SendMode;
    json["send_mode_name"] = SendModeName(address.SendMode);
    return json;
}

Json GroupJson(uint32_t index, const GroupData& group) {
    Json json = Json::object();
    json["index"] = index;
    PutText(json, "name", GroupName(group));
    Json members = Json::array();
    for (uint32_t m = 0; m < group.MemberCount && m < RUXEL_MAX_GROUP_MEMBERS; ++m) {
        members.push_back(group.Members[m]);
    }
    json["members"] = std::move(members);
    return json;
}

}  // namespace ruxcli
