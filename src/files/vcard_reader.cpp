// The vCard reader: one card's lines into an AddrData record.
#include <cerrno>
#include <cstring>
#include <new>

#include "files/card_file.h"
#include "frame/text.h"

namespace ruxel {

namespace {

// Component n (from 1) of a value split at semicolons.
std::string_view Component(std::string_view value, std::size_t n) {
    return GetField(value, ';', n - 1);
}

uint16_t Number16(std::string_view value) {
    return static_cast<uint16_t>(static_cast<uint32_t>(ParseDecimal(value)) & 0xFFFFu);
}

// The three address markers of one card: the address kept is the last one
// of the best kind present, in the order work, home, untyped, other.
struct AddressMarkers {
    bool work = false;
    bool home = false;
    bool untyped = false;

    // Whether an ADR line with these type bits is taken.
    bool Take(uint32_t types) {
        if (types & type_bits::kWork) return work = true;
        if (work) return false;
        if (types & type_bits::kHome) return home = true;
        if (home) return false;
        if (types == 0) return untyped = true;
        return !untyped;
    }
};

}  // namespace

void CardFile::StoreBytes(char* field, std::size_t limit, std::string_view value, uint32_t bit,
                          uint32_t& flags) {
    // The field holds a C string: the value ends at its first NUL.
    if (BoundedCopy(field, value, limit)) {
        flags |= bit;
    } else {
        flags &= ~bit;
    }
}

std::string CardFile::ComposeName(std::string_view value, std::string& honorific) {
    const std::string_view family = Component(value, 1);
    const std::string_view given = Component(value, 2);
    const std::string_view additional = Component(value, 3);
    const std::string_view suffix = Component(value, 5);
    std::string name;
    for (const std::string_view part : {given, additional, family, suffix}) {
        if (part.empty()) continue;
        name.append(part);
        name.push_back(' ');
    }
    if (!name.empty()) name.pop_back();
    honorific.assign(Component(value, 4));
    return name;
}

void CardFile::StoreAddress(std::string_view value, AddrData& record) {
    uint32_t& flags = record.TruncFlags;
    StoreField(record.Street, Component(value, 3), 128, RUXEL_TRUNC_STREET, flags);
    StoreField(record.City, Component(value, 4), 32, RUXEL_TRUNC_CITY, flags);
    StoreField(record.State, Component(value, 5), 32, RUXEL_TRUNC_STATE, flags);
    StoreField(record.PostalCode, Component(value, 6), 16, RUXEL_TRUNC_POSTAL_CODE, flags);
    StoreField(record.Country, Component(value, 7), 32, RUXEL_TRUNC_COUNTRY, flags);
}

int32_t CardFile::ReadCardBody(AddrData& record) {
    using namespace type_bits;
    uint32_t& flags = record.TruncFlags;
    record.SendMode = RUXEL_SEND_FAX;
    AddressMarkers markers;
    Line line;
    while (NextLine(line) == RUXEL_OK) {
        const std::string_view name = line.name;
        const std::string_view value = line.value;
        const uint32_t t = line.types;
        if (name == "END" && value == "VCARD") break;
        if (name == "N") {
            std::string honorific;
            const std::string composed = ComposeName(value, honorific);
            StoreField(record.Name, composed, 64, RUXEL_TRUNC_NAME, flags);
            StoreField(record.Honorific, honorific, 32, RUXEL_TRUNC_HONORIFIC, flags);
        } else if (name == "ORG") {
            StoreField(record.Company, Component(value, 1), 64, RUXEL_TRUNC_COMPANY, flags);
            StoreField(record.Department, Component(value, 2), 64, RUXEL_TRUNC_DEPARTMENT, flags);
        } else if (name == "TITLE") {
            StoreField(record.Title, value, 32, RUXEL_TRUNC_TITLE, flags);
        } else if (name == "ADR") {
            if (markers.Take(t)) StoreAddress(value, record);
        } else if (name == "TEL") {
            // Independent tests: one line may fill several numbers.
            if ((t & kVoice) && (t & kWork)) {
                StoreField(record.WorkPhone, value, 40, RUXEL_TRUNC_WORK_PHONE, flags);
            }
            if ((t & kVoice) && (t & kHome)) {
                StoreField(record.HomePhone, value, 40, RUXEL_TRUNC_HOME_PHONE, flags);
            }
            if (t & kCell) {
                StoreField(record.MobilePhone, value, 40, RUXEL_TRUNC_MOBILE_PHONE, flags);
            }
            if (t & kFax) StoreField(record.FaxNumber, value, 40, RUXEL_TRUNC_FAX_NUMBER, flags);
        } else if (name == "EMAIL") {
            StoreField(record.Email, value, 60, RUXEL_TRUNC_EMAIL, flags);
        } else if (name == "NDV") {
            StoreField(record.DeviceAddress, value, 60, RUXEL_TRUNC_DEVICE_ADDRESS, flags);
        } else if (name == "SEND") {
            record.SendMode = Number16(value);
        } else if (name == "LONGCALL") {
            record.LongCall = Number16(value);
        }
    }
    return RUXEL_OK;
}

int32_t CardFile::LoadCard(const char* path, AddrData& record) {
    std::memset(&record, 0, sizeof record);
    if (Open(path, OpenMode::ReadShared) != RUXEL_OK) return RUXEL_E_FILE_OPEN;
    int32_t error = 0;
    try {
        if (SkipToBegin("VCARD")) ReadCardBody(record);
        error = file_.ReadError();
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
    }
    CloseIfOpen();
    if (error != 0) {
        // A card cut short by a failed read is not handed out.
        std::memset(&record, 0, sizeof record);
        return ReportFailure(RUXEL_E_FILE_OPEN, error);
    }
    return RUXEL_OK;
}

}  // namespace ruxel
