// Fuzzes the destination checker: the classification of one text, and a
// whole check run through the exports on a book whose address fields, group
// name and options come from the input.
//
// Input: the text to classify; the same bytes split at line feeds also give
// the fields of one address (fax, e-mail, device, name), a group name and
// the check options (the last field's first bytes).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "check/dest_checker.h"
#include "common/text.h"
#include "fuzz_support.h"
#include "platform/platform.h"
#include "ruxelab.h"

namespace {

using ruxel::DestChecker;

using ruxel::fuzz::Require;

// The classification promises: only the bytes before the first zero count,
// and spaces count for nothing.
void CheckClassify(std::string_view text) {
    const DestChecker::TextClass c = DestChecker::Classify(text);
    Require(c >= DestChecker::kUnusable && c <= DestChecker::kEmailWithFax);
    std::string compact;
    for (char ch : text) {
        if (ch == '\0') break;
        if (ch != ' ') compact.push_back(ch);
    }
    Require(DestChecker::Classify(compact) == c);
    if (compact.empty()) Require(c == DestChecker::kUnusable);
    if (c == DestChecker::kFaxNumber && compact.size() <= 998) {
        Require(compact.find_first_not_of("0123456789-+()*!#") == std::string::npos);
    }
    if (c == DestChecker::kEmail) Require(compact.find('@') != std::string::npos);
}

void CheckRun(std::string_view text) {
    AddrBook* book = nullptr;
    Require(ruxelInitAddrBook(&book) == RUXEL_OK);

    AddrData a;
    std::memset(&a, 0, sizeof a);
    ruxel::StoreText(a.FaxNumber, ruxel::GetField(text, '\n', 0));
    ruxel::StoreText(a.Email, ruxel::GetField(text, '\n', 1));
    ruxel::StoreText(a.DeviceAddress, ruxel::GetField(text, '\n', 2));
    ruxel::StoreText(a.Name, ruxel::GetField(text, '\n', 3));
    const std::string_view groupName = ruxel::GetField(text, '\n', 4);
    const std::string_view tail = ruxel::GetField(text, '\n', 5);
    a.SendMode = tail.empty() ? 0 : static_cast<uint8_t>(tail[0]) % 5;
    if (a.SendMode == 4) a.SendMode = RUXEL_SEND_HOME_FAX;
    Require(ruxelAddAddrData(book, &a) == RUXEL_OK);
    Require(ruxelAddAddrData(book, &a) == RUXEL_OK);

    GroupData g;
    std::memset(&g, 0, sizeof g);
    ruxel::StoreText(g.Name, groupName);
    g.MemberCount = 2;
    g.Members[0] = 0;
    g.Members[1] = 1;
    Require(ruxelAddGroupData(book, &g) == RUXEL_OK);

    CheckOptions options{16, 0, 0, 50};
    if (!tail.empty()) {
        std::memcpy(&options, tail.data(), std::min(tail.size(), sizeof options));
    }
    options.Size = 16;
    options.PrefixLength %= 64;  // keeps the sum with a length from wrapping

    for (const SelectDialData entry :
         {SelectDialData{0, RUXEL_KIND_ADDRESS}, SelectDialData{0, RUXEL_KIND_GROUP}}) {
        CheckSummary summary{};
        Require(ruxelCheckSelectDialData(book, &entry, &options, &summary) == RUXEL_OK);
        const uint32_t sizes[4] = {summary.BadAddressSize, summary.MissingAddressSize,
                                   summary.TooLongSize, summary.BadGroupNameSize};
        for (uint32_t list = 0; list < 4; ++list) {
            Require(sizes[list] >= 1);
            // The whole list, then cuts that may fall inside a label.
            for (uint32_t size : {sizes[list], sizes[list] / 2 + 1, 2u, 1u}) {
                std::string buffer(size, '\x7f');
                Require(ruxelGetIllegalMember(book, list, buffer.data(), size) == RUXEL_OK);
                Require(buffer[size - 1] == '\0');
            }
        }
        // A label goes to a list only when its bit is in the summary.
        Require((summary.BadAddressSize > 1) == ((summary.Flags & RUXEL_SUMMARY_BAD_ADDRESS) != 0));
        Require((summary.BadGroupNameSize > 1) ==
                ((summary.Flags & RUXEL_SUMMARY_BAD_GROUP_NAME) != 0));
    }
    Require(ruxelExitAddrBook(book) == RUXEL_OK);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckClassify(text);
    // Group names are scanned by characters: try a single-byte and a
    // double-byte code page.
    for (ruxel::platform::CodePage cp :
         {ruxel::platform::CodePage::Utf8, ruxel::platform::CodePage::ShiftJis}) {
        ruxel::platform::OverrideCodePage(cp);
        CheckRun(text);
    }
    ruxel::platform::ClearCodePageOverride();
    return 0;
}
