// The vCard reader: one card's lines into an AddrData record.
#include <cstring>
#include <new>

#include "common/addr_fields.h"
#include "common/text.h"
#include "files/card_file.h"
#include "files/line_split.h"

namespace ruxel {

namespace {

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

// The type bits of the heads this library and other programs write most,
// without a search; any other head is searched word by word.
uint32_t TypesOfHead(std::string_view head, platform::CodePage cp) {
    using namespace type_bits;
    switch (head.size()) {
        case 3:
            if (head == "ADR" || head == "TEL") return 0;
            break;
        case 7:
            if (head == "TEL;FAX") return kFax;
            break;
        case 12:
            if (head == "TEL;WORK;FAX") return kWork | kFax;
            if (head == "TEL;HOME;FAX") return kHome | kFax;
            break;
        case 8:
            if (head == "TEL;CELL") return kCell;
            if (head == "ADR;WORK") return kWork;
            break;
        case 14:
            if (head == "TEL;WORK;VOICE") return kWork | kVoice;
            if (head == "TEL;HOME;VOICE") return kHome | kVoice;
            break;
        case 22:
            // As other programs export their addresses.
            if (head == "ADR;WORK;CHARSET=UTF-8") return kWork;
            if (head == "ADR;HOME;CHARSET=UTF-8") return kHome;
            break;
        default:
            break;
    }
    return ParseTypes(head, cp);
}

// Stores the values of one card into a record that started zero-filled.
// The bounded copy knows what the line split found: the value's length,
// whether it may hold a NUL; and which fields this card has stored before
// (their TruncFlags bits), so that a field stored for the first time is
// not filled with the zeros it already holds.
class CardStore {
 public:
    CardStore(AddrData& record, platform::CodePage cp) : record_(record), cp_(cp) {}

    template <std::size_t N>
    void Put(char (&field)[N], std::string_view value, bool mayHoldNul, std::size_t limit,
             uint32_t bit) {
        static_assert(N >= 2);
        if (limit > N - 1) limit = N - 1;
        if (mayHoldNul) {
            const std::size_t zero = value.find('\0');
            if (zero != std::string_view::npos) value = value.substr(0, zero);
        }
        const std::size_t keep =
            value.size() <= limit ? value.size() : CharSafePrefix(value, limit, cp_);
        if (keep > 0) std::memcpy(field, value.data(), keep);
        if ((stored_ & bit) != 0) std::memset(field + keep, 0, limit - keep);
        stored_ |= bit;
        if (value.size() > limit) {
            record_.TruncFlags |= bit;
        } else {
            record_.TruncFlags &= ~bit;
        }
    }

    AddrData& record() { return record_; }

 private:
    AddrData& record_;
    platform::CodePage cp_;
    uint32_t stored_ = 0;
};

// The first Count components of a line's value: from the semicolons the
// split found when it has them, else searched.
template <std::size_t Count>
[[gnu::always_inline]] inline void Components(const std::string_view value, bool scanned,
                                              const uint32_t* semicolons, uint32_t semicolonCount,
                                              platform::CodePage cp,
                                              std::string_view (&parts)[Count]) {
    if (!scanned) {
        SplitComponents(value, cp, parts);
        return;
    }
    std::size_t from = 0;
    // Unrolled, every part is seen to be stored once, so the array is not
    // cleared first.
#pragma GCC unroll 8
    for (std::size_t k = 0; k < Count; ++k) {
        if (k < semicolonCount) {
            parts[k] = value.substr(from, semicolons[k] - from);
            from = semicolons[k] + 1;
        } else if (k == semicolonCount) {
            parts[k] = value.substr(from);
        } else {
            parts[k] = {};
        }
    }
}

// Component k of a value whose semicolons the split found (count of them
// kept, all of them when fewer than the array holds), as Components gives
// it.
inline std::string_view ScannedComponent(std::string_view value, const uint32_t* semicolons,
                                         uint32_t count, uint32_t k) {
    if (k > count) return {};
    const std::size_t from = k == 0 ? 0 : semicolons[k - 1] + 1;
    return k < count ? value.substr(from, semicolons[k] - from) : value.substr(from);
}

// The name fits: a property name compared as a fixed word.
template <std::size_t N>
bool Is(std::string_view name, const char (&word)[N]) {
    return name.size() == N - 1 && std::memcmp(name.data(), word, N - 1) == 0;
}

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

void CardFile::StoreAddress(std::string_view value, AddrData& record) {
    StoreAddress(value, record, platform::SystemCodePage());
}

void CardFile::StoreAddress(std::string_view value, AddrData& record, platform::CodePage cp) {
    std::string_view c[7];
    SplitComponents(value, cp, c);
    uint32_t& flags = record.TruncFlags;
    StoreField(record.Street, c[2], Kept(AddrField::Street), TruncBit(AddrField::Street), flags,
               cp);
    StoreField(record.City, c[3], Kept(AddrField::City), TruncBit(AddrField::City), flags, cp);
    StoreField(record.State, c[4], Kept(AddrField::State), TruncBit(AddrField::State), flags, cp);
    StoreField(record.PostalCode, c[5], Kept(AddrField::PostalCode),
               TruncBit(AddrField::PostalCode), flags, cp);
    StoreField(record.Country, c[6], Kept(AddrField::Country), TruncBit(AddrField::Country), flags,
               cp);
}

int32_t CardFile::ReadCardBody(AddrData& record) { return ReadCardLines<false>(record); }

template <bool PassOthers>
int32_t CardFile::ReadCardLines(AddrData& record) {
    using namespace type_bits;
    static_assert(kSemicolons >= 7, "ADR has seven components");
    const platform::CodePage cp = cp_;
    record.SendMode = RUXEL_SEND_FAX;
    AddressMarkers markers;
    CardStore store(record, cp);
    // The first letters of every name handled below: other lines may be
    // passed over unsplit.
    static constexpr const char* kNames[] = {"N",   "ORG", "TITLE", "TEL", "EMAIL",
                                             "ADR", "NDV", "SEND",  "END", "LONGCALL"};
    static constexpr uint32_t kStarts = line_split::FirstLetters(kNames);
    Line line;
    for (;;) {
        if constexpr (PassOthers) PassLinesNotStartingWith(kStarts);
        if (NextLine(line) != RUXEL_OK) break;
        const std::string_view name = line.name;
        const std::string_view value = line.value;
        // Without the split's word on it, a value may hold a NUL.
        const bool nul = !line.scanned || line.hasNul;
        auto components = [&](auto& parts) {
            Components(value, line.scanned, line.semicolons, line.semicolonCount, cp, parts);
        };
        // Names by length, then in the order of how often a card holds
        // them; the type bits matter only to TEL and ADR.
        switch (name.size()) {
            case 3:
                if (Is(name, "TEL")) {
                    const uint32_t t = TypesOfHead(line.head, cp);
                    // Independent tests: one line may fill several numbers.
                    if ((t & kVoice) && (t & kWork)) {
                        store.Put(record.WorkPhone, value, nul, Kept(AddrField::WorkPhone),
                                  TruncBit(AddrField::WorkPhone));
                    }
                    if ((t & kVoice) && (t & kHome)) {
                        store.Put(record.HomePhone, value, nul, Kept(AddrField::HomePhone),
                                  TruncBit(AddrField::HomePhone));
                    }
                    if (t & kCell) {
                        store.Put(record.MobilePhone, value, nul, Kept(AddrField::MobilePhone),
                                  TruncBit(AddrField::MobilePhone));
                    }
                    if (t & kFax) {
                        store.Put(record.FaxNumber, value, nul, Kept(AddrField::FaxNumber),
                                  TruncBit(AddrField::FaxNumber));
                    }
                } else if (Is(name, "END")) {
                    if (value == "VCARD") return RUXEL_OK;
                } else if (Is(name, "ORG")) {
                    std::string_view parts[2];
                    components(parts);
                    store.Put(record.Company, parts[0], nul, Kept(AddrField::Company),
                              TruncBit(AddrField::Company));
                    store.Put(record.Department, parts[1], nul, Kept(AddrField::Department),
                              TruncBit(AddrField::Department));
                } else if (Is(name, "ADR")) {
                    if (markers.Take(TypesOfHead(line.head, cp))) {
                        auto storeAddress = [&](auto part) {
                            store.Put(record.Street, part(2), nul, Kept(AddrField::Street),
                                      TruncBit(AddrField::Street));
                            store.Put(record.City, part(3), nul, Kept(AddrField::City),
                                      TruncBit(AddrField::City));
                            store.Put(record.State, part(4), nul, Kept(AddrField::State),
                                      TruncBit(AddrField::State));
                            store.Put(record.PostalCode, part(5), nul, Kept(AddrField::PostalCode),
                                      TruncBit(AddrField::PostalCode));
                            store.Put(record.Country, part(6), nul, Kept(AddrField::Country),
                                      TruncBit(AddrField::Country));
                        };
                        if (line.scanned) {
                            // Each part straight from the semicolons the split found.
                            storeAddress([&](uint32_t k) {
                                return ScannedComponent(value, line.semicolons, line.semicolonCount,
                                                        k);
                            });
                        } else {
                            std::string_view c[7];
                            components(c);
                            storeAddress([&](uint32_t k) { return c[k]; });
                        }
                    }
                } else if (Is(name, "NDV")) {
                    store.Put(record.DeviceAddress, value, nul, Kept(AddrField::DeviceAddress),
                              TruncBit(AddrField::DeviceAddress));
                }
                break;
            case 1:
                if (name[0] == 'N') {
                    std::string_view parts[5];
                    components(parts);
                    const ComposedName composed(parts);
                    store.Put(record.Name, composed.Text(), nul, Kept(AddrField::Name),
                              TruncBit(AddrField::Name));
                    store.Put(record.Honorific, parts[3], nul, Kept(AddrField::Honorific),
                              TruncBit(AddrField::Honorific));
                }
                break;
            case 4:
                if (Is(name, "SEND")) record.SendMode = Number16(value);
                break;
            case 5:
                if (Is(name, "EMAIL")) {
                    store.Put(record.Email, value, nul, Kept(AddrField::Email),
                              TruncBit(AddrField::Email));
                } else if (Is(name, "TITLE")) {
                    store.Put(record.Title, value, nul, Kept(AddrField::Title),
                              TruncBit(AddrField::Title));
                }
                break;
            case 8:
                if (Is(name, "LONGCALL")) record.LongCall = Number16(value);
                break;
            default:
                break;
        }
    }
    return RUXEL_OK;
}

int32_t CardFile::LoadCard(const char* path, AddrData& record) {
    std::memset(&record, 0, sizeof record);
    if (Open(path, OpenMode::ReadShared) != RUXEL_OK) return RUXEL_E_FILE_OPEN;
    int32_t error = 0;
    try {
        // Cards of other programs hold lines the record has no field for
        // (FN, VERSION, REV, the rest of a folded NOTE): passed over.
        if (SkipToBegin("VCARD")) ReadCardLines<true>(record);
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
