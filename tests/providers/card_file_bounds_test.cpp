// One large file of many small cards: the memory a full load takes stays a
// small multiple of the file, and its time grows no faster than the file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "providers/vcard_dir_harness.h"
#include "ruxelab.h"
#include "support/book_fixture.h"

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator keeps freed memory in quarantine and adds its
// own to each block: resident sizes say nothing of the provider's.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

struct LoadCost {
    double peakMiB = -1;  // the child's peak resident set
    double seconds = -1;
};

// A full load of the directory in a child process: its peak resident set
// and the seconds the load took.
LoadCost MeasureLoad(const std::string& root) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    vcardtest::ProviderSetup setup({root});
    const int exitCode = vcardtest::InChildWithin(120, [&] {
        close(pipeEnds[0]);
        ruxel::test::BookHandle book;
        const auto start = std::chrono::steady_clock::now();
        const int32_t status = ruxelLoadWAB(nullptr, book);
        LoadCost cost;
        cost.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        cost.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
        return write(pipeEnds[1], &cost, sizeof cost) == sizeof cost && status == RUXEL_OK ? 0 : 1;
    });
    close(pipeEnds[1]);
    LoadCost cost;
    const bool got = read(pipeEnds[0], &cost, sizeof cost) == sizeof cost;
    close(pipeEnds[0]);
    EXPECT_EQ(exitCode, 0);
    return got ? cost : LoadCost{};
}

// A file of copies of one card, size bytes at most.
std::string Repeated(const std::string& card, std::size_t size) {
    std::string out;
    out.reserve(size);
    while (out.size() + card.size() <= size) out += card;
    return out;
}

class CardFileBounds : public ::testing::TestWithParam<const char*> {};

TEST_P(CardFileBounds, MemoryAndTimeInProportionToTheFile) {
    const std::string card = GetParam();
    vcardtest::TempDir one, small, large;
    one.Write("c/one.vcf", card);
    small.Write("c/many.vcf", Repeated(card, 256 * 1024));
    large.Write("c/many.vcf", Repeated(card, 16 * kMiB - 1));
    const LoadCost base = MeasureLoad(one.path());
    // Paired rounds, the median of three for the time ratio.
    double ratios[3];
    double largePeak = 0;
    for (double& ratio : ratios) {
        const LoadCost s = MeasureLoad(small.path());
        const LoadCost l = MeasureLoad(large.path());
        ratio = l.seconds / std::max(s.seconds, 1e-3);
        largePeak = std::max(largePeak, l.peakMiB);
    }
    std::sort(std::begin(ratios), std::end(ratios));
    std::printf("16 MiB of cards: %.0f MiB above one card; time 16 MiB / 256 KiB: %.1f\n",
                largePeak - base.peakMiB, ratios[1]);
    if (!kSanitized) {
        EXPECT_LE(largePeak - base.peakMiB, 8.0 * 16);
    }
    // Time linear in the size gives 64 at most; allow the noise of a loaded
    // machine.
    EXPECT_LE(ratios[1], 64.0 * 2);
}

INSTANTIATE_TEST_SUITE_P(Cards, CardFileBounds,
                         ::testing::Values("BEGIN:VCARD\r\nFN:x\r\nEND:VCARD\r\n",
                                           "BEGIN:VCARD\r\n"));

}  // namespace
