// Failing file operations: every kind the file layer has (open, read, write,
// flush, sync, rename, close) is made to fail at its first, second, ...
// occurrence in turn, through loading and saving a book (with the settings
// file), the vCard import and export and the speed-dial file. A call whose
// operation failed reports a failure status (never 0, unless the failure
// could not matter and the result is complete), sets the last-error value,
// leaves every file whole (the old or the new version, no replacement files
// left behind) and the book usable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "book/reliability_scene.h"
#include "platform/platform.h"
#include "settings/settings_env.h"
#include "support/book_fixture.h"

namespace ruxel::test {
namespace {

using platform::FileOp;

constexpr FileOp kKinds[] = {FileOp::Open, FileOp::Read,   FileOp::Write, FileOp::Flush,
                             FileOp::Sync, FileOp::Rename, FileOp::Close};
constexpr const char* kKindNames[] = {"open", "read", "write", "flush", "sync", "rename", "close"};

// One scene: a book of version A saved to every file, then changed to
// version B, so that every save writes a new version and every load
// visibly replaces the book.
struct Scene : SavedScene {
    Scene() : SavedScene(12, 3, 5) { (void)ruxelGetLastError(); }
};

struct Outcome {
    BookView book;
    std::vector<std::string> files;
    std::string output;
    bool operator==(const Outcome&) const = default;
};

Outcome Take(Scene& s, const std::string& output) { return {View(s.book), s.Files(), output}; }

enum class Leaves { BookUnchanged, BookEmpty, SpeedDialEmpty, NothingToCheck };

struct IoCall {
    const char* name;
    // The call; output receives what it hands back besides the book.
    std::function<int32_t(Scene&, std::string& output)> run;
    std::vector<int32_t> failureCodes;
    Leaves leaves;
};

// The book, the speed-dial table and a vCard can still be saved and read
// back with nothing failing.
void ExpectUsable(Scene& s) {
    const std::string other = s.windir.Path("other.txt");
    EXPECT_EQ(ruxelSaveAddrBookEx(s.book, other.c_str(), 7), RUXEL_OK);
    BookHandle again;
    EXPECT_EQ(ruxelLoadAddrBookEx(again, other.c_str(), 1), RUXEL_OK);
    EXPECT_EQ(AddrCount(again), AddrCount(s.book));
    EXPECT_EQ(ruxelSaveSpeedDial(s.book), RUXEL_OK);
    EXPECT_EQ(ruxelLoadSpeedDial(again), RUXEL_OK);
    EXPECT_EQ(ruxelSaveVCard(s.cardFile.c_str(), &s.card), RUXEL_OK);
    AddrData back{};
    EXPECT_EQ(ruxelLoadVCard(s.cardFile.c_str(), &back), RUXEL_OK);
}

struct Totals {
    uint64_t points = 0, failures = 0, absorbed = 0;
    ~Totals() {
        if (points == 0) return;
        std::printf("failing file operations: %llu walked, %llu failures reported, %llu absorbed\n",
                    static_cast<unsigned long long>(points),
                    static_cast<unsigned long long>(failures),
                    static_cast<unsigned long long>(absorbed));
    }
};
Totals g_totals;

void WalkEveryFileOperation(const IoCall& call) {
    SCOPED_TRACE(call.name);
    Outcome reference;
    {
        Scene s;
        std::string output;
        ASSERT_EQ(call.run(s, output), RUXEL_OK);
        reference = Take(s, output);
    }
    for (std::size_t k = 0; k < std::size(kKinds); ++k) {
        SCOPED_TRACE(kKindNames[k]);
        const int32_t error = kKinds[k] == FileOp::Write ? ENOSPC : EIO;
        uint64_t points = 0;
        for (uint64_t n = 1; n < 1000; ++n) {
            SCOPED_TRACE("operation " + std::to_string(n));
            Scene s;
            const Outcome before = Take(s, "");
            std::string output;
            platform::FailNthFileOp(kKinds[k], n, error);
            const int32_t status = call.run(s, output);
            const bool failed = platform::TestHooks().failFileOpAt[k] == 0;
            platform::ClearFileOpFailures();
            const int32_t lastError = ruxelGetLastError();
            const Outcome after = Take(s, output);
            EXPECT_TRUE(LeftoverTemporaries(s.windir.Dir()).empty());
            if (!failed) {
                EXPECT_EQ(status, RUXEL_OK);
                EXPECT_TRUE(after == reference);
                break;
            }
            ++points;
            if (status == RUXEL_OK) {
                // Only a failure that cannot matter (the sync of a directory
                // after a rename, the close of a file that was only read)
                // may pass, and then the result is complete.
                ++g_totals.absorbed;
                EXPECT_TRUE(after == reference) << "0 with an incomplete result";
            } else {
                ++g_totals.failures;
                EXPECT_NE(std::find(call.failureCodes.begin(), call.failureCodes.end(), status),
                          call.failureCodes.end())
                    << "status " << status;
                if (status == RUXEL_E_FILE_OPEN || status == RUXEL_E_FILE_WRITE) {
                    EXPECT_EQ(lastError, error) << "the last error tells the failed operation's";
                }
                for (std::size_t f = 0; f < after.files.size(); ++f) {
                    EXPECT_TRUE(after.files[f] == before.files[f] ||
                                after.files[f] == reference.files[f])
                        << "file " << f << " is neither the old nor the new version";
                }
                switch (call.leaves) {
                    case Leaves::BookUnchanged:
                        EXPECT_TRUE(after.book == before.book);
                        break;
                    case Leaves::BookEmpty:
                        EXPECT_TRUE(after.book.addresses.empty() && after.book.groups.empty() &&
                                    after.book.selectDial.empty() && after.book.members.empty());
                        break;
                    case Leaves::SpeedDialEmpty:
                        EXPECT_TRUE(WithoutSpeedDial(after.book) == WithoutSpeedDial(before.book));
                        for (const std::string& slot : after.book.speedDial) {
                            EXPECT_EQ(slot, std::string(sizeof(SpeedDialInfo), '\0'));
                        }
                        break;
                    case Leaves::NothingToCheck:
                        break;
                }
            }
            ExpectUsable(s);
            if (::testing::Test::HasFatalFailure()) return;
        }
        g_totals.points += points;
    }
}

const std::vector<int32_t> kFileFailures = {RUXEL_E_FILE_OPEN, RUXEL_E_FILE_WRITE};

TEST(FailingFileOperations, LoadingABook) {
    for (uint32_t flags : {0u, 1u, 3u}) {
        SCOPED_TRACE("flags " + std::to_string(flags));
        WalkEveryFileOperation({"load",
                                [flags](Scene& s, std::string&) {
                                    return ruxelLoadAddrBookEx(s.book, s.bookFile.c_str(), flags);
                                },
                                {RUXEL_E_FILE_OPEN},
                                Leaves::BookEmpty});
    }
}

TEST(FailingFileOperations, SavingABook) {
    for (uint32_t flags : {7u, 1u, 6u}) {
        SCOPED_TRACE("flags " + std::to_string(flags));
        WalkEveryFileOperation({"save",
                                [flags](Scene& s, std::string&) {
                                    return ruxelSaveAddrBookEx(s.book, s.bookFile.c_str(), flags);
                                },
                                kFileFailures, Leaves::BookUnchanged});
    }
}

TEST(FailingFileOperations, VCardImportAndExport) {
    WalkEveryFileOperation(
        {"vCard export",
         [](Scene& s, std::string&) { return ruxelSaveVCard(s.cardFile.c_str(), &s.card); },
         kFileFailures, Leaves::BookUnchanged});
    WalkEveryFileOperation({"vCard import",
                            [](Scene& s, std::string& output) {
                                AddrData a;
                                std::memset(&a, 0x5A, sizeof a);
                                const int32_t status = ruxelLoadVCard(s.cardFile.c_str(), &a);
                                output.assign(reinterpret_cast<const char*>(&a),
                                              RUXEL_ADDR_PUBLIC_SIZE);
                                return status;
                            },
                            {RUXEL_E_FILE_OPEN},
                            Leaves::BookUnchanged});
}

TEST(FailingFileOperations, TheSpeedDialFile) {
    WalkEveryFileOperation({"speed-dial save",
                            [](Scene& s, std::string&) { return ruxelSaveSpeedDial(s.book); },
                            {RUXEL_E_SPEED_DIAL_OPEN, RUXEL_E_FILE_WRITE},
                            Leaves::BookUnchanged});
    WalkEveryFileOperation({"speed-dial load",
                            [](Scene& s, std::string&) { return ruxelLoadSpeedDial(s.book); },
                            {RUXEL_E_SPEED_DIAL_OPEN},
                            Leaves::SpeedDialEmpty});
}

}  // namespace
}  // namespace ruxel::test
