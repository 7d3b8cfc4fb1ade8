// Fuzzes the address-book file: the input is a book file. A whole load
// through ruxelLoadAddrBookEx (with a saved select-dial list in the
// settings file), then a save with every flag and a second load of what was
// saved. The first load either fails leaving the book empty or gives a
// reconciled book; the second gives the same book back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "book/addr_book.h"
#include "common/text.h"
#include "files/card_file.h"
#include "fuzz_support.h"
#include "platform/platform.h"
#include "ruxelab.h"

namespace {

using ruxel::fuzz::Require;
using ruxel::fuzz::Scratch;

// The select-dial list the load finds: two addresses, groups 0 and 1, and an
// entry far past any file's records.
constexpr std::string_view kSettings =
    "[DIALLIST]\r\nLIST=0;268435456;3;268435457;1;70000\r\nNum=2\r\n"
    "[1]\r\nNAME=Left over\r\n";

// Largest reservation a load may make here (see CheckOne).
constexpr int64_t kMostReserved = int64_t{64} << 20;

void ExpectEmpty(const AddrBook* b) {
    Require(
        b->AddrCount == 0 && b->GroupCount == 0 && b->SelectDialCount == 0 && b->MemberCount == 0,
        "a failed load leaves the book empty");
}

// What a successful load promises: every reference names something, no
// group is empty, the member list holds each address at most once.
void ExpectReconciled(const AddrBook* b) {
    for (uint32_t i = 0; i < b->SelectDialCount; ++i) {
        const SelectDialData& e = b->SelectDial[i];
        if (e.Kind == RUXEL_KIND_ADDRESS) Require(e.Index < b->AddrCount, "entry names an address");
        if (e.Kind == RUXEL_KIND_GROUP) Require(e.Index < b->GroupCount, "entry names a group");
    }
    for (uint32_t g = 0; g < b->GroupCount; ++g) {
        const GroupData& group = b->Groups[g];
        Require(group.MemberCount > 0 && group.MemberCount <= RUXEL_MAX_GROUP_MEMBERS,
                "group member count");
        for (uint32_t m = 0; m < group.MemberCount; ++m) {
            Require(group.Members[m] < b->AddrCount, "member names an address");
        }
        Require(group.Name[sizeof group.Name - 1] == '\0', "group name terminated");
    }
    Require(b->MemberCount <= b->AddrCount, "member count");
    std::set<uint32_t> seen;
    for (uint32_t i = 0; i < b->MemberCount; ++i) {
        Require(b->MemberList[i] < b->AddrCount, "member list names an address");
        Require(seen.insert(b->MemberList[i]).second, "member listed once");
    }
}

void CheckOne(std::string_view bytes, bool roundTrip) {
    const Scratch& scratch = Scratch::Get();
    const std::string in = scratch.Path("book.txt");
    const std::string out = scratch.Path("saved.txt");
    const std::string settings = scratch.Path("ruxst04a.ini");
    ruxelSetSettingFile(settings.c_str());
    scratch.Put(in, bytes);
    scratch.Put(settings, kSettings);

    // The load reserves the declared counts at once. A file that declares
    // millions of records makes that one reservation huge, which the
    // sanitizers' allocator turns into seconds of work or an abort rather
    // than the quiet failure or lazy zero pages of the real allocator;
    // such files test nothing else, so they are left out.
    ruxel::CardFile probe;
    probe.OpenBytes(bytes);
    const int64_t declaredAddresses = probe.ReadAddressCount();
    const int64_t declaredGroups = probe.ReadGroupCount();
    probe.CloseIfOpen();
    if (declaredAddresses * int64_t{sizeof(AddrData)} > kMostReserved ||
        declaredGroups * int64_t{sizeof(GroupData)} > kMostReserved) {
        return;
    }

    AddrBook* first = nullptr;
    Require(ruxelInitAddrBook(&first) == RUXEL_OK, "book made");
    const int32_t loaded = ruxelLoadAddrBookEx(first, in.c_str(), 0);
    if (loaded != RUXEL_OK) {
        Require(loaded == RUXEL_E_ALLOC_ADDRESSES || loaded == RUXEL_E_ALLOC_GROUPS ||
                    loaded == RUXEL_E_ALLOC_SELECT_DIAL,
                "a readable file fails only for memory");
        ExpectEmpty(first);
        Require(ruxelExitAddrBook(first) == RUXEL_OK, "book destroyed");
        return;
    }
    ExpectReconciled(first);
    for (uint32_t i = 0; i < first->AddrCount; ++i) {
        AddrData a;
        Require(ruxelGetAddrData(first, i, &a) == RUXEL_OK, "address readable");
    }

    Require(ruxelSaveAddrBookEx(first, out.c_str(), 7) == RUXEL_OK, "a loaded book saves");
    AddrBook* second = nullptr;
    Require(ruxelInitAddrBook(&second) == RUXEL_OK, "book made");
    Require(ruxelLoadAddrBookEx(second, out.c_str(), 0) == RUXEL_OK, "a saved book loads");
    ExpectReconciled(second);
    Require(second->AddrCount == first->AddrCount, "address count kept");
    Require(second->GroupCount == first->GroupCount, "group count kept");
    Require(second->SelectDialCount == first->SelectDialCount, "select-dial list kept");
    for (uint32_t i = 0; i < first->SelectDialCount; ++i) {
        Require(first->SelectDial[i].Index == second->SelectDial[i].Index &&
                    first->SelectDial[i].Kind == second->SelectDial[i].Kind,
                "select-dial entry kept");
    }
    for (uint32_t g = 0; g < first->GroupCount; ++g) {
        const GroupData& a = first->Groups[g];
        const GroupData& b = second->Groups[g];
        Require(a.MemberCount == b.MemberCount &&
                    std::memcmp(a.Members, b.Members, sizeof a.Members) == 0,
                "group members kept");
        if (roundTrip && ruxel::FieldText(a.Name).find(':') == std::string_view::npos) {
            Require(ruxel::fuzz::Same(a.Name, b.Name), "group name kept");
        }
    }
    if (roundTrip) {
        for (uint32_t i = 0; i < first->AddrCount; ++i) {
            ruxel::fuzz::CheckCardRoundTrip(first->Addresses[i], second->Addresses[i], true);
        }
        Require(second->MemberCount == first->MemberCount, "member list kept");
    }
    Require(ruxelExitAddrBook(second) == RUXEL_OK, "book destroyed");
    Require(ruxelExitAddrBook(first) == RUXEL_OK, "book destroyed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ruxel::fuzz::CheckUnderBothCodePages(data, size, CheckOne);
}
