// A book filled from the provider is read-only for every change export,
// while the get exports, the send mode, the check and saving the select-dial
// list work.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "book/addr_book.h"
#include "ruxelab.h"
#include "support/book_fixture.h"
#include "wab/wab_harness.h"

namespace {

using ruxel::test::BookHandle;
using wabtest::Connection;
using wabtest::Text;

class ReadOnlyTest : public wabtest::WabTest {
 protected:
    // The root holds the list as well as its two members, so a load meets Ada and Bob twice,
    // directly and through Team. Each must still be stored once.
    void SetUp() override {
        WabTest::SetUp();
        FaxPerson("a", "Ada", "111");
        FaxPerson("b", "Bob", "222");
        List("t", "Team", {"a", "b"});
        Root({"a", "b", "t"});
    }
};

TEST_F(ReadOnlyTest, EveryChangeExportReturnsItsReadOnlyCode) {
    BookHandle book;
    Connection connection({"Fax", "Home", "Mail"});
    ASSERT_EQ(ruxelLoadWAB(connection, book), RUXEL_OK);
    // Makes sure that address 0 and group 0 exist, so the codes below cannot come from an index
    // out of range.
    ASSERT_EQ(book.get()->AddrCount, 2u);
    ASSERT_EQ(book.get()->GroupCount, 1u);
    AddrData a = ruxel::test::MakeAddress("New", "999");
    GroupData g = ruxel::test::MakeGroup("New", {0});
    SelectDialData e{0, RUXEL_KIND_ADDRESS};
    const std::string path = Dir() + "/book.txt";
    // The calls are only stored here and run in the loop below; they capture by reference, so the
    // records and the path must outlive it. Each export has a code of its own, written as a
    // number, so two codes that changed places would show.
    const struct {
        const char* name;
        std::function<int32_t()> call;
        int32_t expected;
    } cases[] = {
        {"SetAddrData", [&] { return ruxelSetAddrData(book, 0, &a); }, -30137},
        {"AddAddrData", [&] { return ruxelAddAddrData(book, &a); }, -30138},
        {"DeleteAddrData", [&] { return ruxelDeleteAddrData(book, 0); }, -30139},
        {"SetGroupData", [&] { return ruxelSetGroupData(book, 0, &g); }, -30140},
        {"AddGroupData", [&] { return ruxelAddGroupData(book, &g); }, -30141},
        {"DeleteGroupData", [&] { return ruxelDeleteGroupData(book, 0); }, -30142},
        {"SetSelectDialData", [&] { return ruxelSetSelectDialData(book, 0, &e); }, -30143},
        {"AddSelectDialData", [&] { return ruxelAddSelectDialData(book, &e); }, -30144},
        {"DeleteSelectDialData", [&] { return ruxelDeleteSelectDialData(book, 0); }, -30145},
        {"SaveAddrBook", [&] { return ruxelSaveAddrBook(book, path.c_str()); }, -30136},
        {"SaveAddrBookEx", [&] { return ruxelSaveAddrBookEx(book, path.c_str(), 7); }, -30150},
    };
    for (const auto& c : cases) EXPECT_EQ(c.call(), c.expected) << c.name;
    // Nothing changed.
    EXPECT_EQ(ruxel::test::AddressNames(book),
              (std::vector<std::string>{"Ada (Fax)", "Bob (Fax)"}));
    EXPECT_EQ(ruxel::test::GroupMembers(book, 0), (std::vector<uint32_t>{0, 1}));
    // A full load makes no select-dial entries, so a count above 0 would mean that the refused add
    // went through.
    EXPECT_EQ(ruxel::test::SelectDialCount(book), 0);
    // Even an empty file would open, so this also shows that the refused saves did not create one.
    std::ifstream written(path);
    EXPECT_FALSE(written.good());
}

TEST_F(ReadOnlyTest, ReadingSendModeAndCheckingStillWork) {
    BookHandle book;
    CheckOptions options{16, 0, 0, 50};
    wabtest::Dialog pick{wabtest::DialogResult::Confirm, {{"a", MAPI_TO}, {"t", MAPI_TO}}};
    // The dialog has to be queued before ruxelOpenWAB, which takes its answer from it.
    Dialogs({pick});
    Connection connection({"Fax", "Home", "Mail"});
    ASSERT_EQ(ruxelOpenWAB(connection, book, nullptr, &options, nullptr), RUXEL_OK);
    AddrData got{};
    EXPECT_EQ(ruxelGetAddrData(book, 0, &got), RUXEL_OK);
    EXPECT_STREQ(got.Name, "Ada");
    GroupData group{};
    EXPECT_EQ(ruxelGetGroupData(book, 0, &group), RUXEL_OK);
    EXPECT_STREQ(group.Name, "Team");
    SelectDialData entry{};
    // The picks keep their order here, Ada at 0 and Team at 1. Bob comes in only through Team and
    // gets no entry of his own.
    EXPECT_EQ(ruxelGetSelectDialData(book, 1, &entry), RUXEL_OK);
    EXPECT_EQ(entry.Kind, static_cast<uint32_t>(RUXEL_KIND_GROUP));
    // Ada is picked directly and is also in Team, but counts as one member.
    EXPECT_EQ(ruxel::test::Members(book), (std::vector<uint32_t>{0, 1}));
    // The send mode rebuilds the member list of the read-only book.
    EXPECT_EQ(ruxelSetSendMode(book, RUXEL_FILTER_EMAIL), RUXEL_OK);
    // Both persons have only a fax number, so the e-mail filter leaves nobody.
    EXPECT_EQ(ruxel::test::MemberCount(book), 0);
    // Takes the e-mail filter off again before the check.
    EXPECT_EQ(ruxelSetSendMode(book, 0), RUXEL_OK);
    CheckSummary summary{};
    // The entry is still the one for Team read above, checked with the same options as the pick.
    EXPECT_EQ(ruxelCheckSelectDialData(book, &entry, &options, &summary), RUXEL_OK);
    EXPECT_EQ(summary.Flags, 0u);
    // Unlike the two save exports for files, this one accepts the read-only book, and the list
    // keeps its two entries.
    EXPECT_EQ(ruxelSaveWAB(0, book), RUXEL_OK);
    EXPECT_EQ(ruxel::test::SelectDialCount(book), 2);
}

}  // namespace
