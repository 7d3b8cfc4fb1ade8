// Reading and saving a settings file of many megabytes: the memory taken
// stays within a constant factor of the file (reading one value holds no
// more than the longest line; a save holds at most twice the file plus the
// new content, three times for a file that is one long line, which the file
// layer assembles in a buffer that doubles as it grows), and the time grows
// linearly with the file. Memory is
// measured by counting every allocation of this test program; time as the
// ratio of an 8 MB file to a 1 MB one, so that a slow machine does not
// matter.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "settings/settings_env.h"
#include "settings/settings_file.h"

namespace {

// Live bytes of operator new and the highest count since the last reset.
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* Allocate(std::size_t n) {
    void* block = std::malloc(n + kHeader);
    if (block == nullptr) return nullptr;
    *static_cast<std::size_t*>(block) = n;
    const std::size_t live = g_live.fetch_add(n) + n;
    std::size_t peak = g_peak.load();
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
    return static_cast<char*>(block) + kHeader;
}

void Release(void* p) {
    if (p == nullptr) return;
    char* block = static_cast<char*>(p) - kHeader;
    g_live.fetch_sub(*reinterpret_cast<std::size_t*>(block));
    std::free(block);
}

}  // namespace

void* operator new(std::size_t n) {
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace ruxel {
namespace {

using test::ReadBytes;
using test::TempWindir;
using test::WriteBytes;

constexpr std::size_t kMiB = 1024 * 1024;
// Buffers and bookkeeping that do not grow with the file: the file layer's
// read and write buffers, the patch's work, the test's own strings.
constexpr std::size_t kFixed = kMiB;

// The peak of live allocations above what was live at the start.
class PeakScope {
 public:
    PeakScope() : base_(g_live.load()) { g_peak.store(base_); }
    std::size_t Extra() const { return g_peak.load() - base_; }

 private:
    std::size_t base_;
};

struct Shape {
    const char* name;
    std::string (*make)(std::size_t bytes);
    // Whether the file is one long line, which the reader holds whole.
    bool oneLine;
};

std::string Repeat(std::string_view piece, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes) out += piece;
    return out;
}

// Each file holds the list at its very end, so that the whole file is read.
const Shape kShapes[] = {
    {"empty CR LF lines",
     [](std::size_t n) { return "[DIALLIST]\r\n" + Repeat("\r\n", n) + "LIST=3;4\r\n"; }, false},
    {"empty LF lines",
     [](std::size_t n) { return "[DIALLIST]\n" + Repeat("\n", n) + "LIST=3;4\n"; }, false},
    {"key lines of another section",
     [](std::size_t n) {
         return "[other]\r\n" + Repeat("k=v\r\n", n) + "[DIALLIST]\r\nLIST=3;4\r\n";
     },
     false},
    {"key lines in the list's own section",
     [](std::size_t n) { return "[DIALLIST]\r\n" + Repeat("k=v\r\n", n) + "LIST=3;4\r\n"; }, false},
    {"sections of the list's name",
     [](std::size_t n) {
         return "[DIALLIST]\r\nLIST=3;4\r\n" + Repeat("[DIALLIST]\r\nLIST=5\r\n", n);
     },
     false},
    {"sections of other names",
     [](std::size_t n) { return Repeat("[x]\r\n", n) + "[DIALLIST]\r\nLIST=3;4\r\n"; }, false},
    {"one long line",
     [](std::size_t n) { return "[DIALLIST]\r\nNum=" + std::string(n, '7') + "\r\nLIST=3;4"; },
     true},
};

TEST(SettingsSizeBounds, ReadingTheListHoldsAtMostTheLongestLine) {
    TempWindir windir;
    const std::size_t size = 8 * kMiB;
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        WriteBytes(windir.SettingsPath(), shape.make(size));
        std::string list;
        std::size_t extra = 0;
        {
            const PeakScope peak;
            list = SettingsFile().ReadListValue();
            extra = peak.Extra();
        }
        EXPECT_EQ(list, "3;4");
        std::printf("read, %s: peak %zu bytes for a file of %zu\n", shape.name, extra, size);
        // A line is assembled in a buffer that doubles as it grows.
        const std::size_t bound = shape.oneLine ? 3 * size + kFixed : kFixed;
        EXPECT_LE(extra, bound) << "peak " << extra << " bytes for " << size;
    }
}

// The writes of a save with flags 7: the list, two destinations, the count.
std::size_t RecordSave(SettingsFile& settings) {
    const SelectDialData entries[] = {{1, RUXEL_KIND_ADDRESS}, {2, RUXEL_KIND_GROUP}};
    settings.WriteDialList(entries, 2);
    AddrData a{};
    std::strcpy(a.Name, "Someone");
    std::strcpy(a.FaxNumber, "0301 555");
    settings.WriteMember(0, a);
    settings.WriteMember(1, a);
    settings.WriteMemberCount(2);
    return 200;  // more than the bytes of those lines
}

TEST(SettingsSizeBounds, ASaveHoldsAtMostTwiceTheFile) {
    TempWindir windir;
    const std::size_t size = 8 * kMiB;
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        const std::string before = shape.make(size);
        WriteBytes(windir.SettingsPath(), before);
        std::size_t extra = 0;
        {
            SettingsFile settings;
            const std::size_t added = RecordSave(settings);
            const PeakScope peak;
            ASSERT_EQ(settings.Save(), RUXEL_OK);
            extra = peak.Extra();
            // The file's size is bounded by a pass over its lines first, and
            // that pass assembles a long line in a buffer that doubles.
            // Besides, the replacement goes out through the file layer's write
            // buffer of about 1 MiB, a constant.
            const std::size_t bound =
                (shape.oneLine ? 3 : 2) * before.size() + added + kFixed + kMiB;
            EXPECT_LE(extra, bound) << "peak " << extra << " bytes for " << before.size();
            std::printf("save, %s: peak %zu bytes for a file of %zu\n", shape.name, extra,
                        before.size());
        }
        // The list and the destinations are written; the lines of other
        // sections stay (the list's own section is rewritten whole).
        const std::string after = ReadBytes(windir.SettingsPath());
        EXPECT_NE(after.find("[DIALLIST]\r\nLIST=1;268435458\r\nNum=2\r\n"), std::string::npos);
        EXPECT_NE(after.find("[2]\r\nNAME=Someone\r\nFAX=0301 555\r\nSEND=FAX\r\n"),
                  std::string::npos);
        if (shape.make == kShapes[2].make) {
            EXPECT_GT(after.size(), before.size());
        }
    }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The best of a few runs, in seconds.
template <typename Run>
double BestOf(int runs, Run run) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

TEST(SettingsSizeBounds, TimeGrowsLinearlyWithTheFile) {
    // Under the sanitizers every allocation and copy is instrumented, and the
    // ratios of two sizes scatter too widely on a busy machine to bound.
    if (kSanitized) GTEST_SKIP() << "timing ratios are not measured under AddressSanitizer";
    TempWindir windir;
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        double seconds[2][2] = {};  // [small, large][read, save]
        const std::size_t sizes[2] = {kMiB, 8 * kMiB};
        for (int s = 0; s < 2; ++s) {
            const std::string bytes = shape.make(sizes[s]);
            seconds[s][0] = BestOf(5, [&] {
                WriteBytes(windir.SettingsPath(), bytes);
                EXPECT_EQ(SettingsFile().ReadListValue(), "3;4");
            });
            seconds[s][1] = BestOf(5, [&] {
                WriteBytes(windir.SettingsPath(), bytes);
                SettingsFile settings;
                RecordSave(settings);
                EXPECT_EQ(settings.Save(), RUXEL_OK);
            });
        }
        std::printf("%s: read %.4f s / %.4f s, save %.4f s / %.4f s (1 MB / 8 MB)\n", shape.name,
                    seconds[0][0], seconds[1][0], seconds[0][1], seconds[1][1]);
        // Linear gives 8 (somewhat more once the file no longer fits in the
        // caches); a quadratic step gives 64.
        for (int op = 0; op < 2; ++op) {
            EXPECT_LE(seconds[1][op], 16 * seconds[0][op] + 0.005)
                << (op == 0 ? "read " : "save ") << seconds[0][op] << " s for 1 MB, "
                << seconds[1][op] << " s for 8 MB";
        }
    }
}

}  // namespace
}  // namespace ruxel
