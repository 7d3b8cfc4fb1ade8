// The text fields of an address, described once: where each lies in the
// record, how many bytes an import keeps, its truncation bit, and the names
// it goes by in the vCard, the speed-dial file, the settings file and the
// provider's property table. Every reader and writer takes its limits and
// keys from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ruxelab.h"
#include "ruxelab_provider.h"

namespace ruxel {

enum class AddrField : uint8_t {
    Name,
    Honorific,
    Company,
    Department,
    Title,
    Street,
    City,
    State,
    PostalCode,
    Country,
    WorkPhone,
    HomePhone,
    FaxNumber,
    MobilePhone,
    Email,
    DeviceAddress,
};
inline constexpr std::size_t kAddrFieldCount = 16;

struct AddrFieldInfo {
    AddrField field;
    std::size_t offset;  // in AddrData
    std::size_t size;    // bytes of the field, terminator included
    std::size_t kept;    // bytes an import keeps (the rest sets truncBit)
    uint32_t truncBit;   // the field's bit in TruncFlags
    // Where the field comes from and goes to; empty: nowhere.
    std::string_view vcard;         // the vCard property (and component) that carries it
    std::string_view speedDialKey;  // its key in a member block of the speed-dial file
    std::string_view settingsKey;   // its key in a destination section of the settings file
    uint32_t businessTag;           // the provider property of the business record
    uint32_t homeTag;               // ... and of the home record
};

#define RUXEL_FIELD(f) AddrField::f, offsetof(AddrData, f), sizeof(AddrData{}.f)

inline constexpr AddrFieldInfo kAddrFields[kAddrFieldCount] = {
    {RUXEL_FIELD(Name), 64, RUXEL_TRUNC_NAME, "N", "NAM", "NAME", PR_DISPLAY_NAME, PR_DISPLAY_NAME},
    {RUXEL_FIELD(Honorific), 32, RUXEL_TRUNC_HONORIFIC, "N (prefix)", "PRE", "",
     PR_DISPLAY_NAME_PREFIX, PR_DISPLAY_NAME_PREFIX},
    {RUXEL_FIELD(Company), 64, RUXEL_TRUNC_COMPANY, "ORG (1)", "COM", "COMP", PR_COMPANY_NAME, 0},
    {RUXEL_FIELD(Department), 64, RUXEL_TRUNC_DEPARTMENT, "ORG (2)", "DEP", "DEPT",
     PR_DEPARTMENT_NAME, 0},
    {RUXEL_FIELD(Title), 32, RUXEL_TRUNC_TITLE, "TITLE", "", "", PR_TITLE, 0},
    {RUXEL_FIELD(Street), 128, RUXEL_TRUNC_STREET, "ADR (3)", "", "", PR_BUSINESS_ADDRESS_STREET,
     PR_HOME_ADDRESS_STREET},
    {RUXEL_FIELD(City), 32, RUXEL_TRUNC_CITY, "ADR (4)", "", "", PR_BUSINESS_ADDRESS_CITY,
     PR_HOME_ADDRESS_CITY},
    {RUXEL_FIELD(State), 32, RUXEL_TRUNC_STATE, "ADR (5)", "", "",
     PR_BUSINESS_ADDRESS_STATE_OR_PROVINCE, PR_HOME_ADDRESS_STATE_OR_PROVINCE},
    {RUXEL_FIELD(PostalCode), 16, RUXEL_TRUNC_POSTAL_CODE, "ADR (6)", "", "",
     PR_BUSINESS_ADDRESS_POSTAL_CODE, PR_HOME_ADDRESS_POSTAL_CODE},
    {RUXEL_FIELD(Country), 32, RUXEL_TRUNC_COUNTRY, "ADR (7)", "", "", PR_BUSINESS_ADDRESS_COUNTRY,
     PR_HOME_ADDRESS_COUNTRY},
    {RUXEL_FIELD(WorkPhone), 40, RUXEL_TRUNC_WORK_PHONE, "TEL;WORK;VOICE", "", "",
     PR_BUSINESS_TELEPHONE_NUMBER, PR_BUSINESS_TELEPHONE_NUMBER},
    {RUXEL_FIELD(HomePhone), 40, RUXEL_TRUNC_HOME_PHONE, "TEL;HOME;VOICE", "", "",
     PR_HOME_TELEPHONE_NUMBER, PR_HOME_TELEPHONE_NUMBER},
    {RUXEL_FIELD(FaxNumber), 40, RUXEL_TRUNC_FAX_NUMBER, "TEL;FAX", "FAX", "FAX",
     PR_BUSINESS_FAX_NUMBER, PR_HOME_FAX_NUMBER},
    {RUXEL_FIELD(MobilePhone), 40, RUXEL_TRUNC_MOBILE_PHONE, "TEL;CELL", "", "",
     PR_MOBILE_TELEPHONE_NUMBER, PR_MOBILE_TELEPHONE_NUMBER},
    {RUXEL_FIELD(Email), 60, RUXEL_TRUNC_EMAIL, "EMAIL", "EML", "EMAIL", PR_EMAIL_ADDRESS,
     PR_EMAIL_ADDRESS},
    // The provider's e-mail address becomes the device address when it has
    // a fax part; no property of its own feeds it.
    {RUXEL_FIELD(DeviceAddress), 60, RUXEL_TRUNC_DEVICE_ADDRESS, "NDV", "NDV", "NDV", 0, 0},
};

#undef RUXEL_FIELD

constexpr const AddrFieldInfo& FieldInfo(AddrField f) {
    return kAddrFields[static_cast<std::size_t>(f)];
}
// Bytes an import keeps of the field.
constexpr std::size_t Kept(AddrField f) { return FieldInfo(f).kept; }
constexpr uint32_t TruncBit(AddrField f) { return FieldInfo(f).truncBit; }

inline char* TextOf(AddrData& a, AddrField f) {
    return reinterpret_cast<char*>(&a) + FieldInfo(f).offset;
}
inline const char* TextOf(const AddrData& a, AddrField f) {
    return reinterpret_cast<const char*>(&a) + FieldInfo(f).offset;
}

// The table is in field order, and no kept length reaches past its field.
consteval bool FieldTableIsSound() {
    for (std::size_t i = 0; i < kAddrFieldCount; ++i) {
        const AddrFieldInfo& info = kAddrFields[i];
        if (static_cast<std::size_t>(info.field) != i) return false;
        if (info.kept >= info.size) return false;
        if (i > 0 && info.offset <= kAddrFields[i - 1].offset) return false;
    }
    return true;
}
static_assert(FieldTableIsSound());

}  // namespace ruxel
