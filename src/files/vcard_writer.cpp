// The vCard writer: an AddrData record as the lines of one card.
#include <cerrno>
#include <new>

#include "files/card_file.h"
#include "frame/text.h"

namespace ruxel {

namespace {

// The five components of N that the name gives (the prefix is Honorific).
struct NameParts {
    std::string_view family;
    std::string_view given;
    std::string_view additional;
    std::string_view suffix;
};

// Spreads Name over the N components by the number of blanks in it.
NameParts SplitName(std::string_view name) {
    std::size_t blanks = 0;
    for (std::size_t at = FindChar(name, ' '); at != std::string_view::npos;
         at = FindChar(name, ' ', at + 1)) {
        ++blanks;
    }
    auto word = [&](std::size_t k) { return GetField(name, ' ', k - 1); };
    switch (blanks) {
        case 1:
            return {word(2), word(1), {}, {}};
        case 2:
            return {word(3), word(1), word(2), {}};
        case 3:
            return {word(3), word(1), word(2), word(4)};
        default:
            return {{}, name, {}, {}};
    }
}

// The stored numbers are written as the unsigned decimal of their 16 bits.
int32_t Unsigned16(uint16_t value) { return static_cast<int32_t>(value); }

}  // namespace

int32_t CardFile::WriteCard(const AddrData& record, CardMode mode) {
    const bool standAlone = mode == CardMode::StandAlone;
    const std::string_view name = FieldText(record.Name);
    const std::string_view honorific = FieldText(record.Honorific);
    const std::string_view company = FieldText(record.Company);
    const std::string_view department = FieldText(record.Department);
    const std::string_view title = FieldText(record.Title);
    const std::string_view street = FieldText(record.Street);
    const std::string_view city = FieldText(record.City);
    const std::string_view state = FieldText(record.State);
    const std::string_view postalCode = FieldText(record.PostalCode);
    const std::string_view country = FieldText(record.Country);
    const std::string_view workPhone = FieldText(record.WorkPhone);
    const std::string_view homePhone = FieldText(record.HomePhone);
    const std::string_view faxNumber = FieldText(record.FaxNumber);
    const std::string_view mobilePhone = FieldText(record.MobilePhone);
    const std::string_view email = FieldText(record.Email);
    const std::string_view device = FieldText(record.DeviceAddress);

    auto line = [this](std::string_view fmt, std::initializer_list<FormatArg> args) {
        WriteFormatted(fmt, args);
    };
    try {
        line("%s:%s\n", {"BEGIN", "VCARD"});
        if (standAlone) line("%s:%s\n", {"VERSION", "2.1"});
        if (!name.empty()) {
            const NameParts n = SplitName(name);
            line("%s:%s;%s;%s;%s;%s\n",
                 {"N", n.family, n.given, n.additional, honorific, n.suffix});
            if (standAlone) line("%s:%s\n", {"FN", name});
        }
        if (!company.empty() || !department.empty()) {
            line("%s:%s;%s\n", {"ORG", company, department});
        }
        if (!title.empty()) line("%s:%s\n", {"TITLE", title});
        if (!street.empty() || !city.empty() || !state.empty() || !postalCode.empty() ||
            !country.empty()) {
            if (standAlone) {
                line("%s;%s:;;%s;%s;%s;%s;%s\n",
                     {"ADR", "WORK", street, city, state, postalCode, country});
            } else {
                line("%s:;;%s;%s;%s;%s;%s\n", {"ADR", street, city, state, postalCode, country});
            }
        }
        if (!workPhone.empty()) line("%s;%s;%s:%s\n", {"TEL", "WORK", "VOICE", workPhone});
        if (!homePhone.empty()) line("%s;%s;%s:%s\n", {"TEL", "HOME", "VOICE", homePhone});
        if (!faxNumber.empty()) line("%s;%s:%s\n", {"TEL", "FAX", faxNumber});
        if (!mobilePhone.empty()) line("%s;%s:%s\n", {"TEL", "CELL", mobilePhone});
        if (!email.empty()) {
            if (standAlone) {
                line("%s;%s;%s:%s\n", {"EMAIL", "PREF", "INTERNET", email});
            } else {
                line("%s:%s\n", {"EMAIL", email});
            }
        }
        if (!standAlone) {
            if (!device.empty()) line("%s:%s\n", {"NDV", device});
            if (record.SendMode != 0) line("%s:%d\n", {"SEND", Unsigned16(record.SendMode)});
            if (record.LongCall != 0) line("%s:%d\n", {"LONGCALL", Unsigned16(record.LongCall)});
        }
        line("%s:%s\n", {"END", "VCARD"});
    } catch (const std::bad_alloc&) {
        // An incomplete card must never be committed.
        file_.FailWriting(ENOMEM);
    }
    return RUXEL_OK;
}

int32_t CardFile::SaveCard(const char* path, const AddrData& record) {
    if (Open(path, OpenMode::CreateForWrite) != RUXEL_OK) return RUXEL_E_FILE_OPEN;
    WriteCard(record, CardMode::StandAlone);
    return Finish();
}

}  // namespace ruxel
