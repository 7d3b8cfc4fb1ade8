// Every export that takes a handle answers a null handle (or a null required
// pointer) with its own code and does nothing else.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ruxelab.h"
#include "support/book_fixture.h"

namespace {

// One row of a table: the call is wrapped in a function so that it runs in the loop and not while
// the table is built, and the name identifies the row in a failure message.
struct NullCase {
    const char* name;
    std::function<int32_t()> call;
    int32_t expected;
};

// The codes are written as numbers and not as the header's constants, so renumbering a constant
// makes this test fail. They cannot be derived from the row's position, as there are gaps: -22115
// is followed by -22117, and -22141 by -22149.
TEST(NullHandles, EveryExportHasItsOwnCode) {
    // These records give the calls valid arguments to go with the null handle, so a row that uses
    // one gets its code because of the handle. The lambdas hold references to them, so they have
    // to outlive the table.
    AddrData a{};
    GroupData g{};
    SelectDialData e{};
    SelectMemberData m{};
    CheckOptions o{16, 0, 0, 50};
    CheckSummary s{};
    SpeedDialInfo info{};
    SpeedDialData data{};
    int32_t n = 0;
    char buf[8];
    const NullCase cases[] = {
        {"InitAddrBook", [] { return ruxelInitAddrBook(nullptr); }, -22101},
        {"ExitAddrBook", [] { return ruxelExitAddrBook(nullptr); }, -22102},
        {"ResetAddrBook", [] { return ruxelResetAddrBook(nullptr); }, -22103},
        {"LoadAddrBook", [] { return ruxelLoadAddrBook(nullptr, "x"); }, -22104},
        {"SaveAddrBook", [] { return ruxelSaveAddrBook(nullptr, "x"); }, -22105},
        {"GetAddrDataNum", [&] { return ruxelGetAddrDataNum(nullptr, &n); }, -22106},
        {"GetAddrData", [&] { return ruxelGetAddrData(nullptr, 0, &a); }, -22107},
        {"SetAddrData", [&] { return ruxelSetAddrData(nullptr, 0, &a); }, -22108},
        {"AddAddrData", [&] { return ruxelAddAddrData(nullptr, &a); }, -22109},
        {"DeleteAddrData", [] { return ruxelDeleteAddrData(nullptr, 0); }, -22110},
        {"GetGroupDataNum", [&] { return ruxelGetGroupDataNum(nullptr, &n); }, -22111},
        {"GetGroupData", [&] { return ruxelGetGroupData(nullptr, 0, &g); }, -22112},
        {"SetGroupData", [&] { return ruxelSetGroupData(nullptr, 0, &g); }, -22113},
        {"AddGroupData", [&] { return ruxelAddGroupData(nullptr, &g); }, -22114},
        {"DeleteGroupData", [] { return ruxelDeleteGroupData(nullptr, 0); }, -22115},
        {"SetSpeedDialFromIndexData",
         [&] { return ruxelSetSpeedDialFromIndexData(nullptr, 0, &e); }, -22117},
        {"GetSpeedDialDataNum", [&] { return ruxelGetSpeedDialDataNum(nullptr, 0, &n); }, -22118},
        {"GetSpeedDialData", [&] { return ruxelGetSpeedDialData(nullptr, 0, 0, &data); }, -22119},
        {"GetSelectDialDataNum", [&] { return ruxelGetSelectDialDataNum(nullptr, &n); }, -22120},
        {"GetSelectDialData", [&] { return ruxelGetSelectDialData(nullptr, 0, &e); }, -22121},
        {"SetSelectDialData", [&] { return ruxelSetSelectDialData(nullptr, 0, &e); }, -22122},
        {"AddSelectDialData", [&] { return ruxelAddSelectDialData(nullptr, &e); }, -22123},
        {"DeleteSelectDialData", [] { return ruxelDeleteSelectDialData(nullptr, 0); }, -22124},
        {"GetSelectMemberDataNum", [&] { return ruxelGetSelectMemberDataNum(nullptr, &n); },
         -22125},
        {"GetSelectMemberData", [&] { return ruxelGetSelectMemberData(nullptr, 0, &m); }, -22126},
        {"SetSendMode", [] { return ruxelSetSendMode(nullptr, 1); }, -22127},
        {"OpenMapiAB", [&] { return ruxelOpenMapiAB(nullptr, nullptr, nullptr, &o, &s); }, -22128},
        {"LoadMapiAB", [] { return ruxelLoadMapiAB(nullptr, nullptr); }, -22129},
        {"SaveWAB", [] { return ruxelSaveWAB(0, nullptr); }, -22130},
        {"LoadSpeedDial", [] { return ruxelLoadSpeedDial(nullptr); }, -22131},
        {"SaveSpeedDial", [] { return ruxelSaveSpeedDial(nullptr); }, -22132},
        {"DeleteSpeedDial", [] { return ruxelDeleteSpeedDial(nullptr, 0); }, -22133},
        {"GetSpeedDialInfo", [&] { return ruxelGetSpeedDialInfo(nullptr, 0, &info); }, -22134},
        {"ExitWAB", [] { return ruxelExitWAB(nullptr); }, -22135},
        {"OpenWAB", [&] { return ruxelOpenWAB(nullptr, nullptr, nullptr, &o, &s); }, -22136},
        {"LoadWAB", [] { return ruxelLoadWAB(nullptr, nullptr); }, -22137},
        {"CheckSelectDialData", [&] { return ruxelCheckSelectDialData(nullptr, &e, &o, &s); },
         -22138},
        {"GetIllegalMember", [&] { return ruxelGetIllegalMember(nullptr, 0, buf, sizeof buf); },
         -22139},
        {"SaveAddrBookEx", [] { return ruxelSaveAddrBookEx(nullptr, "x", 1); }, -22140},
        {"InitWAB", [] { return ruxelInitWAB(nullptr, 0, nullptr); }, -22141},
        {"LoadAddrBookEx", [] { return ruxelLoadAddrBookEx(nullptr, "x", 0); }, -22149},
    };
    // EXPECT lets the loop go on after a wrong code, so one run lists every row that differs.
    for (const NullCase& c : cases) EXPECT_EQ(c.call(), c.expected) << c.name;
}

// A null out count, record or path on a valid book gives the same null code
// and leaves the book as it was.
TEST(NullHandles, NullRequiredPointersOnAValidBook) {
    // The book holds one address but no group and no select-dial entry. Index 0 is therefore valid
    // for the address calls and out of range for the group and select-dial ones, yet those rows
    // expect the null code as well: the pointer has to be checked before the index.
    ruxel::test::BookHandle book;
    AddrData a = ruxel::test::MakeAddress("Kept", "123");
    ASSERT_EQ(ruxelAddAddrData(book, &a), RUXEL_OK);
    // The expected codes equal those of the table above, so a caller cannot tell from the code
    // whether the handle or the other pointer was null.
    const NullCase cases[] = {
        {"GetAddrDataNum", [&] { return ruxelGetAddrDataNum(book, nullptr); }, -22106},
        {"GetAddrData", [&] { return ruxelGetAddrData(book, 0, nullptr); }, -22107},
        {"SetAddrData", [&] { return ruxelSetAddrData(book, 0, nullptr); }, -22108},
        {"AddAddrData", [&] { return ruxelAddAddrData(book, nullptr); }, -22109},
        {"GetGroupDataNum", [&] { return ruxelGetGroupDataNum(book, nullptr); }, -22111},
        {"GetGroupData", [&] { return ruxelGetGroupData(book, 0, nullptr); }, -22112},
        {"SetGroupData", [&] { return ruxelSetGroupData(book, 0, nullptr); }, -22113},
        {"AddGroupData", [&] { return ruxelAddGroupData(book, nullptr); }, -22114},
        {"GetSelectDialDataNum", [&] { return ruxelGetSelectDialDataNum(book, nullptr); }, -22120},
        {"GetSelectDialData", [&] { return ruxelGetSelectDialData(book, 0, nullptr); }, -22121},
        {"SetSelectDialData", [&] { return ruxelSetSelectDialData(book, 0, nullptr); }, -22122},
        {"AddSelectDialData", [&] { return ruxelAddSelectDialData(book, nullptr); }, -22123},
        {"GetSelectMemberDataNum", [&] { return ruxelGetSelectMemberDataNum(book, nullptr); },
         -22125},
        {"GetSelectMemberData", [&] { return ruxelGetSelectMemberData(book, 0, nullptr); }, -22126},
        {"LoadAddrBook", [&] { return ruxelLoadAddrBook(book, nullptr); }, -22104},
        {"LoadAddrBookEx", [&] { return ruxelLoadAddrBookEx(book, nullptr, 0); }, -22149},
        {"SaveAddrBook", [&] { return ruxelSaveAddrBook(book, nullptr); }, -22105},
        {"SaveAddrBookEx", [&] { return ruxelSaveAddrBookEx(book, nullptr, 1); }, -22140},
    };
    for (const NullCase& c : cases) EXPECT_EQ(c.call(), c.expected) << c.name;
    // Reading the names after all the calls shows that no row added, replaced or removed an
    // address. The two loads matter most here, because a load that cleared the book before looking
    // at its path would lose "Kept".
    EXPECT_EQ(ruxel::test::AddressNames(book), std::vector<std::string>{"Kept"});
}

// The calls get a valid book here. Compared with the first table, where a null book gave -22128
// and -22129, this shows that the book is checked before the connection is reported as failed, and
// that the null first argument has no code of its own.
TEST(MapiEntryPoints, AlwaysReportNoMapiBook) {
    ruxel::test::BookHandle book;
    CheckOptions o{16, 0, 0, 50};
    // The summary starts at 7 and not at 0, so that a call which merely cleared it would be
    // noticed.
    CheckSummary s{7, 7, 7, 7, 7};
    // Two very different pairs of arguments get the same answer, so the result does not hang on
    // either of them being 0.
    EXPECT_EQ(ruxelCanUseMapiAB(0, 0), RUXEL_E_MAPI_UNAVAILABLE);
    EXPECT_EQ(ruxelCanUseMapiAB(0xFFFFFFFFu, 12), RUXEL_E_MAPI_UNAVAILABLE);
    EXPECT_EQ(ruxelLoadMapiAB(nullptr, book), RUXEL_E_MAPI_CONNECT);
    EXPECT_EQ(ruxelOpenMapiAB(nullptr, book, nullptr, &o, &s), RUXEL_E_MAPI_CONNECT);
    EXPECT_EQ(s.Flags, 7u) << "the summary is not touched";
}

}  // namespace
