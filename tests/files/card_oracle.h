// The card reader and writer as they stood before the one-pass line split
// and the copying writer, kept word for word in their algorithm as the
// oracle of the differential test: every reader must give the same lines,
// records and counts, and every writer the same bytes, on any input.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "ruxelab.h"

namespace ruxel::oracle {

using platform::CodePage;

// Finds c at or after from, which must be the start of a character. UTF-8 builds its multi-byte
// characters from bytes of 0x80 and up, so a plain byte search cannot hit an ASCII c inside one.
// In the double-byte pages a second byte may look like ASCII, so the search steps over whole
// characters; a lead byte at the very end steps past the size, which ends the loop.
inline std::size_t FindChar(std::string_view text, char c, std::size_t from, CodePage cp) {
    if (cp == CodePage::Utf8 || cp == CodePage::SingleByte) return text.find(c, from);
    for (std::size_t i = from; i < text.size();) {
        if (text[i] == c) return i;
        i += platform::CharLength(cp, static_cast<unsigned char>(text[i]));
    }
    return std::string_view::npos;
}

// Gives the length of the longest start of text that fits in maxBytes without cutting a character
// in two. Past the first test text is longer than maxBytes, so text[maxBytes] may be read.
inline std::size_t CharSafePrefix(std::string_view text, std::size_t maxBytes, CodePage cp) {
    if (text.size() <= maxBytes) return text.size();
    switch (cp) {
        case CodePage::SingleByte:
            return maxBytes;
        case CodePage::Utf8: {
            auto continuation = [&](std::size_t i) {
                return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
            };
            std::size_t cut = maxBytes;
            // Steps back from the cut to the first byte of the character it would split. With the
            // bytes 61 C3 A9 and maxBytes 2, text[2] is a continuation byte, so cut becomes 1 and
            // the half character is dropped.
            for (int back = 0; back < 3 && cut > 0 && continuation(cut); ++back) --cut;
            // A UTF-8 character has at most three continuation bytes; if the cut still stands on
            // one, the text is malformed and is cut at the plain byte limit.
            return continuation(cut) ? maxBytes : cut;
        }
        // A double-byte character cannot be recognized reliably from its second byte, so the walk
        // starts at the beginning of the text and stops before the first character that would
        // cross the limit.
        default: {
            std::size_t pos = 0;
            while (pos < maxBytes) {
                const std::size_t len =
                    platform::CharLength(cp, static_cast<unsigned char>(text[pos]));
                if (pos + len > maxBytes) break;
                pos += len;
            }
            return pos;
        }
    }
}

// Writes exactly n bytes to dst: the text up to its first NUL, cut at a character, then zeros. No
// terminator is added after them, so the caller provides it. The result is true when the text was
// longer than n.
inline bool BoundedCopy(char* dst, std::string_view src, std::size_t n, CodePage cp) {
    const std::size_t zero = src.find('\0');
    // Cutting at the NUL comes before measuring, so bytes behind it are neither copied nor counted
    // as truncation.
    if (zero != std::string_view::npos) src = src.substr(0, zero);
    const std::size_t keep = CharSafePrefix(src, n, cp);
    // An empty view may carry a null pointer, which must not reach memmove even with length 0.
    if (keep > 0) std::memmove(dst, src.data(), keep);
    std::memset(dst + keep, 0, n - keep);
    return src.size() > n;
}

// Reads leading white space, one optional sign and then digits up to the first other character;
// without digits the result is 0, so "12a" gives 12 and "" gives 0.
inline int32_t ParseDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Unsigned arithmetic makes overflow wrap modulo 2^32 instead of being undefined: "4294967297"
    // gives 1. The sign is applied in the same way, so "-5" becomes 0xFFFFFFFB and is returned as
    // -5.
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    }
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

// Every type word searched anywhere, at character starts only in a
// double-byte code page.
inline uint32_t ParseTypes(std::string_view text, CodePage cp) {
    // ReadCardBody tests these bits by their numeric values, so a changed bit has to be changed
    // there too.
    static constexpr struct {
        const char* word;
        uint32_t bit;
    } kWords[] = {{"HOME", 0x1},         {"CELL", 0x2},      {"WORK", 0x4},      {"FAX", 0x8},
                  {"PREF", 0x10},        {"BBS", 0x20},      {"CAR", 0x40},      {"VIDEO", 0x80},
                  {"ISDN", 0x100},       {"PCS", 0x200},     {"PAGER", 0x400},   {"MSG", 0x800},
                  {"MODEM", 0x1000},     {"POSTAL", 0x2000}, {"PARCEL", 0x4000}, {"DOM", 0x8000},
                  {"INTERNET", 0x10000}, {"VOICE", 0x20000}};
    const bool everyByte = cp == CodePage::Utf8 || cp == CodePage::SingleByte;
    uint32_t bits = 0;
    for (std::size_t i = 0; i < text.size();) {
        // Words are matched as substrings, without regard to separators, and each match adds its
        // bit: "TEL;WORK;VOICE" gives 0x4 | 0x20000 = 0x20004. The comparison is case-sensitive.
        for (const auto& w : kWords) {
            const std::size_t len = std::strlen(w.word);
            if (text.size() - i >= len && std::memcmp(text.data() + i, w.word, len) == 0) {
                bits |= w.bit;
            }
        }
        i += everyByte ? 1 : platform::CharLength(cp, static_cast<unsigned char>(text[i]));
    }
    return bits;
}

// One line cut into views of the reader's bytes, which must outlive it. "TEL;WORK;VOICE:555:9" has
// the head "TEL;WORK;VOICE", the name "TEL" and the value "555".
struct Line {
    std::string_view head;
    std::string_view name;
    std::string_view value;
};

// Lines of bytes as the file layer hands them out: up to each LF, a CR
// just before it removed; a last line without LF returned as it stands.
class Reader {
 public:
    Reader(std::string_view bytes, CodePage cp) : bytes_(bytes), cp_(cp) {}

    void Rewind() { pos_ = 0; }

    // False means the end of the input; an empty line is returned as an empty view with true.
    bool RawLine(std::string_view& line) {
        if (pos_ >= bytes_.size()) return false;
        const std::size_t lf = bytes_.find('\n', pos_);
        if (lf == std::string_view::npos) {
            line = bytes_.substr(pos_);
            pos_ = bytes_.size();
            return true;
        }
        std::size_t n = lf - pos_;
        line = bytes_.substr(pos_, n);
        pos_ = lf + 1;
        if (n > 0 && line[n - 1] == '\r') line.remove_suffix(1);
        return true;
    }

    bool NextLine(Line& out) {
        std::string_view line;
        if (!RawLine(line)) return false;
        std::string_view head = line;
        // The caller reuses one Line, so a line without a colon must clear the value left by the
        // line before; its whole text then counts as the head.
        out.value = {};
        const std::size_t colon = FindChar(line, ':', 0, cp_);
        if (colon != std::string_view::npos) {
            head = line.substr(0, colon);
            const std::size_t second = FindChar(line, ':', colon + 1, cp_);
            // The value ends at a second colon, and whatever follows that colon is dropped.
            out.value =
                line.substr(colon + 1, second == std::string_view::npos ? std::string_view::npos
                                                                        : second - colon - 1);
        }
        out.head = head;
        out.name = head.substr(0, FindChar(head, ';', 0, cp_));
        return true;
    }

    // Consumes lines up to and including the matching BEGIN, so the next NextLine gives the first
    // line of the body. When none matches, the reader is left at the end of the input.
    bool SkipToBegin(std::string_view value) {
        Line line;
        while (NextLine(line)) {
            if (line.name == "BEGIN" && line.value == value) return true;
        }
        return false;
    }

    // The first line with this name anywhere in the input decides, and a missing one counts as 0.
    // The final rewind lets the records be searched from the top, wherever the count stood.
    int32_t ReadCount(std::string_view property) {
        Rewind();
        int32_t count = 0;
        Line line;
        while (NextLine(line)) {
            if (line.name == property) {
                count = ParseDecimal(line.value);
                break;
            }
        }
        Rewind();
        return count;
    }

    // Fills all Count parts: "a;b" split in three gives "a", "b" and "". Text behind the Count-th
    // separator is dropped.
    template <std::size_t Count>
    void Split(std::string_view value, std::string_view (&parts)[Count]) const {
        std::size_t p = 0;
        std::size_t k = 0;
        for (; k < Count; ++k) {
            const std::size_t q = FindChar(value, ';', p, cp_);
            if (q == std::string_view::npos) {
                // The increment moves k past the last part found, so the loop below clears the
                // parts after it and not this one.
                parts[k++] = value.substr(p);
                break;
            }
            parts[k] = value.substr(p, q - p);
            p = q + 1;
        }
        for (; k < Count; ++k) parts[k] = {};
    }

    // Limits the text to N - 1 bytes at most and leaves the bytes behind the limit alone, so the
    // terminator comes from the zero-filled record. The flag is cleared as well as set: when a
    // property is repeated, both the text and the flag follow the last one.
    template <std::size_t N>
    void Store(char (&field)[N], std::string_view value, std::size_t limit, uint32_t bit,
               uint32_t& flags) const {
        if (BoundedCopy(field, value, limit < N ? limit : N - 1, cp_)) {
            flags |= bit;
        } else {
            flags &= ~bit;
        }
    }

    // Components 0 and 1 are ignored. The other five are all stored, blank ones too, so a later
    // address replaces the earlier one completely instead of mixing with it.
    void StoreAddress(std::string_view value, AddrData& r) const {
        std::string_view c[7];
        Split(value, c);
        Store(r.Street, c[2], 128, RUXEL_TRUNC_STREET, r.TruncFlags);
        Store(r.City, c[3], 32, RUXEL_TRUNC_CITY, r.TruncFlags);
        Store(r.State, c[4], 32, RUXEL_TRUNC_STATE, r.TruncFlags);
        Store(r.PostalCode, c[5], 16, RUXEL_TRUNC_POSTAL_CODE, r.TruncFlags);
        Store(r.Country, c[6], 32, RUXEL_TRUNC_COUNTRY, r.TruncFlags);
    }

    void ReadCardBody(AddrData& r) {
        uint32_t& flags = r.TruncFlags;
        // This default holds unless a SEND line replaces it; WriteCard leaves that line out for a
        // mode of 0.
        r.SendMode = RUXEL_SEND_FAX;
        bool work = false, home = false, untyped = false;
        Line line;
        while (NextLine(line)) {
            const std::string_view name = line.name;
            const std::string_view value = line.value;
            if (name == "TEL") {
                const uint32_t t = ParseTypes(line.head, cp_);
                // One TEL line can fill several fields, as each test stands alone. Work and home
                // numbers need VOICE beside their own word, while CELL and FAX are enough by
                // themselves.
                if ((t & 0x20000) && (t & 0x4)) {
                    Store(r.WorkPhone, value, 40, RUXEL_TRUNC_WORK_PHONE, flags);
                }
                if ((t & 0x20000) && (t & 0x1)) {
                    Store(r.HomePhone, value, 40, RUXEL_TRUNC_HOME_PHONE, flags);
                }
                if (t & 0x2) Store(r.MobilePhone, value, 40, RUXEL_TRUNC_MOBILE_PHONE, flags);
                if (t & 0x8) Store(r.FaxNumber, value, 40, RUXEL_TRUNC_FAX_NUMBER, flags);
            } else if (name == "END") {
                // An END with another value is passed over; a card without END:VCARD runs on to
                // the end of the input.
                if (value == "VCARD") break;
            } else if (name == "N") {
                std::string_view parts[5];
                Split(value, parts);
                std::string composed;
                // The parts come as family, given, additional, prefix and suffix, and are joined
                // in reading order: "Doe;John;Q;Dr;Jr" gives the name "John Q Doe Jr" and the
                // honorific "Dr". Empty parts add no blank.
                for (const std::size_t k : {1u, 2u, 0u, 4u}) {
                    if (parts[k].empty()) continue;
                    composed.append(parts[k]);
                    composed.push_back(' ');
                }
                if (!composed.empty()) composed.pop_back();
                Store(r.Name, composed, 64, RUXEL_TRUNC_NAME, flags);
                Store(r.Honorific, parts[3], 32, RUXEL_TRUNC_HONORIFIC, flags);
            } else if (name == "ORG") {
                std::string_view parts[2];
                Split(value, parts);
                Store(r.Company, parts[0], 64, RUXEL_TRUNC_COMPANY, flags);
                Store(r.Department, parts[1], 64, RUXEL_TRUNC_DEPARTMENT, flags);
            } else if (name == "TITLE") {
                Store(r.Title, value, 32, RUXEL_TRUNC_TITLE, flags);
            } else if (name == "ADR") {
                const uint32_t t = ParseTypes(line.head, cp_);
                bool take;
                // Addresses rank as work, home, untyped, then any other type, and one of equal
                // rank replaces the earlier one. For ADR;HOME, ADR and ADR;WORK in this order, the
                // home address is stored, the untyped one skipped and the work one stored over it.
                if (t & 0x4) {
                    take = work = true;
                } else if (work) {
                    take = false;
                } else if (t & 0x1) {
                    take = home = true;
                } else if (home) {
                    take = false;
                } else if (t == 0) {
                    take = untyped = true;
                } else {
                    take = !untyped;
                }
                if (take) StoreAddress(value, r);
            } else if (name == "EMAIL") {
                Store(r.Email, value, 60, RUXEL_TRUNC_EMAIL, flags);
            } else if (name == "NDV") {
                Store(r.DeviceAddress, value, 60, RUXEL_TRUNC_DEVICE_ADDRESS, flags);
            } else if (name == "SEND") {
                // Keeps the low 16 bits of the number, so 65537 becomes 1.
                r.SendMode = static_cast<uint16_t>(static_cast<uint32_t>(ParseDecimal(value)));
            } else if (name == "LONGCALL") {
                r.LongCall = static_cast<uint16_t>(static_cast<uint32_t>(ParseDecimal(value)));
            }
        }
    }

    void ReadGroupBody(GroupData& g) {
        std::string member;
        bool haveMembers = false;
        Line line;
        while (NextLine(line)) {
            if (line.name == "END" && line.value == "GRP") break;
            if (line.name == "GN") {
                BoundedCopy(g.Name, line.value, 64, cp_);
            } else if (line.name == "MEMNUM") {
                g.MemberCount = static_cast<uint32_t>(ParseDecimal(line.value));
            } else if (line.name == "MEMBER") {
                haveMembers = true;
                // The text is kept and parsed after the loop, because MEMNUM may follow MEMBER; of
                // several MEMBER lines the last one counts.
                member.assign(line.value);
            }
        }
        // Bounds the index into Members below. A negative MEMNUM has become a large unsigned
        // number and ends up at the maximum too.
        g.MemberCount = std::min<uint32_t>(g.MemberCount, RUXEL_MAX_GROUP_MEMBERS);
        if (haveMembers) {
            // GetField k of the remembered value, one by one.
            for (uint32_t k = 0; k < g.MemberCount; ++k) {
                std::string_view text = member;
                std::size_t p = 0;
                bool missing = false;
                // Walks over k separators from the start for each member. Once one is missing, p
                // has wrapped to 0 and must not be used, which the missing flag ensures. The empty
                // field then parses as 0: "3;7" with a count of 3 gives 3, 7 and 0.
                for (uint32_t j = 0; j < k && !missing; ++j) {
                    const std::size_t q = FindChar(text, ';', p, cp_);
                    if (q == std::string_view::npos) missing = true;
                    p = q + 1;
                }
                std::string_view field;
                if (!missing) {
                    const std::size_t q = FindChar(text, ';', p, cp_);
                    field = q == std::string_view::npos ? text.substr(p) : text.substr(p, q - p);
                }
                g.Members[k] = static_cast<uint32_t>(ParseDecimal(field));
            }
        }
    }

 private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
    CodePage cp_;
};

// Holds copies of the records, so it does not depend on the bytes they were read from.
struct LoadedBook {
    std::vector<AddrData> addresses;
    std::vector<GroupData> groups;
};

// The book's load sequence over the card channel (without the store's
// reconcile step).
inline LoadedBook LoadBook(std::string_view bytes, CodePage cp, uint32_t maxRecords) {
    Reader reader(bytes, cp);
    LoadedBook book;
    // A negative count turns into a huge one here; maxRecords and the first failed SkipToBegin
    // still end the loop, and the records read so far are kept.
    const auto a = static_cast<uint32_t>(reader.ReadCount("ANUM"));
    for (uint32_t i = 0; i < a && i < maxRecords; ++i) {
        AddrData r;
        // The readers set just the properties they meet and write no terminators, so every record
        // has to start as zeros, its truncation flags included.
        std::memset(&r, 0, sizeof r);
        if (!reader.SkipToBegin("VCARD")) break;
        reader.ReadCardBody(r);
        book.addresses.push_back(r);
    }
    // ReadCount starts from the top again, so groups are found even when they stand before the
    // addresses, as WriteBook puts them.
    const auto g = static_cast<uint32_t>(reader.ReadCount("GNUM"));
    for (uint32_t j = 0; j < g && j < maxRecords; ++j) {
        GroupData group;
        std::memset(&group, 0, sizeof group);
        if (!reader.SkipToBegin("GRP")) break;
        reader.ReadGroupBody(group);
        book.groups.push_back(group);
    }
    return book;
}

// ---- Writer ----------------------------------------------------------------

template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) {
    // A field filled to its last byte has no NUL and is taken at its full size N.
    const void* end = std::memchr(field, '\0', N);
    return std::string_view(field, end ? static_cast<const char*>(end) - field : N);
}

// Record text with each CR LF, lone CR and lone LF as one blank.
inline std::string Blanked(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The pair is tested first so that it gives one blank, not two: "a\r\nb\rc" becomes "a b
        // c". Left in place, a line end would break the property into two lines for the reader.
        if (text.substr(i, 2) == "\r\n") {
            out.push_back(' ');
            ++i;
        } else {
            out.push_back(text[i] == '\r' || text[i] == '\n' ? ' ' : text[i]);
        }
    }
    return out;
}

inline void Text(std::string& out, std::string_view text) { out += Blanked(text); }

// Appends one card to out. With standAlone it adds VERSION, FN and the type words of a card used
// by itself; without it, the form WriteBook uses, it adds NDV, SEND and LONGCALL instead.
inline void WriteCard(std::string& out, const AddrData& r, bool standAlone, CodePage cp) {
    // The name is split as it is written, with its line ends as blanks.
    const std::string blankedName = Blanked(FieldText(r.Name));
    // This is a view, as are the words cut from it, so the blanked string needs a variable of its
    // own that lives as long as they do.
    const std::string_view name = blankedName;
    auto set = [](const char* f) { return f[0] != '\0'; };
    out += "BEGIN:VCARD\r\n";
    if (standAlone) out += "VERSION:2.1\r\n";
    if (!name.empty()) {
        // Four positions are enough to tell three blanks from more; the search stops at the
        // fourth.
        std::size_t blank[4];
        std::size_t blanks = 0;
        for (std::size_t at = FindChar(name, ' ', 0, cp);
             at != std::string_view::npos && blanks < 4; at = FindChar(name, ' ', at + 1, cp)) {
            blank[blanks++] = at;
        }
        // Words count from 1, and k may be at most blanks + 1. "John Q Doe" has blanks at 4 and 6,
        // so word(2) runs from 5 to 6 and word(3) from 7 to the end.
        auto word = [&](std::size_t k) {
            const std::size_t from = k == 1 ? 0 : blank[k - 2] + 1;
            const std::size_t to = k <= blanks ? blank[k - 1] : name.size();
            return name.substr(from, to - from);
        };
        // A name of one word, or of five and more, stays whole as the given name. "John Q Doe" is
        // written as N:Doe;John;Q;; and ReadCardBody joins it to the same text again.
        std::string_view family, given = name, additional, suffix;
        if (blanks == 1) {
            family = word(2), given = word(1);
        } else if (blanks == 2) {
            family = word(3), given = word(1), additional = word(2);
        } else if (blanks == 3) {
            family = word(3), given = word(1), additional = word(2), suffix = word(4);
        }
        out += "N:";
        Text(out, family);
        out += ';';
        Text(out, given);
        out += ';';
        Text(out, additional);
        out += ';';
        Text(out, FieldText(r.Honorific));
        out += ';';
        Text(out, suffix);
        out += "\r\n";
        if (standAlone) {
            out += "FN:";
            Text(out, name);
            out += "\r\n";
        }
    }
    auto line = [&](const char* head, std::string_view value) {
        out += head;
        Text(out, value);
        out += "\r\n";
    };
    // Either field is enough for the line, and the separator is always written, so a department
    // alone stays in the second part.
    if (set(r.Company) || set(r.Department)) {
        out += "ORG:";
        Text(out, FieldText(r.Company));
        out += ';';
        Text(out, FieldText(r.Department));
        out += "\r\n";
    }
    if (set(r.Title)) line("TITLE:", FieldText(r.Title));
    if (set(r.Street) || set(r.City) || set(r.State) || set(r.PostalCode) || set(r.Country)) {
        // The two blank components in front put the street at index 2, where StoreAddress takes it
        // from.
        out += standAlone ? "ADR;WORK:;;" : "ADR:;;";
        Text(out, FieldText(r.Street));
        for (std::string_view f : {FieldText(r.City), FieldText(r.State), FieldText(r.PostalCode),
                                   FieldText(r.Country)}) {
            out += ';';
            Text(out, f);
        }
        out += "\r\n";
    }
    if (set(r.WorkPhone)) line("TEL;WORK;VOICE:", FieldText(r.WorkPhone));
    if (set(r.HomePhone)) line("TEL;HOME;VOICE:", FieldText(r.HomePhone));
    if (set(r.FaxNumber)) line("TEL;FAX:", FieldText(r.FaxNumber));
    if (set(r.MobilePhone)) line("TEL;CELL:", FieldText(r.MobilePhone));
    if (set(r.Email)) line(standAlone ? "EMAIL;PREF;INTERNET:" : "EMAIL:", FieldText(r.Email));
    if (!standAlone) {
        if (set(r.DeviceAddress)) line("NDV:", FieldText(r.DeviceAddress));
        if (r.SendMode != 0) out += "SEND:" + std::to_string(r.SendMode) + "\r\n";
        if (r.LongCall != 0) out += "LONGCALL:" + std::to_string(r.LongCall) + "\r\n";
    }
    out += "END:VCARD\r\n";
}

inline void WriteGroup(std::string& out, const GroupData& g) {
    out += "BEGIN:GRP\r\nGN:";
    Text(out, FieldText(g.Name));
    // The count is written as it stands, not limited like the slots below. Printed as signed,
    // 0xFFFFFFFF appears as -1, which ParseDecimal turns back into the same bits.
    out += "\r\nMEMNUM:" + std::to_string(static_cast<int32_t>(g.MemberCount)) + "\r\n";
    const uint32_t slots = std::min<uint32_t>(g.MemberCount, RUXEL_MAX_GROUP_MEMBERS);
    // Without slots the MEMBER line is left out altogether. Otherwise the first number is written
    // apart, so that separators stand only between members.
    if (slots > 0) {
        out += "MEMBER:" + std::to_string(static_cast<int32_t>(g.Members[0]));
        for (uint32_t k = 1; k < slots; ++k) {
            out += ";" + std::to_string(static_cast<int32_t>(g.Members[k]));
        }
        out += "\r\n";
    }
    out += "END:GRP\r\n";
}

inline std::string WriteBook(const std::vector<AddrData>& addresses,
                             const std::vector<GroupData>& groups, CodePage cp) {
    // The outer value GROUP differs from the GRP of a single group, so SkipToBegin("GRP") passes
    // over this line.
    std::string out = "BEGIN:GROUP\r\nGNUM:" + std::to_string(groups.size()) + "\r\n";
    for (const GroupData& g : groups) WriteGroup(out, g);
    out += "END:GROUP\r\nBEGIN:ADDRESS\r\nANUM:" + std::to_string(addresses.size()) + "\r\n";
    for (const AddrData& a : addresses) WriteCard(out, a, false, cp);
    out += "END:ADDRESS\r\n";
    return out;
}

}  // namespace ruxel::oracle
