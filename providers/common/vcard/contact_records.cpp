/*
 * Turns a Contact into fixed-size AddrData records. MakeWorkingRecords first fills a business and
 * a home record, led by a table that says which member each field goes to and how many bytes are
 * kept. LoadViews then copies these into one record for each way of sending the contact offers,
 * while WholeContactRecord folds them into a single record. Both rely on the working records being
 * zeroed first, as an empty member is recognised by its first byte.
 */
#include "contact_records.h"

#include <cstddef>
#include <cstring>

namespace vcarddir {

namespace {

// Bit values: kBoth is 1 | 2, so testing with & against kBusinessOnly or kHomeOnly also finds the
// fields that go to both records.
enum Records : uint8_t { kBusinessOnly = 1, kHomeOnly = 2, kBoth = 3 };

// Where a contact field goes: the record member, its kept length, its
// TruncFlags bit and the record(s) it fills.
struct FieldPlace {
    std::size_t offset;
    // In bytes, without the terminating zero: the member needs room for kept + 1, because Put
    // writes that many.
    std::size_t kept;
    uint32_t bit;
    Records records;
};

// The table built with this is indexed by Field. It has kEmail entries, which covers the fields in
// front of the e-mail address, so a new field needs its entry at the same position.
#define RUXEL_PLACE(member, kept, bit, records) \
    FieldPlace { offsetof(AddrData, member), kept, bit, records }

// In the order of the contact's fields; the e-mail address is placed apart.
const std::array<FieldPlace, kEmail> kPlaces = {
    RUXEL_PLACE(Name, 64, RUXEL_TRUNC_NAME, kBoth),
    RUXEL_PLACE(Honorific, 32, RUXEL_TRUNC_HONORIFIC, kBoth),
    RUXEL_PLACE(Company, 64, RUXEL_TRUNC_COMPANY, kBusinessOnly),
    RUXEL_PLACE(Department, 64, RUXEL_TRUNC_DEPARTMENT, kBusinessOnly),
    RUXEL_PLACE(Title, 32, RUXEL_TRUNC_TITLE, kBusinessOnly),
    RUXEL_PLACE(Street, 128, RUXEL_TRUNC_STREET, kBusinessOnly),
    RUXEL_PLACE(City, 32, RUXEL_TRUNC_CITY, kBusinessOnly),
    RUXEL_PLACE(State, 32, RUXEL_TRUNC_STATE, kBusinessOnly),
    RUXEL_PLACE(PostalCode, 16, RUXEL_TRUNC_POSTAL_CODE, kBusinessOnly),
    RUXEL_PLACE(Country, 32, RUXEL_TRUNC_COUNTRY, kBusinessOnly),
    RUXEL_PLACE(Street, 128, RUXEL_TRUNC_STREET, kHomeOnly),
    RUXEL_PLACE(City, 32, RUXEL_TRUNC_CITY, kHomeOnly),
    RUXEL_PLACE(State, 32, RUXEL_TRUNC_STATE, kHomeOnly),
    RUXEL_PLACE(PostalCode, 16, RUXEL_TRUNC_POSTAL_CODE, kHomeOnly),
    RUXEL_PLACE(Country, 32, RUXEL_TRUNC_COUNTRY, kHomeOnly),
    RUXEL_PLACE(WorkPhone, 40, RUXEL_TRUNC_WORK_PHONE, kBoth),
    RUXEL_PLACE(HomePhone, 40, RUXEL_TRUNC_HOME_PHONE, kBoth),
    RUXEL_PLACE(MobilePhone, 40, RUXEL_TRUNC_MOBILE_PHONE, kBoth),
    RUXEL_PLACE(FaxNumber, 40, RUXEL_TRUNC_FAX_NUMBER, kBusinessOnly),
    RUXEL_PLACE(FaxNumber, 40, RUXEL_TRUNC_FAX_NUMBER, kHomeOnly),
};

#undef RUXEL_PLACE

constexpr std::size_t kMailKept = 60;
// One byte of the member is left for the terminating zero.
constexpr std::size_t kAltNameKept = sizeof(AddrData::AltName) - 1;

// The longest prefix of at most kept bytes that ends on a UTF-8 character
// boundary.
std::size_t Utf8Prefix(std::string_view text, std::size_t kept) {
    if (text.size() <= kept) return text.size();
    std::size_t n = kept;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    // text[n] is the first byte left out; while it continues a character, the cut moves back. With
    // kept at 64 and a two-byte character at bytes 63 and 64, the result is 63 and the whole
    // character is dropped.
    return n;
}

void Put(AddrData& record, std::size_t offset, std::size_t kept, uint32_t bit,
         std::string_view text) {
    char* field = reinterpret_cast<char*>(&record) + offset;
    const std::size_t n = Utf8Prefix(text, kept);
    std::memcpy(field, text.data(), n);
    // Clears the rest of the member and its terminator: with kept at 16 and 10 bytes of text, 7
    // zeros follow, so nothing of an earlier value remains.
    std::memset(field + n, 0, kept + 1 - n);
    if (text.size() > kept) {
        record.TruncFlags |= bit;
    } else {
        record.TruncFlags &= ~bit;
    }
}

bool Filled(const char* field) { return field[0] != '\0'; }

// Unlike Put, this records no truncation when a label is cut; it sets the display flag instead.
void PutAltName(AddrData& record, const std::string& label) {
    const std::size_t n = Utf8Prefix(label, kAltNameKept);
    std::memcpy(record.AltName, label.data(), n);
    std::memset(record.AltName + n, 0, sizeof record.AltName - n);
    record.DisplayFlags |= RUXEL_DISPLAY_ALT_NAME;
}

}  // namespace

WorkingRecords MakeWorkingRecords(const Contact& contact, DeviceAddressTest isDevice) {
    WorkingRecords r;
    // Zeroing also gives SendMode and the flags a defined start, as Put changes only its own bit
    // of TruncFlags.
    std::memset(&r.business, 0, sizeof r.business);
    std::memset(&r.home, 0, sizeof r.home);
    for (std::size_t f = 0; f < kPlaces.size(); ++f) {
        const FieldPlace& place = kPlaces[f];
        if (place.records & kBusinessOnly) {
            Put(r.business, place.offset, place.kept, place.bit, contact.fields[f]);
        }
        if (place.records & kHomeOnly) {
            Put(r.home, place.offset, place.kept, place.bit, contact.fields[f]);
        }
    }
    const std::string& mail = contact.fields[kEmail];
    // Without a test function every address counts as e-mail. The address fills just one of the
    // two members, so the callers can tell its kind by which one is filled.
    const bool device = isDevice != nullptr && !mail.empty() && isDevice(mail);
    const std::size_t offset =
        device ? offsetof(AddrData, DeviceAddress) : offsetof(AddrData, Email);
    const uint32_t bit = device ? RUXEL_TRUNC_DEVICE_ADDRESS : RUXEL_TRUNC_EMAIL;
    Put(r.business, offset, kMailKept, bit, mail);
    Put(r.home, offset, kMailKept, bit, mail);
    return r;
}

// Gives at most three views, in the order business fax, home fax, mail, with labels 0, 1 and 2 to
// match. sendFilter decides only about the mail view.
std::vector<AddrData> LoadViews(const Contact& contact, uint32_t sendFilter,
                                const ViewLabels& labels, DeviceAddressTest isDevice) {
    WorkingRecords r = MakeWorkingRecords(contact, isDevice);
    std::vector<AddrData> views;
    if (Filled(r.business.FaxNumber)) {
        AddrData view = r.business;
        view.SendMode = RUXEL_SEND_FAX;
        PutAltName(view, labels[0]);
        views.push_back(view);
    }
    if (Filled(r.home.FaxNumber)) {
        AddrData view = r.home;
        view.SendMode = RUXEL_SEND_HOME_FAX;
        PutAltName(view, labels[1]);
        views.push_back(view);
    }
    uint16_t mailMode = RUXEL_SEND_NONE;
    // The mail members are alike in both working records, so looking at the business one is
    // enough. An address whose kind the filter leaves out gives no view.
    if (Filled(r.business.Email) && (sendFilter & RUXEL_FILTER_EMAIL) != 0) {
        mailMode = RUXEL_SEND_EMAIL;
    } else if (Filled(r.business.DeviceAddress) && (sendFilter & RUXEL_FILTER_DEVICE) != 0) {
        mailMode = RUXEL_SEND_DEVICE;
    }
    if (mailMode != RUXEL_SEND_NONE) {
        AddrData view = r.business;
        view.SendMode = mailMode;
        PutAltName(view, labels[2]);
        views.push_back(view);
    }
    return views;
}

AddrData WholeContactRecord(const Contact& contact, DeviceAddressTest isDevice) {
    WorkingRecords r = MakeWorkingRecords(contact, isDevice);
    AddrData record = r.business;
    // The home fax number stands in only when there is no business one; the address stays the
    // business one.
    if (!Filled(record.FaxNumber) && Filled(r.home.FaxNumber)) {
        std::memcpy(record.FaxNumber, r.home.FaxNumber, sizeof record.FaxNumber);
        // The truncation bit moves with the number. OR is enough, since Put cleared the bit in the
        // business record for its empty fax number.
        record.TruncFlags |= r.home.TruncFlags & RUXEL_TRUNC_FAX_NUMBER;
    }
    // Fax comes before e-mail, and e-mail before a device address; with none of them, SendMode
    // keeps the zero it was given at the start.
    if (Filled(record.FaxNumber)) {
        record.SendMode = RUXEL_SEND_FAX;
    } else if (Filled(record.Email)) {
        record.SendMode = RUXEL_SEND_EMAIL;
    } else if (Filled(record.DeviceAddress)) {
        record.SendMode = RUXEL_SEND_DEVICE;
    }
    return record;
}

}  // namespace vcarddir
