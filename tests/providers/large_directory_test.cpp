// A directory of 100,000 cards, one per file as vdirsyncer keeps them: the
// import takes them all, in time linear in their number (checked against a
// directory of 10,000), and prints the figures.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "book/addr_book.h"
#include "contact_directory.h"
#include "providers/vcard_dir_harness.h"
#include "ruxelab.h"
#include "support/book_fixture.h"

namespace {

using ruxel::test::BookHandle;

void WriteCards(const vcardtest::TempDir& dir, int from, int to) {
    for (int i = from; i < to; ++i) {
        const std::string n = std::to_string(i);
        dir.Write(
            "c" + std::to_string(i % 4) + "/" + n + ".vcf",
            vcardtest::CrLf(
                {"BEGIN:VCARD", "VERSION:3.0", "UID:urn:uuid:card-" + n, "FN:Person " + n,
                 "N:" + n + ";Person;;;", "ORG:Company " + n, "TEL;TYPE=WORK,FAX:+1 555 " + n,
                 "EMAIL;TYPE=INTERNET:p" + n + "@example.com",
                 "ADR;TYPE=WORK:;;" + n + " Main Street;Springfield;;12345;USA", "END:VCARD"}));
    }
}

// Seconds of one full import; the book's address count in *count.
double ImportSeconds(const std::string& root, uint32_t* count) {
    vcardtest::ProviderSetup setup({root});
    BookHandle book;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ruxelLoadWAB(nullptr, book), RUXEL_OK);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *count = book.get()->AddrCount;
    return seconds;
}

TEST(LargeDirectory, HundredThousandCardsImportInLinearTime) {
    vcardtest::TempDir dir;
    WriteCards(dir, 0, 10000);
    uint32_t small = 0;
    const double smallSeconds = ImportSeconds(dir.path(), &small);
    EXPECT_EQ(small, 10000u);
    WriteCards(dir, 10000, 100000);
    uint32_t large = 0;
    const double largeSeconds = ImportSeconds(dir.path(), &large);
    EXPECT_EQ(large, 100000u);
    // The provider's own part: reading and mapping the directory.
    const auto start = std::chrono::steady_clock::now();
    const vcarddir::ContactDirectory directory = vcarddir::ContactDirectory::Load({dir.path()});
    const double readSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(directory.entries().size(), 100000u);
    std::printf("the provider alone reads 100,000 cards in %.3f s\n", readSeconds);
    std::printf("10,000 cards: %.3f s (%.0f cards/s); 100,000 cards: %.3f s (%.0f cards/s)\n",
                smallSeconds, 10000 / smallSeconds, largeSeconds, 100000 / largeSeconds);
    // Linear: ten times the cards take at most about ten times as long
    // (half again for a shared, noisy machine).
    EXPECT_LT(largeSeconds, smallSeconds * 15 + 0.5);
}

}  // namespace
