// ruxelab_crossbench: the load and card timings that run the same on Linux
// and on Windows (built against the DLL and run under Wine), so that
// scripts/bench.sh --win32 can pair the two builds on one machine. No
// Google Benchmark: only the C interface and the standard library.
//
//   ruxelab_crossbench load BOOK SETTINGS REPEAT
//       REPEAT times ruxelInitAddrBook + ruxelLoadAddrBookEx + ruxelExitAddrBook
//       of BOOK (after one untimed load); prints "load SECONDS ADDRESSES",
//       the median seconds of one load.
//   ruxelab_crossbench cards DIR COUNT REPEAT
//       REPEAT times ruxelLoadVCard of DIR/card-0000.vcf ... (COUNT cards;
//       after one untimed pass); prints "cards SECONDS", the median seconds
//       of one card.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ruxelab.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Seconds of one load, negative when it fails; count: the addresses.
double LoadOnce(const char* book, int32_t& count) {
    const Clock::time_point start = Clock::now();
    AddrBook* b = nullptr;
    if (ruxelInitAddrBook(&b) != RUXEL_OK) return -1;
    const int32_t status = ruxelLoadAddrBookEx(b, book, 0);
    ruxelGetAddrDataNum(b, &count);
    ruxelExitAddrBook(b);
    const double s = Since(start);
    return status == RUXEL_OK ? s : -1;
}

int Load(const char* book, const char* settings, int repeat) {
    ruxelSetSettingFile(settings);
    int32_t count = 0;
    if (LoadOnce(book, count) < 0) {
        std::fprintf(stderr, "ruxelab_crossbench: cannot load %s\n", book);
        return 1;
    }
    std::vector<double> times;
    for (int i = 0; i < repeat; ++i) {
        const double s = LoadOnce(book, count);
        if (s < 0) return 1;
        times.push_back(s);
    }
    std::printf("load %.9f %d\n", Median(times), count);
    return 0;
}

int Cards(const std::string& dir, int count, int repeat) {
    // The directory's own separator ("\\" in a Windows path).
    const char separator = dir.find('\\') != std::string::npos ? '\\' : '/';
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%ccard-%04d.vcf", separator, i);
        paths.push_back(dir + name);
    }
    AddrData out;
    std::vector<double> times;
    for (int round = 0; round <= repeat; ++round) {
        const Clock::time_point start = Clock::now();
        for (const std::string& path : paths) {
            if (ruxelLoadVCard(path.c_str(), &out) != RUXEL_OK) {
                std::fprintf(stderr, "ruxelab_crossbench: cannot import %s\n", path.c_str());
                return 1;
            }
        }
        // The first pass is untimed.
        if (round > 0) times.push_back(Since(start) / count);
    }
    std::printf("cards %.9f\n", Median(times));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "load") == 0) {
        return Load(argv[2], argv[3], std::max(1, std::atoi(argv[4])));
    }
    if (argc == 5 && std::strcmp(argv[1], "cards") == 0) {
        return Cards(argv[2], std::max(1, std::atoi(argv[3])), std::max(1, std::atoi(argv[4])));
    }
    std::fprintf(stderr,
                 "usage: ruxelab_crossbench load BOOK SETTINGS REPEAT | cards DIR COUNT REPEAT\n");
    return 2;
}
