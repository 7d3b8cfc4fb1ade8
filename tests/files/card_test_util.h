// Helpers of the card file tests: fixtures, records built from field lists,
// readable record descriptions and cards read from text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "common/text.h"
#include "files/card_file.h"
#include "platform/file_test_util.h"
#include "ruxelab.h"

namespace ruxel::test {

inline std::string Fixture(const std::string& name) {
    return ReadBytes(std::string(RUXELAB_TEST_DATA) + "/files/" + name);
}

// The text fields of an AddrData by name, for building and describing.
struct TextField {
    const char* name;
    std::size_t offset;
    std::size_t size;
};

inline constexpr TextField kTextFields[] = {
    {"Name", offsetof(AddrData, Name), sizeof(AddrData::Name)},
    {"Honorific", offsetof(AddrData, Honorific), sizeof(AddrData::Honorific)},
    {"Company", offsetof(AddrData, Company), sizeof(AddrData::Company)},
    {"Department", offsetof(AddrData, Department), sizeof(AddrData::Department)},
    {"Title", offsetof(AddrData, Title), sizeof(AddrData::Title)},
    {"Street", offsetof(AddrData, Street), sizeof(AddrData::Street)},
    {"City", offsetof(AddrData, City), sizeof(AddrData::City)},
    {"State", offsetof(AddrData, State), sizeof(AddrData::State)},
    {"PostalCode", offsetof(AddrData, PostalCode), sizeof(AddrData::PostalCode)},
    {"Country", offsetof(AddrData, Country), sizeof(AddrData::Country)},
    {"WorkPhone", offsetof(AddrData, WorkPhone), sizeof(AddrData::WorkPhone)},
    {"HomePhone", offsetof(AddrData, HomePhone), sizeof(AddrData::HomePhone)},
    {"FaxNumber", offsetof(AddrData, FaxNumber), sizeof(AddrData::FaxNumber)},
    {"MobilePhone", offsetof(AddrData, MobilePhone), sizeof(AddrData::MobilePhone)},
    {"Email", offsetof(AddrData, Email), sizeof(AddrData::Email)},
    {"DeviceAddress", offsetof(AddrData, DeviceAddress), sizeof(AddrData::DeviceAddress)},
};

// A zero-filled record with the given text fields (by name) set; the text
// is stored whole up to the field size less one.
inline AddrData Record(std::initializer_list<std::pair<const char*, std::string>> fields,
                       uint16_t sendMode = 0, uint16_t longCall = 0) {
    AddrData r;
    std::memset(&r, 0, sizeof r);
    for (const auto& [name, text] : fields) {
        for (const TextField& f : kTextFields) {
            if (std::strcmp(f.name, name) != 0) continue;
            char* field = reinterpret_cast<char*>(&r) + f.offset;
            std::memcpy(field, text.data(), std::min(text.size(), f.size - 1));
        }
    }
    r.SendMode = sendMode;
    r.LongCall = longCall;
    return r;
}

// The set fields of a record, one "Name=value" a line, for readable
// comparisons; includes the numbers and TruncFlags.
inline std::string Describe(const AddrData& r) {
    std::string out;
    for (const TextField& f : kTextFields) {
        const char* field = reinterpret_cast<const char*>(&r) + f.offset;
        const std::size_t len = FieldLength(field, f.size);
        if (len > 0) out += std::string(f.name) + "=" + std::string(field, len) + "\n";
    }
    out += "SendMode=" + std::to_string(r.SendMode) + "\n";
    if (r.LongCall != 0) out += "LongCall=" + std::to_string(r.LongCall) + "\n";
    if (r.TruncFlags != 0) out += "TruncFlags=" + std::to_string(r.TruncFlags) + "\n";
    return out;
}

// The card read by ReadNextAddress from text in memory (zero-filled record
// when there is none).
inline AddrData ReadCardFrom(const std::string& text) {
    CardFile file;
    file.OpenBytes(text);
    AddrData r;
    std::memset(&r, 0, sizeof r);
    file.ReadNextAddress(r);
    return r;
}

// A card of the given lines, CR LF ended.
inline std::string Card(std::initializer_list<std::string> lines) {
    std::string text = "BEGIN:VCARD\r\n";
    for (const std::string& l : lines) text += l + "\r\n";
    return text + "END:VCARD\r\n";
}

// Reproducible random bytes (xorshift), cheap even in a debug build.
inline std::string Garbage(std::size_t bytes, uint32_t seed) {
    std::string out(bytes, '\0');
    uint32_t x = seed | 1u;
    for (char& c : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x >> 24);
    }
    return out;
}

inline bool AllZero(const void* data, std::size_t bytes) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < bytes; ++i) {
        if (p[i] != 0) return false;
    }
    return true;
}

}  // namespace ruxel::test
