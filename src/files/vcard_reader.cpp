// The vCard reader: one card's lines into an AddrData record.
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

// The first count components of a value split at semicolons, found in one
// pass (missing ones are empty), as GetField gives them one by one.
template <std::size_t Count>
void SplitComponents(std::string_view value, platform::CodePage cp,
                     std::string_view (&parts)[Count]) {
    std::size_t p = 0;
    std::size_t k = 0;
    for (; k < Count; ++k) {
        const std::size_t q = FindChar(value, ';', p, cp);
        if (q == std::string_view::npos) {
            parts[k++] = value.substr(p);
            break;
        }
        parts[k] = value.substr(p, q - p);
        p = q + 1;
    }
    for (; k < Count; ++k) parts[k] = {};
}

// The composed name of an N value, built on the stack: only its first
// kComposed bytes are kept, which is enough to cut it to the 64 bytes of
// Name and to know whether it was longer.
class ComposedName {
 public:
    static constexpr std::size_t kComposed = 128;

    // Given, additional, family and suffix joined by blanks, empty ones
    // left out.
    explicit ComposedName(const std::string_view (&parts)[5]) {
        for (const std::size_t k : {1u, 2u, 0u, 4u}) {
            if (parts[k].empty()) continue;
            Append(parts[k]);
            Append(" ");
        }
        if (length_ > 0) --length_;  // the trailing blank
    }
    // The kept bytes; longer than 64 exactly when the whole name is.
    std::string_view Text() const {
        return std::string_view(text_, length_ < kComposed ? length_ : kComposed);
    }

 private:
    void Append(std::string_view part) {
        if (length_ < kComposed) {
            const std::size_t room = kComposed - length_;
            std::memcpy(text_ + length_, part.data(), part.size() < room ? part.size() : room);
        }
        length_ += part.size();
    }

    char text_[kComposed];
    std::size_t length_ = 0;  // of the whole name
};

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
                          uint32_t& flags, platform::CodePage cp) {
    // The field holds a C string: the value ends at its first NUL.
    if (BoundedCopy(field, value, limit, cp)) {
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
    StoreAddress(value, record, platform::SystemCodePage());
}

void CardFile::StoreAddress(std::string_view value, AddrData& record, platform::CodePage cp) {
    std::string_view c[7];
    SplitComponents(value, cp, c);
    uint32_t& flags = record.TruncFlags;
    StoreField(record.Street, c[2], 128, RUXEL_TRUNC_STREET, flags, cp);
    StoreField(record.City, c[3], 32, RUXEL_TRUNC_CITY, flags, cp);
    StoreField(record.State, c[4], 32, RUXEL_TRUNC_STATE, flags, cp);
    StoreField(record.PostalCode, c[5], 16, RUXEL_TRUNC_POSTAL_CODE, flags, cp);
    StoreField(record.Country, c[6], 32, RUXEL_TRUNC_COUNTRY, flags, cp);
}

int32_t CardFile::ReadCardBody(AddrData& record) {
    using namespace type_bits;
    const platform::CodePage cp = platform::SystemCodePage();
    uint32_t& flags = record.TruncFlags;
    record.SendMode = RUXEL_SEND_FAX;
    AddressMarkers markers;
    Line line;
    while (NextLine(line, cp) == RUXEL_OK) {
        const std::string_view name = line.name;
        const std::string_view value = line.value;
        // Names in the order of how often a card holds them; the type bits
        // matter only to TEL and ADR.
        if (name == "TEL") {
            const uint32_t t = ParseTypes(line.head, cp);
            // Independent tests: one line may fill several numbers.
            if ((t & kVoice) && (t & kWork)) {
                StoreField(record.WorkPhone, value, 40, RUXEL_TRUNC_WORK_PHONE, flags, cp);
            }
            if ((t & kVoice) && (t & kHome)) {
                StoreField(record.HomePhone, value, 40, RUXEL_TRUNC_HOME_PHONE, flags, cp);
            }
            if (t & kCell) {
                StoreField(record.MobilePhone, value, 40, RUXEL_TRUNC_MOBILE_PHONE, flags, cp);
            }
            if (t & kFax) {
                StoreField(record.FaxNumber, value, 40, RUXEL_TRUNC_FAX_NUMBER, flags, cp);
            }
        } else if (name == "END") {
            if (value == "VCARD") break;
        } else if (name == "N") {
            std::string_view parts[5];
            SplitComponents(value, cp, parts);
            const ComposedName composed(parts);
            StoreField(record.Name, composed.Text(), 64, RUXEL_TRUNC_NAME, flags, cp);
            StoreField(record.Honorific, parts[3], 32, RUXEL_TRUNC_HONORIFIC, flags, cp);
        } else if (name == "ORG") {
            std::string_view parts[2];
            SplitComponents(value, cp, parts);
            StoreField(record.Company, parts[0], 64, RUXEL_TRUNC_COMPANY, flags, cp);
            StoreField(record.Department, parts[1], 64, RUXEL_TRUNC_DEPARTMENT, flags, cp);
        } else if (name == "TITLE") {
            StoreField(record.Title, value, 32, RUXEL_TRUNC_TITLE, flags, cp);
        } else if (name == "ADR") {
            if (markers.Take(ParseTypes(line.head, cp))) StoreAddress(value, record, cp);
        } else if (name == "EMAIL") {
            StoreField(record.Email, value, 60, RUXEL_TRUNC_EMAIL, flags, cp);
        } else if (name == "NDV") {
            StoreField(record.DeviceAddress, value, 60, RUXEL_TRUNC_DEVICE_ADDRESS, flags, cp);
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
        error = platform::kNoMemoryError;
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
