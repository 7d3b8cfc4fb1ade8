// The vCard writer: an AddrData record as the lines of one card.
#include <new>

#include "common/text.h"
#include "files/card_file.h"
#include "files/text_out.h"

namespace ruxel {

namespace {

// The five components of N that the name gives (the prefix is Honorific).
struct NameParts {
    std::string_view family;
    std::string_view given;
    std::string_view additional;
    std::string_view suffix;
};

// Spreads Name over the N components by the number of blanks in it; word k
// is the k-th field of Name split at blanks.
NameParts SplitName(std::string_view name, platform::CodePage cp) {
    // Where the first blanks stand; a fourth one means "whole name".
    std::size_t blank[4];
    std::size_t blanks = 0;
    for (std::size_t at = FindChar(name, ' ', 0, cp); at != std::string_view::npos && blanks < 4;
         at = FindChar(name, ' ', at + 1, cp)) {
        blank[blanks++] = at;
    }
    auto word = [&](std::size_t k) {  // from 1, with k - 1 blanks before it
        const std::size_t from = k == 1 ? 0 : blank[k - 2] + 1;
        const std::size_t to = k <= blanks ? blank[k - 1] : name.size();
        return name.substr(from, to - from);
    };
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

// Room for the longest card: every text field whole (the name twice), with
// the property names and numbers of all lines, and to spare.
constexpr std::size_t kCardBound = 2 * (sizeof(AddrData) + 512);

}  // namespace

int32_t CardFile::WriteCard(const AddrData& record, CardMode mode) {
    const bool standAlone = mode == CardMode::StandAlone;
    // Only Name is looked into; the other fields are tested for being set
    // by their first byte and copied up to their terminator in one pass.
    std::string_view name = FieldText(record.Name);
    // A name with line ends is split as it is written: with blanks for them.
    char blankedName[sizeof record.Name];
    if (name.find_first_of("\r\n") != std::string_view::npos) {
        name = std::string_view(blankedName, BlankLineEnds(name, blankedName));
    }
    auto set = [](const char* field) { return field[0] != '\0'; };

    char* space = nullptr;
    try {
        space = file_.WriteSpace(kCardBound);
    } catch (const std::bad_alloc&) {
        // An incomplete card must never be committed.
        file_.FailWriting(platform::kNoMemoryError);
    }
    if (space == nullptr) return RUXEL_OK;  // writes are dropped: the failure is kept
    // The card's lines composed straight into the write buffer, property
    // names and type words as literal text.
    TextOut out(space);
    out.Line("BEGIN:VCARD");
    if (standAlone) out.Line("VERSION:2.1");
    if (!name.empty()) {
        const NameParts n = SplitName(name, cp_);
        out.Put("N:").Text(n.family).Put(';').Text(n.given).Put(';').Text(n.additional);
        out.Put(';').Field(record.Honorific).Put(';').Text(n.suffix).EndLine();
        if (standAlone) out.Put("FN:").Text(name).EndLine();
    }
    if (set(record.Company) || set(record.Department)) {
        out.Put("ORG:").Field(record.Company).Put(';');
        out.Field(record.Department).EndLine();
    }
    if (set(record.Title)) out.Put("TITLE:").Field(record.Title).EndLine();
    if (set(record.Street) || set(record.City) || set(record.State) || set(record.PostalCode) ||
        set(record.Country)) {
        // No post office box, no extended address.
        out.Put(standAlone ? "ADR;WORK:;;" : "ADR:;;").Field(record.Street).Put(';');
        out.Field(record.City).Put(';').Field(record.State).Put(';');
        out.Field(record.PostalCode).Put(';').Field(record.Country).EndLine();
    }
    if (set(record.WorkPhone)) {
        out.Put("TEL;WORK;VOICE:").Field(record.WorkPhone).EndLine();
    }
    if (set(record.HomePhone)) {
        out.Put("TEL;HOME;VOICE:").Field(record.HomePhone).EndLine();
    }
    if (set(record.FaxNumber)) out.Put("TEL;FAX:").Field(record.FaxNumber).EndLine();
    if (set(record.MobilePhone)) {
        out.Put("TEL;CELL:").Field(record.MobilePhone).EndLine();
    }
    if (set(record.Email)) {
        out.Put(standAlone ? "EMAIL;PREF;INTERNET:" : "EMAIL:").Field(record.Email);
        out.EndLine();
    }
    if (!standAlone) {
        if (set(record.DeviceAddress)) {
            out.Put("NDV:").Field(record.DeviceAddress).EndLine();
        }
        // The stored numbers as the unsigned decimal of their 16 bits.
        if (record.SendMode != 0) out.Put("SEND:").Decimal(record.SendMode).EndLine();
        if (record.LongCall != 0) out.Put("LONGCALL:").Decimal(record.LongCall).EndLine();
    }
    out.Line("END:VCARD");
    file_.Wrote(static_cast<std::size_t>(out.End() - space));
    return RUXEL_OK;
}

int32_t CardFile::SaveCard(const char* path, const AddrData& record) {
    if (Open(path, OpenMode::CreateForWrite) != RUXEL_OK) return RUXEL_E_FILE_OPEN;
    WriteCard(record, CardMode::StandAlone);
    return Finish();
}

}  // namespace ruxel
