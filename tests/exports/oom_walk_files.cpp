// Every allocation of loading and saving a book (with the settings file),
// failed one at a time.
#include <gtest/gtest.h>

#include <string>

#include "book/addr_book.h"
#include "exports/oom_walk.h"
#include "support/book_fixture.h"

namespace {

using ruxel::oom::Case;
using ruxel::oom::FillScene;
using ruxel::oom::Operation;
using ruxel::oom::Snapshot;

// The scene with its book saved (every flag) to book.txt, then changed, so
// that a load visibly replaces it and a save visibly rewrites both files.
void SavedScene(Case& c) {
    FillScene(c);
    const std::string book = c.Path("book.txt");
    ASSERT_EQ(ruxelSaveAddrBookEx(c.book, book.c_str(), 7), RUXEL_OK);
    const AddrData extra = ruxel::test::MakeAddress("After The Save", "0301 42");
    ASSERT_EQ(ruxelAddAddrData(c.book, &extra), RUXEL_OK);
    const SelectDialData entry{c.book->AddrCount - 1, RUXEL_KIND_ADDRESS};
    ASSERT_EQ(ruxelAddSelectDialData(c.book, &entry), RUXEL_OK);
    c.card = book;  // the path the calls use, made before any of them
    c.watched = {book, c.SettingsFile()};
}

const std::vector<int32_t> kLoadFailures = {RUXEL_E_ALLOC_ADDRESSES,   RUXEL_E_ALLOC_GROUPS,
                                            RUXEL_E_ALLOC_SELECT_DIAL, RUXEL_E_ALLOC_MEMBER_MARKS,
                                            RUXEL_E_ALLOC_MEMBER_LIST, RUXEL_E_FILE_OPEN};
const std::vector<int32_t> kSaveFailures = {RUXEL_E_FILE_OPEN, RUXEL_E_FILE_WRITE,
                                            RUXEL_E_ALLOC_MEMBER_MARKS, RUXEL_E_ALLOC_MEMBER_LIST};

Operation Load(const char* name, uint32_t flags) {
    return Operation(
               name, SavedScene,
               [flags](Case& c) { return ruxelLoadAddrBookEx(c.book, c.card.c_str(), flags); },
               kLoadFailures)
        .EmptiesOnFailure()
        .RetryAlways();
}

Operation Save(const char* name, uint32_t flags) {
    return Operation(
               name, SavedScene,
               [flags](Case& c) { return ruxelSaveAddrBookEx(c.book, c.card.c_str(), flags); },
               kSaveFailures)
        .RetryAlways();
}

// One test per call, so that they can run side by side.
TEST(OutOfMemoryWalk, LoadABook) { ruxel::oom::Walk(Load("load a book", 0)); }
TEST(OutOfMemoryWalk, LoadAndHoldABook) { ruxel::oom::Walk(Load("load a book and hold it", 3)); }
TEST(OutOfMemoryWalk, SaveWithEveryFlag) {
    ruxel::oom::Walk(Save("save a book with every flag", 7));
}
TEST(OutOfMemoryWalk, SaveTheBookFileOnly) { ruxel::oom::Walk(Save("save the book file only", 1)); }
TEST(OutOfMemoryWalk, SaveTheSettingsOnly) { ruxel::oom::Walk(Save("save the settings only", 6)); }

}  // namespace
