// Fuzzes the writers of the address-book file: the input is a book (one to
// four addresses and up to three groups) whose every text field holds
// arbitrary bytes, line ends among them. Saved with ruxelSaveAddrBookEx and
// loaded again, it gives the same numbers of addresses and groups, the
// same members and numbers, and no field gains text that was not in a
// field of the same record written on the same line: each field read back
// lies within the text of such a field, with the field's line ends as
// blanks (the name word by word, since the reader joins its parts with
// blanks), and a field that starts its value reads back as a beginning of
// its own text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "book/addr_book.h"
#include "common/addr_fields.h"
#include "common/text.h"
#include "fuzz_support.h"
#include "platform/platform.h"
#include "ruxelab.h"

namespace {

using ruxel::AddrField;
using ruxel::fuzz::Blanked;
using ruxel::fuzz::Require;
using ruxel::fuzz::Scratch;

// The input taken piece by piece; zeros once it is used up.
class Input {
 public:
    explicit Input(std::string_view bytes) : bytes_(bytes) {}
    uint8_t Byte() {
        if (bytes_.empty()) return 0;
        const auto b = static_cast<uint8_t>(bytes_.front());
        bytes_.remove_prefix(1);
        return b;
    }
    uint16_t Number16() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
    // A field of size bytes: a length from 0 to size (all of it: no
    // terminator), then that many bytes, zeros after them.
    void Fill(char* field, std::size_t size) {
        std::memset(field, 0, size);
        const std::size_t n = std::min<std::size_t>(Byte() % (size + 1), bytes_.size());
        std::memcpy(field, bytes_.data(), n);
        bytes_.remove_prefix(n);
    }

 private:
    std::string_view bytes_;
};

std::string_view TextIn(const AddrData& r, AddrField f) {
    const auto& info = ruxel::kAddrFields[static_cast<std::size_t>(f)];
    const char* field = reinterpret_cast<const char*>(&r) + info.offset;
    return std::string_view(field, ruxel::FieldLength(field, info.size));
}

// The fields written on the same line as f: what f may read back from.
std::span<const AddrField> LineOf(const AddrField& f) {
    using enum AddrField;
    static constexpr AddrField kName[] = {Name, Honorific};
    static constexpr AddrField kOrg[] = {Company, Department};
    static constexpr AddrField kAdr[] = {Street, City, State, PostalCode, Country};
    switch (f) {
        case Name:
        case Honorific:
            return kName;
        case Company:
        case Department:
            return kOrg;
        case Street:
        case City:
        case State:
        case PostalCode:
        case Country:
            return kAdr;
        default:
            return std::span<const AddrField>(&f, 1);
    }
}

// Whether f starts its value or component on its line, so that it reads
// back as a beginning of its own text.
bool StartsItsPart(AddrField f) {
    using enum AddrField;
    switch (f) {
        case Name:
        case Honorific:
        case Department:
        case City:
        case State:
        case PostalCode:
        case Country:
            return false;
        default:
            return true;
    }
}

bool Within(std::string_view text, std::string_view saved, bool prefix) {
    const std::string blanked = Blanked(saved);
    return prefix ? blanked.starts_with(text) : blanked.find(text) != std::string::npos;
}

bool WithinLine(std::string_view text, const AddrData& saved, AddrField f) {
    if (text.empty()) return true;
    if (StartsItsPart(f)) return Within(text, TextIn(saved, f), true);
    const std::span<const AddrField> line = LineOf(f);
    return std::any_of(line.begin(), line.end(),
                       [&](AddrField g) { return Within(text, TextIn(saved, g), false); });
}

void CheckFields(const AddrData& saved, const AddrData& loaded) {
    for (const auto& info : ruxel::kAddrFields) {
        const std::string_view text = TextIn(loaded, info.field);
        if (info.field == AddrField::Name) {
            // Given, additional, family and suffix joined by blanks.
            for (std::size_t from = 0; from <= text.size();) {
                const std::size_t blank = std::min(text.find(' ', from), text.size());
                Require(WithinLine(text.substr(from, blank - from), saved, info.field),
                        "each word of the name comes from the name line");
                from = blank + 1;
            }
        } else {
            Require(WithinLine(text, saved, info.field), "a field comes from its own line");
        }
    }
}

void CheckOne(std::string_view bytes, bool fields) {
    const Scratch& scratch = Scratch::Get();
    const std::string path = scratch.Path("written.txt");
    ruxelSetSettingFile(scratch.Path("ruxst04a.ini").c_str());
    Input in(bytes);
    const uint32_t addresses = 1 + in.Byte() % 4;
    const uint32_t groups = in.Byte() % 4;

    AddrBook* first = nullptr;
    Require(ruxelInitAddrBook(&first) == RUXEL_OK, "book made");
    for (uint32_t i = 0; i < addresses; ++i) {
        AddrData a{};
        for (const auto& info : ruxel::kAddrFields) {
            in.Fill(reinterpret_cast<char*>(&a) + info.offset, info.size);
        }
        a.SendMode = in.Number16();
        a.LongCall = in.Number16();
        Require(ruxelAddAddrData(first, &a) == RUXEL_OK, "address added");
    }
    for (uint32_t j = 0; j < groups; ++j) {
        GroupData g{};
        in.Fill(g.Name, sizeof g.Name);
        g.MemberCount = 1 + in.Byte() % RUXEL_MAX_GROUP_MEMBERS;
        for (uint32_t k = 0; k < g.MemberCount; ++k) g.Members[k] = in.Byte() % addresses;
        Require(ruxelAddGroupData(first, &g) == RUXEL_OK, "group added");
    }
    Require(ruxelSaveAddrBookEx(first, path.c_str(), RUXEL_SAVE_BOOK) == RUXEL_OK, "book saved");

    AddrBook* second = nullptr;
    Require(ruxelInitAddrBook(&second) == RUXEL_OK, "book made");
    Require(ruxelLoadAddrBookEx(second, path.c_str(), 0) == RUXEL_OK, "a saved book loads");
    Require(second->AddrCount == first->AddrCount, "address count kept");
    Require(second->GroupCount == first->GroupCount, "group count kept");
    for (uint32_t j = 0; j < first->GroupCount; ++j) {
        const GroupData& a = first->Groups[j];
        const GroupData& b = second->Groups[j];
        Require(a.MemberCount == b.MemberCount &&
                    std::memcmp(a.Members, b.Members, sizeof a.Members) == 0,
                "group members kept");
        const std::string_view name = ruxel::FieldText(b.Name);
        if (fields) {
            Require(Within(name, ruxel::FieldText(a.Name), true),
                    "a group name is the beginning of its own name");
        }
    }
    for (uint32_t i = 0; i < first->AddrCount; ++i) {
        const AddrData& a = first->Addresses[i];
        const AddrData& b = second->Addresses[i];
        Require(b.SendMode == (a.SendMode != 0 ? a.SendMode : 1), "send mode kept");
        Require(b.LongCall == a.LongCall, "long call kept");
        if (fields) CheckFields(a, b);
    }
    Require(ruxelExitAddrBook(second) == RUXEL_OK, "book destroyed");
    Require(ruxelExitAddrBook(first) == RUXEL_OK, "book destroyed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ruxel::fuzz::CheckUnderBothCodePages(data, size, CheckOne);
}
