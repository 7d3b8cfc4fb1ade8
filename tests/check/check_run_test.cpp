// Check runs on a book: ruxelCheckSelectDialData and ruxelGetIllegalMember,
// with addresses, groups (duplicate, out-of-range and surplus members) and
// the options that stay in force between runs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "book/addr_book.h"
#include "check/book_check.h"
#include "platform/platform.h"
#include "support/book_fixture.h"

namespace {

using ruxel::test::BookHandle;
using ruxel::test::MakeAddress;
using ruxel::test::MakeGroup;

// The fields are Size, UseSendMode, PrefixLength and MaxDestinations. Size 16 covers all four, so
// a run with this constant replaces whatever an earlier run left in the checker. UseSendMode 0
// makes the fax number decide the outcome, whatever send mode the record carries.
const CheckOptions kFaxOptions{16, 0, 0, 50};

// A failed ASSERT_EQ leaves only this helper, so the calling test goes on. Addresses take index 0,
// 1, 2 in call order, and the tests rely on that when they name entries and group members.
void Add(AddrBook* book, const AddrData& a) { ASSERT_EQ(ruxelAddAddrData(book, &a), RUXEL_OK); }

// Puts a group straight into the book's array, so that member positions the
// store would refuse (names of nothing, counts above 50) can be checked.
void PutGroup(AddrBook* book, const GroupData& g) {
    // The array has to grow before the slot at GroupCount is written, and the count goes up with
    // the write, so it covers filled slots only.
    ASSERT_TRUE(book->Groups.Resize(book->GroupCount + 1));
    book->Groups[book->GroupCount++] = g;
}

// Uses EXPECT_EQ because gtest's ASSERT macros need a function that returns void. The entry comes
// by value, so callers can write it in braces and there is still an object whose address can be
// passed on.
CheckSummary Check(AddrBook* book, SelectDialData entry, const CheckOptions& options) {
    CheckSummary s;
    // A field that the run failed to write would show up as 0xABABABAB instead of a plausible
    // zero.
    std::memset(&s, 0xAB, sizeof s);
    EXPECT_EQ(ruxelCheckSelectDialData(book, &entry, &options, &s), RUXEL_OK);
    return s;
}

// The labels of one list as ruxelGetIllegalMember hands them out.
std::vector<std::string> Labels(AddrBook* book, uint32_t list, uint32_t size) {
    std::vector<char> buf(size);
    EXPECT_EQ(ruxelGetIllegalMember(book, list, buf.data(), size), RUXEL_OK);
    std::vector<std::string> out;
    std::size_t i = 0;
    // Stops at an empty string or at the end of the buffer. For "Ann\0Bob\0\0" i goes 0, 4, 8, and
    // the zero at 8 ends the walk. An empty label would end it early too, so this helper suits
    // only lists whose labels all have text.
    while (i < buf.size() && buf[i] != '\0') {
        const std::string label(buf.data() + i);
        out.push_back(label);
        i += label.size() + 1;
    }
    return out;
}

TEST(CheckRun, AddressEntryStoresTheResultWordInTheBook) {
    BookHandle book;
    Add(book, MakeAddress("Good", "123"));
    Add(book, MakeAddress("Bad", "12a", "x@y", 2));
    CheckSummary s = Check(book, {1, RUXEL_KIND_ADDRESS}, kFaxOptions);
    EXPECT_EQ(s.Flags, 1u);
    // Each label costs its length plus a zero byte, and one more zero closes the list: "Bad" gives
    // 3 + 1 + 1 = 5. An empty list is therefore 1, not 0.
    EXPECT_EQ(s.BadAddressSize, 5u);
    EXPECT_EQ(s.MissingAddressSize, 1u);
    // 0x001 is the unusable fax "12a", 0x040 the empty device address, and 0x008 says that the
    // channel that counts is unusable, which is what puts the label on list 0.
    EXPECT_EQ(book.get()->Addresses[1].CheckFlags, 0x049u);
    EXPECT_EQ(book.get()->Addresses[0].CheckFlags, 0u);  // not checked
    EXPECT_EQ(Labels(book, 0, s.BadAddressSize), std::vector<std::string>{"Bad"});

    // With send modes, the same address passes on its e-mail address.
    const CheckOptions modes{16, 1, 0, 50};
    s = Check(book, {1, RUXEL_KIND_ADDRESS}, modes);
    EXPECT_EQ(s.Flags, 0u);
    // The fax is still marked unusable (0x001) and the device empty (0x040), but send mode 2
    // selects the e-mail address, so 0x008 is gone. A non-zero word does not by itself mean
    // failure.
    EXPECT_EQ(book.get()->Addresses[1].CheckFlags, 0x041u);
    // The check run does not hand CheckFlags out.
    AddrData out{};
    ASSERT_EQ(ruxelGetAddrData(book, 1, &out), RUXEL_OK);
    EXPECT_EQ(out.CheckFlags, 0u);
}

TEST(CheckRun, EntriesThatNameNothingGiveAnEmptyRun) {
    BookHandle book;
    Add(book, MakeAddress("Bad", "x"));
    GroupData g = MakeGroup("a;b", {0});
    ASSERT_EQ(ruxelAddGroupData(book, &g), RUXEL_OK);
    // A bad run first, so that an empty run visibly clears it.
    ASSERT_EQ(Check(book, {0, RUXEL_KIND_GROUP}, kFaxOptions).Flags, 1u | 16u);
    // In turn: an address index and a group index one past the end, two kinds that are neither
    // address nor group, and the largest possible index. The call still returns RUXEL_OK for each
    // of them.
    for (SelectDialData e : {SelectDialData{1, 1}, SelectDialData{1, 2}, SelectDialData{0, 0},
                             SelectDialData{0, 3}, SelectDialData{0xFFFFFFFFu, 1}}) {
        const CheckSummary s = Check(book, e, kFaxOptions);
        EXPECT_EQ(s.Flags, 0u);
        EXPECT_EQ(s.BadAddressSize, 1u);
        EXPECT_EQ(s.MissingAddressSize, 1u);
        EXPECT_EQ(s.TooLongSize, 1u);
        EXPECT_EQ(s.BadGroupNameSize, 1u);
        EXPECT_EQ(book.get()->checker.ValidCount(), 0u);
    }
}

TEST(CheckRun, GroupChecksItsNameAndEveryMemberInOrder) {
    BookHandle book;
    Add(book, MakeAddress("Ann", ""));
    Add(book, MakeAddress("Bob", "1"));
    Add(book, MakeAddress("", "bad"));
    // Member 2 has no name, so its label is its fax text "bad". Members 2 and 0 appear twice and
    // are listed twice; Bob is the single valid destination.
    GroupData g = MakeGroup("Team;1", {2, 0, 1, 2, 0});
    ASSERT_EQ(ruxelAddGroupData(book, &g), RUXEL_OK);
    const CheckSummary s = Check(book, {0, RUXEL_KIND_GROUP}, kFaxOptions);
    EXPECT_EQ(s.Flags, 1u | 2u | 16u);
    EXPECT_EQ(Labels(book, 0, s.BadAddressSize), (std::vector<std::string>{"bad", "bad"}));
    EXPECT_EQ(Labels(book, 1, s.MissingAddressSize), (std::vector<std::string>{"Ann", "Ann"}));
    EXPECT_EQ(Labels(book, 3, s.BadGroupNameSize), std::vector<std::string>{"Team;1"});
    EXPECT_EQ(book.get()->checker.ValidCount(), 1u);
}

TEST(CheckRun, DuplicateGoodMembersCountTwice) {
    BookHandle book;
    Add(book, MakeAddress("Ann", "1"));
    GroupData g = MakeGroup("G", {0, 0, 0});
    ASSERT_EQ(ruxelAddGroupData(book, &g), RUXEL_OK);
    // Three valid entries exceed a maximum of 2, which sets flag 8, although they all name one
    // address. Counting distinct addresses would give 1 and no flag.
    const CheckOptions max2{16, 0, 0, 2};
    EXPECT_EQ(Check(book, {0, RUXEL_KIND_GROUP}, max2).Flags, 8u);
    EXPECT_EQ(book.get()->checker.ValidCount(), 3u);
}

TEST(CheckRun, GroupWalkStopsAtAMemberThatNamesNoAddress) {
    BookHandle book;
    Add(book, MakeAddress("A", "x"));
    Add(book, MakeAddress("B", "y"));
    Add(book, MakeAddress("C", "z"));
    // Index 7 is past the three addresses. The walk handles 0 and 1, stops at 7 and never reaches
    // C, whose CheckFlags stay 0.
    PutGroup(book, MakeGroup("G", {0, 1, 7, 2}));
    const CheckSummary s = Check(book, {0, RUXEL_KIND_GROUP}, kFaxOptions);
    EXPECT_EQ(Labels(book, 0, s.BadAddressSize), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(book.get()->Addresses[2].CheckFlags, 0u);
    // The lower-level call reports the bad member, while the run above returned RUXEL_OK for the
    // same group. A caller of the run cannot tell from the return value that the walk was cut
    // short.
    EXPECT_EQ(ruxel::CheckGroupAt(*book.get(), 0), RUXEL_E_CHECK_ADDR_INDEX);
    EXPECT_EQ(ruxel::CheckGroupAt(*book.get(), 1), RUXEL_E_NOT_FOUND);
    EXPECT_EQ(ruxel::CheckAddressAt(*book.get(), 3), RUXEL_E_CHECK_ADDR_INDEX);
    EXPECT_EQ(ruxel::CheckAddressAt(*book.get(), 2), RUXEL_OK);
}

TEST(CheckRun, MembersBeyondFiftyAreOnlyCounted) {
    BookHandle book;
    Add(book, MakeAddress("Good", "1"));
    Add(book, MakeAddress("Bad", "x"));
    GroupData g = MakeGroup("Big", std::vector<uint32_t>(50, 0));
    // The count is raised past the 50 filled slots: 50 good members plus 10 surplus ones make 60,
    // which is over the maximum of 50.
    g.MemberCount = 60;
    PutGroup(book, g);
    CheckSummary s = Check(book, {0, RUXEL_KIND_GROUP}, kFaxOptions);
    EXPECT_EQ(book.get()->checker.ValidCount(), 60u);
    EXPECT_EQ(s.Flags, 8u);

    // The 50th slot is still checked; the surplus is counted without a look
    // (and a huge count takes no time).
    g.Members[49] = 1;
    g.MemberCount = 0xFFFFFFFFu;
    book.get()->Groups[0] = g;
    s = Check(book, {0, RUXEL_KIND_GROUP}, kFaxOptions);
    // Slots 0 to 48 are good, slot 49 is bad, and 0xFFFFFFFF - 50 surplus members are added
    // unseen, so the count is 0xFFFFFFFE and has not wrapped.
    EXPECT_EQ(book.get()->checker.ValidCount(), 49u + 0xFFFFFFFFu - 50u);
    EXPECT_EQ(Labels(book, 0, s.BadAddressSize), std::vector<std::string>{"Bad"});
}

TEST(CheckRun, OptionsStayInForceAsFarAsALaterSizeDoesNotCoverThem) {
    BookHandle book;
    Add(book, MakeAddress("N", std::string(39, '1')));
    const CheckOptions prefix2{16, 0, 2, 50};
    // 39 digits plus a prefix of 2 make 41, one over the limit of 40.
    EXPECT_EQ(Check(book, {0, 1}, prefix2).Flags, 4u);
    // Eight bytes cover only Size and UseSendMode, so the two zeros after them are not taken over.
    // A MaxDestinations of 0 would have added flag 8 wherever an address passes.
    const CheckOptions sizeEight{8, 0, 0, 0};
    EXPECT_EQ(Check(book, {0, 1}, sizeEight).Flags, 4u);  // PrefixLength still 2
    const CheckOptions prefix1{12, 0, 1, 0};
    // Size 12 reaches PrefixLength, so the sum is now 39 + 1 = 40 and fits.
    EXPECT_EQ(Check(book, {0, 1}, prefix1).Flags, 0u);  // MaxDestinations still 50

    // A fresh book: Size 8 leaves PrefixLength 0 and MaxDestinations 50.
    BookHandle fresh;
    Add(fresh, MakeAddress("N", std::string(40, '1')));
    EXPECT_EQ(Check(fresh, {0, 1}, sizeEight).Flags, 0u);
    EXPECT_EQ(fresh.get()->checker.Options().MaxDestinations, 50u);
}

TEST(CheckRun, NullPointers) {
    BookHandle book;
    Add(book, MakeAddress("Bad", "x"));
    SelectDialData e{0, 1};
    EXPECT_EQ(ruxelCheckSelectDialData(book, nullptr, &kFaxOptions, nullptr),
              RUXEL_E_NULL_CHECK_SELECT_DIAL_DATA);
    EXPECT_EQ(ruxelCheckSelectDialData(book, &e, nullptr, nullptr),
              RUXEL_E_NULL_CHECK_SELECT_DIAL_DATA);
    // Both refused calls returned before any address was checked.
    EXPECT_EQ(book.get()->checker.Count(0), 0u);
    // A null summary: the run happens, nothing is written back.
    EXPECT_EQ(ruxelCheckSelectDialData(book, &e, &kFaxOptions, nullptr), RUXEL_OK);
    EXPECT_EQ(book.get()->checker.Count(0), 1u);
    // A null buffer is an error only when the size claims there is room in it.
    EXPECT_EQ(ruxelGetIllegalMember(book, 0, nullptr, 4), RUXEL_E_NULL_GET_ILLEGAL_MEMBER);
    EXPECT_EQ(ruxelGetIllegalMember(book, 0, nullptr, 0), RUXEL_OK);
}

TEST(CheckRun, GetIllegalMemberBuffers) {
    BookHandle book;
    Add(book, MakeAddress("Ann", "x"));
    Add(book, MakeAddress("Bob", "y"));
    GroupData g = MakeGroup("G", {0, 1});
    ASSERT_EQ(ruxelAddGroupData(book, &g), RUXEL_OK);
    const CheckSummary s = Check(book, {0, RUXEL_KIND_GROUP}, kFaxOptions);
    ASSERT_EQ(s.BadAddressSize, 9u);
    char buf[16];
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(ruxelGetIllegalMember(book, 0, buf, 6), RUXEL_OK);
    // Six bytes hold "Ann", its zero, "B" and a closing zero; the seventh must be untouched. The
    // explicit length keeps the embedded zeros in the expected string.
    EXPECT_EQ(std::string(buf, 7), std::string("Ann\0B\0#", 7));
    std::memset(buf, '#', sizeof buf);
    // There is no list 4. The call still succeeds and zeroes exactly the nine bytes it was given.
    EXPECT_EQ(ruxelGetIllegalMember(book, 4, buf, 9), RUXEL_OK);
    EXPECT_EQ(std::string(buf, 10), std::string(9, '\0') + "#");
}

TEST(CheckRun, AListThatCannotGrowIsReported) {
    BookHandle book;
    Add(book, MakeAddress("Ann", "x"));
    SelectDialData e{0, 1};
    CheckSummary s{};
    // Armed only after the book is filled, so the failure hits the label list and not the adding
    // of the address.
    ruxel::platform::FailNthAllocation(1);
    EXPECT_EQ(ruxelCheckSelectDialData(book, &e, &kFaxOptions, &s), RUXEL_E_ALLOC_CHECK_LIST);
    ruxel::platform::FailNthAllocation(0);
    EXPECT_EQ(s.Flags, 1u);
    // The summary is filled in even though the call reports an error. The flag shows a bad
    // address, but the size is that of an empty list because the label was lost; the next run
    // starts afresh and gives 5.
    EXPECT_EQ(s.BadAddressSize, 1u);
    EXPECT_EQ(ruxelCheckSelectDialData(book, &e, &kFaxOptions, &s), RUXEL_OK);
    EXPECT_EQ(s.BadAddressSize, 5u);
}

}  // namespace
