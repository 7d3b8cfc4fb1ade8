// Fuzzes the vCard reader and writer. The input is a vCard file: it is read
// from memory and through ruxelLoadVCard from a real file (the two must give
// the same record), written back with ruxelSaveVCard and read again. Fields
// that hold none of the separators the format does not escape must come
// back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "files/card_file.h"
#include "frame/text.h"
#include "fuzz_support.h"
#include "platform/platform.h"
#include "ruxelab.h"

namespace {

using ruxel::fuzz::Require;
using ruxel::fuzz::Scratch;

bool Plain(std::string_view field) { return field.find_first_of(":;") == std::string_view::npos; }

// A name that the N line carries exactly: at most three single blanks
// between words, none at either end.
bool PlainName(std::string_view name) {
    if (!Plain(name) || name.empty()) return false;
    if (name.front() == ' ' || name.back() == ' ') return false;
    if (name.find("  ") != std::string_view::npos) return false;
    std::size_t blanks = 0;
    for (char c : name) blanks += c == ' ';
    return blanks <= 3;
}

template <std::size_t N>
bool Same(const char (&a)[N], const char (&b)[N]) {
    return ruxel::FieldText(a) == ruxel::FieldText(b);
}

void CheckRoundTrip(const AddrData& first, const AddrData& second) {
    using ruxel::FieldText;
    const bool plainName = PlainName(FieldText(first.Name));
    if (plainName) Require(Same(first.Name, second.Name), "name kept");
    if (plainName && Plain(FieldText(first.Honorific))) {
        Require(Same(first.Honorific, second.Honorific), "honorific kept");
    }
    if (Plain(FieldText(first.Company)) && Plain(FieldText(first.Department))) {
        Require(Same(first.Company, second.Company), "company kept");
        Require(Same(first.Department, second.Department), "department kept");
    }
    if (Plain(FieldText(first.Title))) Require(Same(first.Title, second.Title), "title kept");
    const std::string_view address[] = {FieldText(first.Street), FieldText(first.City),
                                        FieldText(first.State), FieldText(first.PostalCode),
                                        FieldText(first.Country)};
    bool plainAddress = true;
    for (std::string_view part : address) plainAddress = plainAddress && Plain(part);
    if (plainAddress) {
        Require(Same(first.Street, second.Street) && Same(first.City, second.City) &&
                    Same(first.State, second.State) && Same(first.PostalCode, second.PostalCode) &&
                    Same(first.Country, second.Country),
                "address kept");
    }
    if (Plain(FieldText(first.WorkPhone))) {
        Require(Same(first.WorkPhone, second.WorkPhone), "work phone kept");
    }
    if (Plain(FieldText(first.HomePhone))) {
        Require(Same(first.HomePhone, second.HomePhone), "home phone kept");
    }
    if (Plain(FieldText(first.FaxNumber))) {
        Require(Same(first.FaxNumber, second.FaxNumber), "fax kept");
    }
    if (Plain(FieldText(first.MobilePhone))) {
        Require(Same(first.MobilePhone, second.MobilePhone), "mobile kept");
    }
    if (Plain(FieldText(first.Email))) Require(Same(first.Email, second.Email), "e-mail kept");
}

void CheckOne(std::string_view bytes, bool roundTrip) {
    // From memory, as the book loader reads each card.
    ruxel::CardFile channel;
    AddrData inMemory;
    std::memset(&inMemory, 0, sizeof inMemory);
    channel.OpenBytes(bytes);
    const bool hasCard = channel.ReadNextAddress(inMemory) == RUXEL_OK;
    channel.CloseIfOpen();
    // Every text field stays a terminated string of its size.
    Require(inMemory.Name[sizeof inMemory.Name - 1] == '\0', "name terminated");
    Require(inMemory.Street[sizeof inMemory.Street - 1] == '\0', "street terminated");
    Require(inMemory.DeviceAddress[sizeof inMemory.DeviceAddress - 1] == '\0', "device terminated");

    // From a file, through the export.
    const Scratch& scratch = Scratch::Get();
    const std::string in = scratch.Path("in.vcf");
    scratch.Put(in, bytes);
    AddrData loaded;
    std::memset(&loaded, 0x5A, sizeof loaded);
    Require(ruxelLoadVCard(in.c_str(), &loaded) == RUXEL_OK, "a readable file loads");
    if (hasCard) {
        Require(std::memcmp(&loaded, &inMemory, RUXEL_ADDR_PUBLIC_SIZE) == 0,
                "file and memory read alike");
    } else {
        const AddrData zero{};
        Require(std::memcmp(&loaded, &zero, RUXEL_ADDR_PUBLIC_SIZE) == 0,
                "no card gives a zero record");
    }

    const std::string out = scratch.Path("out.vcf");
    Require(ruxelSaveVCard(out.c_str(), &loaded) == RUXEL_OK, "a record saves");
    AddrData back;
    Require(ruxelLoadVCard(out.c_str(), &back) == RUXEL_OK, "a saved card loads");
    if (roundTrip && hasCard) CheckRoundTrip(loaded, back);
    Require(ruxelGetLastError() == 0, "no failure left a last error");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ruxel::platform::OverrideCodePage(ruxel::platform::CodePage::Utf8);
    CheckOne(bytes, true);
    // Double-byte text: separators are searched by characters; a lead byte
    // at the end of a field may swallow the separator the writer puts after
    // it, so only the reading is checked.
    ruxel::platform::OverrideCodePage(ruxel::platform::CodePage::ShiftJis);
    CheckOne(bytes, false);
    ruxel::platform::ClearCodePageOverride();
    return 0;
}
