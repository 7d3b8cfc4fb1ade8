/*
 * Runs an operation again and again, refusing a later memory allocation each time, and checks that
 * the book, the output and the watched files stay consistent. Walk builds a fresh Case per round,
 * lets the operation's setup fill it, takes a Snapshot, makes the call through CallFailingAt and
 * takes another. Both are compared with a reference from an undisturbed call, and ExpectSound and
 * ExpectUsable then examine the book itself. The walk ends at the first round in which the call
 * finishes before its refusal is due. Snapshots from different Cases are only comparable because
 * each setup produces the same content.
 */
#include "exports/oom_walk.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "book/addr_book.h"
#include "platform/library.h"
#include "platform/platform.h"
#include "support/book_fixture.h"
#include "support/provider_setting.h"
#include "support/test_platform.h"

namespace ruxel::oom {

namespace {

// An upper limit that ends the walk even if a call keeps reaching its refusal. Walk sets the
// number of points only on a round that was not reached, so hitting this limit leaves it at 0 and
// fails the final check.
constexpr uint64_t kMostPoints = 100000;
// A group index may carry this bit; ExpectedMembers clears it before use, so 0x10000001 means
// group 1.
constexpr uint32_t kGroupIndexFlag = 0x10000000u;

// Copies the raw memory of a record, so a comparison notices a change in any field, including
// those outside the public part. Padding and bytes after a string's terminator count too, so the
// records must be built the same way each time.
template <typename T>
std::string Bytes(const T& value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file gets a text of its own, which keeps it distinct from an empty one: a call
    // that creates or deletes a watched file then shows up as a difference.
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The filter rule is the library's own, so ExpectedMembers tests the order, the ranges and the
// removal of duplicates independently, but not the rule itself.
bool IsAcceptable(const AddrData& a, uint32_t filter) { return AddrBook::IsAcceptable(a, filter); }

// Totals over the program, printed once at its end.
struct Totals {
    uint64_t operations = 0;
    uint64_t points = 0;
    uint64_t failures = 0;
    uint64_t absorbed = 0;
    // g_totals is a static object, so this runs at program exit, after the tests. A program that
    // recorded no walk prints nothing.
    ~Totals() {
        if (operations == 0) return;
        std::printf(
            "out-of-memory walk: %llu calls, %llu allocation points walked, %llu failures "
            "reported, %llu refusals absorbed\n",
            static_cast<unsigned long long>(operations), static_cast<unsigned long long>(points),
            static_cast<unsigned long long>(failures), static_cast<unsigned long long>(absorbed));
    }
};
Totals g_totals;

}  // namespace

// Reads the book's fields directly and not through the exports, so that taking a snapshot does not
// itself run library code that might update the member list. Everything is copied, which keeps the
// snapshot valid after the book is changed or closed.
BookState Capture(const AddrBook* book) {
    BookState s;
    s.origin = book->Origin;
    s.sendFilter = book->SendFilter;
    for (uint32_t i = 0; i < book->AddrCount; ++i) s.addresses.push_back(Bytes(book->Addresses[i]));
    for (uint32_t i = 0; i < book->GroupCount; ++i) s.groups.push_back(Bytes(book->Groups[i]));
    for (uint32_t i = 0; i < book->SelectDialCount; ++i) {
        s.selectDial.push_back(Bytes(book->SelectDial[i]));
    }
    // Only the first MemberCount entries belong to the list; MemberList may be larger, and what
    // lies behind them is left out.
    for (uint32_t i = 0; i < book->MemberCount; ++i) s.members.push_back(book->MemberList[i]);
    for (uint32_t slot = 0; slot < RUXEL_SPEED_DIAL_SLOTS; ++slot) {
        // A slot becomes one string, its info record followed by its members, so one comparison
        // covers both. Describe relies on this layout to get the member count back.
        std::string text = Bytes(book->speedDial.Info(slot));
        const AddrData* members = book->speedDial.Members(slot);
        for (uint32_t m = 0; m < book->speedDial.MemberCount(slot); ++m) {
            text += Bytes(members[m]);
        }
        s.speedDial.push_back(text);
    }
    for (uint32_t list = 0; list < 4; ++list) {
        s.checkLists.emplace_back(book->checker.ListText(list));
    }
    return s;
}

std::string Describe(const BookState& s) {
    std::string speed;
    for (const std::string& slot : s.speedDial) {
        // The count follows from the length: a slot with two members is one SpeedDialInfo and two
        // AddrData long, so taking off the first and dividing by the size of the second gives 2.
        speed += std::to_string((slot.size() - sizeof(SpeedDialInfo)) / sizeof(AddrData)) + ",";
    }
    return "addresses " + std::to_string(s.addresses.size()) + ", groups " +
           std::to_string(s.groups.size()) + ", select-dial " +
           std::to_string(s.selectDial.size()) + ", members " + std::to_string(s.members.size()) +
           ", filter " + std::to_string(s.sendFilter) + ", speed-dial members " + speed +
           " list bytes " + std::to_string(s.checkLists[0].size()) + "/" +
           std::to_string(s.checkLists[1].size()) + "/" + std::to_string(s.checkLists[2].size()) +
           "/" + std::to_string(s.checkLists[3].size());
}

// Works out the member list a second time, straight from the select-dial entries, as the yardstick
// for the list that the library builds. Without addresses or entries the result is empty.
std::vector<uint32_t> ExpectedMembers(const AddrBook* book) {
    std::vector<uint32_t> out;
    if (book->AddrCount == 0 || book->SelectDialCount == 0) return out;
    std::vector<bool> marked(book->AddrCount, false);
    // Takes an address into the list at most once, at the place where it is first met. An index
    // out of range or an address that the filter rejects is passed over without being marked.
    auto expandAddress = [&](uint32_t a) {
        if (a >= book->AddrCount || marked[a]) return;
        if (!IsAcceptable(book->Addresses[a], book->SendFilter)) return;
        marked[a] = true;
        out.push_back(a);
    };
    // The entries are expanded in their own order. Group {0, 1, 2}, then address 3, then group {5,
    // 3} give 0, 1, 2, 3, 5 if the filter accepts them all, because the second 3 is already
    // marked.
    for (uint32_t i = 0; i < book->SelectDialCount; ++i) {
        const SelectDialData& e = book->SelectDial[i];
        if (e.Kind == RUXEL_KIND_ADDRESS) {
            expandAddress(e.Index);
        } else if (e.Kind == RUXEL_KIND_GROUP) {
            const uint32_t g = e.Index & ~kGroupIndexFlag;
            if (g >= book->GroupCount) continue;
            const GroupData& group = book->Groups[g];
            // The stored count is limited to the size of the array, so a damaged group cannot make
            // the loop read past Members.
            const uint32_t slots = std::min<uint32_t>(group.MemberCount, RUXEL_MAX_GROUP_MEMBERS);
            for (uint32_t s = 0; s < slots; ++s) expandAddress(group.Members[s]);
        }
    }
    return out;
}

// Checks the rules that tie the book's counts to its arrays. They must hold after any call, failed
// or not, so nothing here depends on what the call was meant to do.
void ExpectSound(const AddrBook* book) {
    EXPECT_EQ(book->Addresses.Size(), book->AddrCount);
    EXPECT_EQ(book->Groups.Size(), book->GroupCount);
    EXPECT_EQ(book->SelectDial.Size(), book->SelectDialCount);
    // The address array has a block exactly when there is at least one address, so an emptied book
    // must have given its block back.
    EXPECT_EQ(book->AddrCount == 0, !book->Addresses.HasBlock());
    EXPECT_LE(book->MemberCount, book->AddrCount);
    // The member array may be larger than the list, as a rebuild can get the memory first and set
    // the count later, but never smaller.
    EXPECT_LE(book->MemberCount, book->MemberList.Size());
    std::set<uint32_t> seen;
    // The second condition keeps the loop inside the array when the check above has failed, since
    // EXPECT does not stop the function.
    for (uint32_t i = 0; i < book->MemberCount && i < book->MemberList.Size(); ++i) {
        const uint32_t a = book->MemberList[i];
        EXPECT_LT(a, book->AddrCount) << "member " << i << " names no address";
        // insert reports false for an index that is already in the set, which is how a duplicate
        // is found.
        EXPECT_TRUE(seen.insert(a).second) << "address " << a << " listed twice";
    }
    for (uint32_t slot = 0; slot < RUXEL_SPEED_DIAL_SLOTS; ++slot) {
        EXPECT_LE(book->speedDial.MemberCount(slot), RUXEL_MAX_GROUP_MEMBERS);
        // The pointer is null exactly when the slot is empty, so either of the two may be used to
        // test for members.
        EXPECT_EQ(book->speedDial.MemberCount(slot) == 0, book->speedDial.Members(slot) == nullptr);
    }
}

// Prepares a private directory, points the library's file locations at it and only then creates
// the book, so that a round neither reads nor overwrites the files of the user or of another
// round.
Case::Case() {
#ifdef _WIN32
    if (const char* old = ruxel::test::CurrentWindowsDirectoryOverride()) {
        oldWindir_ = old;
        hadWindir_ = true;
    }
    oldProviderSetting_ = ruxel::platform::ReadProviderLibrarySetting().library;
#endif
    // $TMPDIR when set, else /dev/shm when there is one (the walk syncs
    // many small files; there that costs nothing), else the system's.
#ifndef _WIN32
    std::string base = std::filesystem::temp_directory_path().string();
    const char* tmp = std::getenv("TMPDIR");
    if ((tmp == nullptr || *tmp == '\0') && ::access("/dev/shm", W_OK) == 0) base = "/dev/shm";
    std::string pattern = base + "/ruxelab-oom-XXXXXX";
    // mkdtemp writes the final name into the string's own buffer. If it fails, dir stays empty,
    // the check below reports it and the destructor leaves the file system alone.
    if (::mkdtemp(pattern.data()) != nullptr) dir = pattern;
#else
    dir = ruxel::test::MakeTempDir("ruxelab-oom");
#endif
    EXPECT_FALSE(dir.empty());
    card = Path("card.vcf");
#ifndef _WIN32
    env_.Set("WINDIR", dir);
    env_.Set("RUXELAB_CONFIG_DIR", dir);
#else
    ruxel::test::SetWindowsDirectory(dir.c_str());
#endif
    ruxelSetSettingFile(SettingsFile().c_str());
    EXPECT_EQ(ruxelInitAddrBook(&book), RUXEL_OK);
}

// Closes the session before the book and removes the directory last, when neither can use its
// files any more. Both closing calls are checked, so a failed allocation that leaves the book
// impossible to close is noticed as well.
Case::~Case() {
    if (session != nullptr) {
        EXPECT_EQ(ruxelExitWAB(session), RUXEL_OK);
    }
    if (book != nullptr) {
        EXPECT_EQ(ruxelExitAddrBook(book), RUXEL_OK);
    }
    ruxelSetSettingFile(nullptr);
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
#ifdef _WIN32
    ruxel::test::SetWindowsDirectory(hadWindir_ ? oldWindir_.c_str() : nullptr);
    // An empty old setting means that there was none, so the one made by the test is removed
    // instead of being overwritten with an empty value.
    if (oldProviderSetting_.empty()) {
        ruxel::test::RemoveProviderSetting(dir);
    } else {
        ruxel::test::WriteProviderSetting(dir, oldProviderSetting_);
    }
#endif
}

// Keeps what a call handed back so that Take can compare it. Anything beyond the size of the
// buffer is cut off and takes no part in the comparison.
void Case::SetOutput(const void* bytes, std::size_t size) {
    outputSize_ = std::min(size, sizeof output_);
    std::memcpy(output_, bytes, outputSize_);
}

// The files are stored in the order of c.watched, which is why an index means the same file in
// every snapshot of one operation.
Snapshot Take(const Case& c) {
    Snapshot s;
    s.book = Capture(c.book);
    s.output = c.Output();
    for (const std::string& path : c.watched) s.files.push_back(ReadFileBytes(path));
    return s;
}

// Makes the call with the n-th allocation set to fail. The last error is read beforehand so that
// the call does not start with an unread one.
int32_t CallFailingAt(uint64_t n, const std::function<int32_t()>& call, bool& reached) {
    (void)ruxelGetLastError();
    platform::FailNthAllocation(n);
    const int32_t status = call();
    // The hook sets failAllocAt back to 0 when it refuses, so a value that is still there means
    // the call made fewer than n allocations: with three allocations and n = 4, it stays 4 and
    // reached is false. This has to be read before the next line, which clears it in either case.
    reached = platform::TestHooks().failAllocAt == 0;
    // Disarms the hook, as otherwise a refusal that was not used up would hit the snapshots and
    // checks that follow.
    platform::FailNthAllocation(0);
    return status;
}

// A book with every kind of content: addresses with and without usable
// destinations, two groups, a select-dial list with its member list, two
// speed-dial slots saved to their file, the lists of a check, a vCard file;
// then one more address that the member list has not seen yet, so that the
// next rebuild has to grow its arrays.
void FillScene(Case& c) {
    AddrBook* b = c.book;
    const AddrData addresses[] = {
        test::MakeAddress("Ana Ruiz", "0044 20 7946 0018", "ana@example.co.uk", RUXEL_SEND_FAX),
        test::MakeAddress("Tom Okafor", "+49 30 5550 1234", "", RUXEL_SEND_FAX),
        test::MakeAddress("Mia Chen", "", "mia.chen@example.org", RUXEL_SEND_EMAIL),
        test::MakeAddress("Bad Number", "03/1234 5678", "", RUXEL_SEND_FAX),
        test::MakeAddress("Front Desk", "", "", RUXEL_SEND_DEVICE, "gw@example.org(FAX#0301234)"),
        test::MakeAddress("Lea Brandt", "(089) 123-456", "lea@example.de", RUXEL_SEND_EMAIL,
                          "dev@example.de"),
    };
    // The order of the array decides the indexes 0 to 5 that the groups, the select-dial entries
    // and the speed dial refer to below, so a new address belongs at the end.
    for (const AddrData& a : addresses) ASSERT_EQ(ruxelAddAddrData(b, &a), RUXEL_OK);
    const GroupData g0 = test::MakeGroup("Sales", {0, 1, 2});
    const GroupData g1 = test::MakeGroup("Support [night]", {5, 3});
    ASSERT_EQ(ruxelAddGroupData(b, &g0), RUXEL_OK);
    ASSERT_EQ(ruxelAddGroupData(b, &g1), RUXEL_OK);
    // Address 3 is selected by itself and once more through the second group, so the member list
    // has a duplicate to drop.
    for (const SelectDialData e :
         {SelectDialData{0, RUXEL_KIND_GROUP}, SelectDialData{3, RUXEL_KIND_ADDRESS},
          SelectDialData{1, RUXEL_KIND_GROUP}}) {
        ASSERT_EQ(ruxelAddSelectDialData(b, &e), RUXEL_OK);
    }
    const SelectDialData address0{0, RUXEL_KIND_ADDRESS};
    const SelectDialData group0{0, RUXEL_KIND_GROUP};
    ASSERT_EQ(ruxelSetSpeedDialFromIndexData(b, 0, &address0), RUXEL_OK);
    ASSERT_EQ(ruxelSetSpeedDialFromIndexData(b, 1, &group0), RUXEL_OK);
    // Saving here gives the walk an older speed-dial file to start from. A failed save can then be
    // checked for leaving that file as it was.
    ASSERT_EQ(ruxelSaveSpeedDial(b), RUXEL_OK);
    const CheckOptions options{16, 1, 0, 50};
    const SelectDialData group1{1, RUXEL_KIND_GROUP};
    CheckSummary summary{};
    ASSERT_EQ(ruxelCheckSelectDialData(b, &group1, &options, &summary), RUXEL_OK);
    ASSERT_EQ(ruxelSaveVCard(c.card.c_str(), &addresses[5]), RUXEL_OK);
    const AddrData late = test::MakeAddress("Late Entry", "0301 999", "late@example.org");
    // This address gets index 6 and is in no group and no select-dial entry, so it lengthens the
    // address array without changing which members are expected.
    ASSERT_EQ(ruxelAddAddrData(b, &late), RUXEL_OK);
    // In failure messages, watched file 0 is the speed-dial file and file 1 the vCard.
    c.watched = {c.SpeedDialFile(), c.card};
}

// Puts the book through reading, changing, saving and loading to show that a refused allocation
// did no lasting harm. It alters the book and writes files, so it has to come after every
// comparison of the round.
void ExpectUsable(Case& c) {
    AddrBook* b = c.book;
    int32_t addresses = -1, groups = -1, entries = -1, members = -1;
    ASSERT_EQ(ruxelGetAddrDataNum(b, &addresses), RUXEL_OK);
    ASSERT_EQ(ruxelGetGroupDataNum(b, &groups), RUXEL_OK);
    ASSERT_EQ(ruxelGetSelectDialDataNum(b, &entries), RUXEL_OK);
    // This count is asked for before the loops, so the member indexes used below belong to a list
    // that the library has just vouched for.
    ASSERT_EQ(ruxelGetSelectMemberDataNum(b, &members), RUXEL_OK);
    for (int32_t i = 0; i < addresses; ++i) {
        AddrData a;
        EXPECT_EQ(ruxelGetAddrData(b, static_cast<uint32_t>(i), &a), RUXEL_OK);
    }
    for (int32_t i = 0; i < groups; ++i) {
        GroupData g;
        EXPECT_EQ(ruxelGetGroupData(b, static_cast<uint32_t>(i), &g), RUXEL_OK);
    }
    for (int32_t i = 0; i < entries; ++i) {
        SelectDialData e;
        EXPECT_EQ(ruxelGetSelectDialData(b, static_cast<uint32_t>(i), &e), RUXEL_OK);
    }
    for (int32_t i = 0; i < members; ++i) {
        SelectMemberData m;
        EXPECT_EQ(ruxelGetSelectMemberData(b, static_cast<uint32_t>(i), &m), RUXEL_OK);
    }
    if (b->Origin != 0) {
        // The change exports refuse an external book; its select-dial list
        // can still be kept.
        EXPECT_EQ(ruxelSaveWAB(0, b), RUXEL_OK);
        return;
    }

    // Changed: a new address, selected; the rebuilt list is whole again.
    AddrData added = test::MakeAddress("Usable Again", "0301 555", "again@example.org");
    ASSERT_EQ(ruxelAddAddrData(b, &added), RUXEL_OK);
    // The number of addresses before the addition is the index of the new one: with the seven of
    // FillScene, it is 7.
    const SelectDialData entry{static_cast<uint32_t>(addresses), RUXEL_KIND_ADDRESS};
    ASSERT_EQ(ruxelAddSelectDialData(b, &entry), RUXEL_OK);
    EXPECT_EQ(test::Members(b), ExpectedMembers(b));
    const CheckOptions options{16, 0, 0, 50};
    CheckSummary summary{};
    EXPECT_EQ(ruxelCheckSelectDialData(b, &entry, &options, &summary), RUXEL_OK);
    // The new address has a fax number and an e-mail address but no device address, so the empty
    // device is the one flag expected. The comparison is exact, and any further flag fails it.
    EXPECT_EQ(b->Addresses[static_cast<uint32_t>(addresses)].CheckFlags,
              static_cast<uint32_t>(RUXEL_CHECK_DEVICE_EMPTY));

    // Saved and read back: speed dial and a vCard.
    EXPECT_EQ(ruxelSetSpeedDialFromIndexData(b, 9, &entry), RUXEL_OK);
    EXPECT_EQ(ruxelSaveSpeedDial(b), RUXEL_OK);
    // Loading right after saving replaces the slots in memory with those in the file, so the name
    // read from slot 9 shows that the file is complete.
    EXPECT_EQ(ruxelLoadSpeedDial(b), RUXEL_OK);
    SpeedDialData slot{};
    EXPECT_EQ(ruxelGetSpeedDialData(b, 9, 0, &slot), RUXEL_OK);
    EXPECT_STREQ(slot.Name, "Usable Again");
    const std::string card = c.Path("usable.vcf");
    EXPECT_EQ(ruxelSaveVCard(card.c_str(), &added), RUXEL_OK);
    AddrData back{};
    EXPECT_EQ(ruxelLoadVCard(card.c_str(), &back), RUXEL_OK);
    EXPECT_STREQ(back.Name, "Usable Again");

    // Deleting the first address moves all later ones down by one. The groups, the select-dial
    // list and the member list must follow, which the comparison after it tests.
    EXPECT_EQ(ruxelDeleteAddrData(b, 0), RUXEL_OK);
    EXPECT_EQ(test::Members(b), ExpectedMembers(b));
    ExpectSound(b);

    // Saved with every flag, and loaded into a book of its own.
    const std::string saved = c.Path("usable-book.txt");
    EXPECT_EQ(ruxelSaveAddrBookEx(b, saved.c_str(), 7), RUXEL_OK);
    // A separate book makes sure that the counts come from the file and not from what was in
    // memory already.
    AddrBook* again = nullptr;
    ASSERT_EQ(ruxelInitAddrBook(&again), RUXEL_OK);
    EXPECT_EQ(ruxelLoadAddrBookEx(again, saved.c_str(), 0), RUXEL_OK);
    EXPECT_EQ(again->AddrCount, b->AddrCount);
    EXPECT_EQ(again->GroupCount, b->GroupCount);
    EXPECT_EQ(again->SelectDialCount, b->SelectDialCount);
    EXPECT_EQ(ruxelExitAddrBook(again), RUXEL_OK);
}

namespace {

// Which parts of two snapshots differ, for failure messages.
std::string WhatDiffers(const Snapshot& a, const Snapshot& b) {
    std::string out;
    if (!(a.book == b.book)) out += "book (" + Describe(a.book) + ") ";
    if (a.output != b.output) out += "output ";
    for (std::size_t i = 0; i < a.files.size() && i < b.files.size(); ++i) {
        if (a.files[i] != b.files[i]) {
            out += "file " + std::to_string(i) + " (" + std::to_string(a.files[i].size()) +
                   " bytes instead of " + std::to_string(b.files[i].size()) + ") ";
            // The full contents can be long, so they are printed only when this variable is set.
            if (std::getenv("RUXELAB_OOM_SHOW_FILES") != nullptr) {
                out += "\n---- got\n" + a.files[i] + "\n---- wanted\n" + b.files[i] + "\n";
            }
        }
    }
    return out;
}

// A part of the complete result: no more addresses and groups, each of them
// one of the complete result's.
void ExpectPartOf(const BookState& part, const BookState& whole) {
    EXPECT_LE(part.addresses.size(), whole.addresses.size());
    EXPECT_LE(part.groups.size(), whole.groups.size());
    for (const std::string& a : part.addresses) {
        // Only the public bytes are compared, so a stored address still counts as a match when its
        // remaining fields differ from those of the complete result.
        const std::string pub = a.substr(0, RUXEL_ADDR_PUBLIC_SIZE);
        bool found = false;
        for (const std::string& w : whole.addresses) {
            found = found || w.compare(0, RUXEL_ADDR_PUBLIC_SIZE, pub) == 0;
        }
        EXPECT_TRUE(found) << "an address that the complete call does not make";
    }
}

// Each watched file is whole: as it was, or as the complete call left it.
void ExpectFilesWhole(const Snapshot& after, const Snapshot& before, const Snapshot& reference) {
    // The loop indexes the snapshots side by side, so a difference in length has to stop the
    // function here.
    ASSERT_EQ(after.files.size(), before.files.size());
    for (std::size_t i = 0; i < after.files.size(); ++i) {
        EXPECT_TRUE(after.files[i] == before.files[i] || after.files[i] == reference.files[i])
            << "watched file " << i << " is neither the old nor the new one";
    }
}

}  // namespace

// Makes two undisturbed runs for comparison and then one run per allocation point. A call with
// three allocations is run with n = 1, 2 and 3 refused and once more with n = 4, which is not
// reached; that last run must equal the reference, and the result is 3 points.
WalkResult Walk(const Operation& op) {
    SCOPED_TRACE(op.name);
    WalkResult result;

    // The complete result, with nothing failing.
    Snapshot reference;
    {
        // The block closes the book and removes its directory before afterScene is called, here
        // and in the rounds below.
        Case c;
        op.setup(c);
        EXPECT_EQ(op.call(c), RUXEL_OK) << "the call fails without any refusal";
        reference = Take(c);
    }
    if (op.afterScene) op.afterScene();
    // The complete call made twice: a call repeated after a failure that
    // had already written some file rewrites it from its new content (a
    // settings rewrite moves the sections it replaces to the end).
    Snapshot twice;
    {
        Case c;
        op.setup(c);
        EXPECT_EQ(op.call(c), RUXEL_OK);
        EXPECT_EQ(op.call(c), RUXEL_OK);
        twice = Take(c);
    }
    if (op.afterScene) op.afterScene();

    for (uint64_t n = 1; n <= kMostPoints; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        bool done = false;
        {
            // Each round starts from a new Case, so whatever one failure leaves behind cannot
            // influence the next point.
            Case c;
            op.setup(c);
            // Taken after the setup and before the hook is armed, so it is the state that a failed
            // call may have to preserve.
            const Snapshot before = Take(c);
            bool reached = false;
            const int32_t status = CallFailingAt(
                n, [&] { return op.call(c); }, reached);
            const Snapshot after = Take(c);
            ExpectSound(c.book);
            if (!reached) {
                EXPECT_EQ(status, RUXEL_OK);
                EXPECT_TRUE(after == reference) << Describe(after.book);
                // Round n was the first that was not reached, so the call makes n - 1 allocations.
                result.points = n - 1;
                done = true;
            } else if (status == RUXEL_OK) {
                // A refusal the call absorbed (a shrink that keeps the bigger
                // block): the result must be complete all the same.
                ++result.absorbed;
                if (op.partialResults) {
                    ExpectPartOf(after.book, reference.book);
                } else {
                    EXPECT_TRUE(after == reference)
                        << "0 with a result that differs: " << Describe(after.book)
                        << " instead of " << Describe(reference.book);
                }
            } else {
                ++result.failures;
                // A failure must be one of the codes that the operation declares. An unexpected
                // code fails the check even if the book is intact.
                EXPECT_NE(std::find(op.failureCodes.begin(), op.failureCodes.end(), status),
                          op.failureCodes.end())
                    << "status " << status;
                // Memory that the book's own arrays could not get: nothing
                // changed. A member list that could not be rebuilt: the old one
                // stands.
                if (op.emptiesOnFailure) {
                    EXPECT_TRUE(after.book.addresses.empty() && after.book.groups.empty() &&
                                after.book.selectDial.empty() && after.book.members.empty())
                        << Describe(after.book);
                } else if (op.partialResults) {
                    // An import or pick that passed entries over reports it;
                    // what it stored is checked below.
                } else if (status == RUXEL_E_ALLOC_ADDRESSES || status == RUXEL_E_ALLOC_GROUPS ||
                           status == RUXEL_E_ALLOC_SELECT_DIAL) {
                    EXPECT_TRUE(after.book == before.book) << Describe(after.book);
                } else if (status == RUXEL_E_ALLOC_MEMBER_MARKS ||
                           status == RUXEL_E_ALLOC_MEMBER_LIST) {
                    EXPECT_EQ(after.book.members, before.book.members);
                }
                // A failed call never leaves a file torn or half replaced.
                ExpectFilesWhole(after, before, reference);
                if (op.partialResults) ExpectPartOf(after.book, reference.book);
                // Runs before the call is repeated, so the operation's own check sees the book as
                // the failure left it.
                if (op.checkFailure) op.checkFailure(c, status, before);
                // A repeated call can only be expected to give the reference result if the failed
                // one changed nothing; otherwise an addition that had partly gone through might be
                // made twice. Operations that can be repeated from any state ask for it with
                // retryAlways.
                if (op.retryAlways || after == before) {
                    SCOPED_TRACE("called again");
                    EXPECT_EQ(op.call(c), RUXEL_OK);
                    const Snapshot again = Take(c);
                    EXPECT_TRUE(again.book == reference.book && again.output == reference.output)
                        << WhatDiffers(again, reference);
                    for (std::size_t i = 0; i < again.files.size(); ++i) {
                        // Files may match the result of one call or of two, because the failed
                        // call may have written a file that the repeated one then rewrites. The
                        // book and the output have no such choice.
                        EXPECT_TRUE(again.files[i] == reference.files[i] ||
                                    again.files[i] == twice.files[i])
                            << WhatDiffers(again, reference);
                    }
                }
            }
            // The last round saw no refusal and has already been compared with the reference in
            // full, so it is left out.
            if (!done) ExpectUsable(c);
        }
        if (op.afterScene) op.afterScene();
        // A failed ASSERT in a helper only returns from that helper, so the loop has to look for
        // it here, or the same failure would be repeated at every further point.
        if (done || ::testing::Test::HasFatalFailure()) break;
    }
    // Zero means either that the call made no allocation at all or that the limit was hit before a
    // round went unreached. In both cases the walk has proved nothing.
    EXPECT_GT(result.points, 0u) << "the call made no allocation to walk";
    RecordWalk(op.name, result);
    return result;
}

// Prints one line for the operation and adds it to the totals, so calling it twice for one walk
// would count its points twice.
void RecordWalk(const std::string& name, const WalkResult& result) {
    std::printf("  %-32s %4llu allocation points, %4llu failures, %3llu absorbed\n", name.c_str(),
                static_cast<unsigned long long>(result.points),
                static_cast<unsigned long long>(result.failures),
                static_cast<unsigned long long>(result.absorbed));
    ++g_totals.operations;
    g_totals.points += result.points;
    g_totals.failures += result.failures;
    g_totals.absorbed += result.absorbed;
}

}  // namespace ruxel::oom
