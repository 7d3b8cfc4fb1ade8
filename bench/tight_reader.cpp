/*
 * Reads a book file into two flat arrays of address and group records, with little work beyond
 * finding line ends and copying bytes, and checks the result against the library's own book.
 * TightLoad maps the file and walks it line by line. The ANUM and GNUM lines size the arrays,
 * BEGIN selects the current record, Line stores each value in it, and END deselects it. The text
 * helpers rely on the arrays starting out as zero memory. The arrays belong to the TightBook until
 * TightFree releases them.
 */
#include "tight_reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "book/addr_book.h"
#include "physical_limits.h"

namespace ruxel::bench {

namespace {

using std::string_view;

constexpr std::size_t kHugePage = 2u << 20;

// Fresh zero memory from the system, whole huge pages.
void* Fresh(std::size_t bytes, std::size_t& mapped) {
    // Rounds up to whole huge pages of 2 MiB: 3,000,000 bytes become 4,194,304. Zero bytes stay
    // zero and give nullptr, which TightLoad accepts for a count of 0.
    mapped = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    return mapped == 0 ? nullptr : FreshMemory(mapped);
}

// Reads the leading digits and stops at the first other character, so "12;5" gives 12 and an empty
// value gives 0.
uint32_t Decimal(string_view v) {
    uint32_t n = 0;
    for (const char c : v) {
        if (c < '0' || c > '9') break;
        n = n * 10 + static_cast<uint32_t>(c - '0');
    }
    return n;
}

// Cuts v to N - 1 bytes and writes no terminator; the last byte stays zero only because the record
// came from fresh zero memory.
template <std::size_t N>
void Put(char (&field)[N], string_view v) {
    std::memcpy(field, v.data(), v.size() < N - 1 ? v.size() : N - 1);
}

// Cuts the next component off v (up to ';' or the end).
string_view Next(string_view& v) {
    const void* semi = std::memchr(v.data(), ';', v.size());
    if (semi == nullptr) {
        const string_view part = v;
        v = {};
        return part;
    }
    const auto n = static_cast<std::size_t>(static_cast<const char*>(semi) - v.data());
    const string_view part = v.substr(0, n);
    // Drops the separator too: "a;b" returns "a" and leaves "b".
    v.remove_prefix(n + 1);
    return part;
}

// The value holds family, given, additional, honorific and suffix in that order, while the stored
// name puts the given name first. "F;G;;H;S" gives "G F S", with "H" kept apart in Honorific.
void Name(AddrData& a, string_view v) {
    const string_view family = Next(v), given = Next(v), additional = Next(v);
    const string_view honorific = Next(v), suffix = Next(v);
    char* out = a.Name;
    for (const string_view part : {given, additional, family, suffix}) {
        if (part.empty()) continue;
        // A space goes in only once something has been written, so empty parts leave no leading or
        // double spaces.
        if (out != a.Name) *out++ = ' ';
        std::memcpy(out, part.data(), part.size());
        out += part.size();
    }
    Put(a.Honorific, honorific);
}

// Tells the fields apart by the length of the head, parameters included, and at most one letter of
// it. A new head that shares a length with these needs a letter test of its own. A null a or g
// means no such record is open, and the line is dropped.
void Line(string_view head, string_view v, AddrData* a, GroupData* g) {
    switch (head.size()) {
        case 1:
            if (a != nullptr) Name(*a, v);
            return;
        case 2:  // GN
            if (g != nullptr) Put(g->Name, v);
            return;
        case 3:
            if (a == nullptr) return;
            if (head[0] == 'O') {  // ORG
                Put(a->Company, Next(v));
                Put(a->Department, Next(v));
            } else if (head[0] == 'A') {  // ADR
                // The first two address components are skipped; they must still be cut off so that
                // the street is the third.
                Next(v);
                Next(v);
                Put(a->Street, Next(v));
                Put(a->City, Next(v));
                Put(a->State, Next(v));
                Put(a->PostalCode, Next(v));
                Put(a->Country, Next(v));
            } else if (head[0] == 'N') {  // NDV
                Put(a->DeviceAddress, v);
            }
            return;
        case 4:  // SEND
            if (a != nullptr && head[0] == 'S') a->SendMode = static_cast<uint16_t>(Decimal(v));
            return;
        case 5:
            if (a == nullptr) return;
            if (head[0] == 'E') {
                Put(a->Email, v);
            } else if (head[0] == 'T') {
                Put(a->Title, v);
            }
            return;
        case 6:  // MEMNUM, MEMBER
            if (g == nullptr) return;
            if (head[3] == 'N') {
                g->MemberCount = Decimal(v);
                // This limit also bounds the loop that fills Members.
                if (g->MemberCount > RUXEL_MAX_GROUP_MEMBERS) {
                    g->MemberCount = RUXEL_MAX_GROUP_MEMBERS;
                }
            } else {
                // MEMNUM must come before MEMBER: until then the count is zero and no member is
                // stored. A list shorter than the count fills the rest with 0.
                for (uint32_t k = 0; k < g->MemberCount; ++k) g->Members[k] = Decimal(Next(v));
            }
            return;
        case 7:  // TEL;FAX
            if (a != nullptr) Put(a->FaxNumber, v);
            return;
        case 8:  // TEL;CELL, LONGCALL
            if (a == nullptr) return;
            if (head[0] == 'T') {
                Put(a->MobilePhone, v);
            } else {
                a->LongCall = static_cast<uint16_t>(Decimal(v));
            }
            return;
        case 14:  // TEL;WORK;VOICE, TEL;HOME;VOICE
            if (a == nullptr) return;
            if (head[4] == 'W') {
                Put(a->WorkPhone, v);
            } else {
                Put(a->HomePhone, v);
            }
            return;
        default:
            return;
    }
}

}  // namespace

// Expects an empty book, since arrays it already holds are replaced without being released. After
// a failure part way through, the book may still own an array, which TightFree releases.
bool TightLoad(const std::string& path, TightBook& book) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size <= 0) {
        ::close(fd);
        return false;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    // MAP_POPULATE reads the pages in up front, and the mapping stays valid after the descriptor
    // is closed.
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) return false;
    const char* p = static_cast<const char*>(map);
    const char* const end = p + size;
    AddrData* a = nullptr;
    GroupData* g = nullptr;
    uint32_t addresses = 0, groups = 0;
    bool ok = true;
    while (p < end && ok) {
        const char* lf =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (lf == nullptr) lf = end;
        // Leaves out the carriage return of a CRLF line end, which would otherwise become part of
        // the value.
        const char* stop = lf > p && lf[-1] == '\r' ? lf - 1 : lf;
        const auto length = static_cast<std::size_t>(stop - p);
        // Splits at the first colon, so a value may contain further colons; a line without one is
        // skipped.
        const char* colon = static_cast<const char*>(std::memchr(p, ':', length));
        if (colon != nullptr) {
            const string_view head(p, static_cast<std::size_t>(colon - p));
            const string_view value(colon + 1, static_cast<std::size_t>(stop - colon - 1));
            if (head == "BEGIN") {
                // The count bounds the records, so ANUM has to precede the first VCARD, as GNUM
                // does the first GRP.
                if (value == "VCARD" && addresses < book.addrCount) {
                    a = &book.addresses[addresses++];
                    // The default is set when the record opens, so that a later SEND line can
                    // override it.
                    a->SendMode = RUXEL_SEND_FAX;
                } else if (value == "GRP" && groups < book.groupCount) {
                    g = &book.groups[groups++];
                }
            } else if (head == "END") {
                a = nullptr;
                g = nullptr;
            } else if (head == "ANUM" || head == "GNUM") {
                const uint32_t n = Decimal(value);
                std::size_t mapped = 0;
                if (head[0] == 'A') {
                    book.addresses = static_cast<AddrData*>(Fresh(n * sizeof(AddrData), mapped));
                    book.addrBytes = mapped;
                    book.addrCount = n;
                    ok = n == 0 || book.addresses != nullptr;
                } else {
                    book.groups = static_cast<GroupData*>(Fresh(n * sizeof(GroupData), mapped));
                    book.groupBytes = mapped;
                    book.groupCount = n;
                    ok = n == 0 || book.groups != nullptr;
                }
            } else {
                Line(head, value, a, g);
            }
        }
        p = lf + 1;
    }
    ::munmap(map, size);
    // The counts shrink to the records found, but addrBytes and groupBytes keep the mapped sizes.
    book.addrCount = addresses;
    book.groupCount = groups;
    return ok;
}

void TightFree(TightBook& book) {
    // Releases by mapped size, since the record count may be lower than the one the array was
    // sized for.
    if (book.addresses != nullptr) ReleaseMemory(book.addresses, book.addrBytes);
    if (book.groups != nullptr) ReleaseMemory(book.groups, book.groupBytes);
    book = TightBook{};
}

// Returns an empty string when both books agree, otherwise the first difference found.
std::string CompareWithLibrary(AddrBook* library, const TightBook& tight) {
    int32_t count = 0;
    ruxelGetAddrDataNum(library, &count);
    if (static_cast<uint32_t>(count) != tight.addrCount) return "address counts differ";
    ruxelGetGroupDataNum(library, &count);
    if (static_cast<uint32_t>(count) != tight.groupCount) return "group counts differ";
    for (uint32_t i = 0; i < tight.addrCount; ++i) {
        AddrData out;
        std::memset(&out, 0, sizeof out);
        ruxelGetAddrData(library, i, &out);
        // The copy handed out by the library is compared only up to AltName, the stored record in
        // full. These are byte comparisons, so bytes after the end of a text count as well.
        if (std::memcmp(&out, &tight.addresses[i], offsetof(AddrData, AltName)) != 0 ||
            std::memcmp(&library->Addresses[i], &tight.addresses[i], sizeof(AddrData)) != 0) {
            return "address " + std::to_string(i) + " differs";
        }
    }
    for (uint32_t j = 0; j < tight.groupCount; ++j) {
        GroupData out;
        std::memset(&out, 0, sizeof out);
        ruxelGetGroupData(library, j, &out);
        if (std::memcmp(&out, &tight.groups[j], sizeof out) != 0) {
            return "group " + std::to_string(j) + " differs";
        }
    }
    return {};
}

}  // namespace ruxel::bench
