// ruxelab_bench: every benchmark of the library in one program: the paired
// figures (the library and its limit alternating in this process, see
// paired.h), the peak memory of each load, the comparison with
// python3-vobject (paired too), the other operations through Google
// Benchmark, and a table of the figures with the goals checked against them.
//
//   ruxelab_bench [--sizes=1000,10000,100000] [--ops-sizes=...] [--no-peer]
//                 [--rounds=9] [--paired-only] [--provider-sizes=10000,100000]
//                 [--no-provider]
//                 [Google Benchmark options, e.g. --benchmark_filter=delete]
//
// --sizes: the book sizes of the file benchmarks and the memory probes
// (default 1000,10000,100000,1000000); --ops-sizes: the sizes of the book
// operations (default: the same); --rounds: rounds of every pair (at least
// 7); --paired-only: the paired figures and the memory probes alone;
// --provider-sizes: the directory sizes of the vCard directory provider's
// import (default 10000,100000), --no-provider: without it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_context.h"
#include "benchmarks.h"
#include "peak_memory.h"
#include "results.h"

namespace {

using namespace ruxel::bench;

std::vector<uint32_t> ParseSizes(const char* text) {
    std::vector<uint32_t> sizes;
    for (const char* p = text; *p != '\0';) {
        char* end = nullptr;
        const unsigned long v = std::strtoul(p, &end, 10);
        if (end == p || v < 2 || v > 4000000) Fatal(std::string("bad size list: ") + text);
        sizes.push_back(static_cast<uint32_t>(v));
        p = *end == ',' ? end + 1 : end;
        if (*end != ',' && *end != '\0') Fatal(std::string("bad size list: ") + text);
    }
    return sizes;
}

bool TakeOption(const char* arg, const char* name, const char** value) {
    const std::size_t len = std::strlen(name);
    if (std::strncmp(arg, name, len) != 0) return false;
    if (arg[len] == '=') {
        *value = arg + len + 1;
        return true;
    }
    return arg[len] == '\0' && value == nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int rc = RunPeakChildIfAsked(argc, argv); rc >= 0) return rc;

    std::vector<uint32_t> sizes = {1000, 10000, 100000, 1000000};
    std::vector<uint32_t> opsSizes;
    std::vector<uint32_t> providerSizes = {10000, 100000};
    bool peer = true;
    bool pairedOnly = false;
    int rounds = 9;
    std::vector<char*> rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        const char* value = nullptr;
        if (TakeOption(argv[i], "--sizes", &value)) {
            sizes = ParseSizes(value);
        } else if (TakeOption(argv[i], "--ops-sizes", &value)) {
            opsSizes = ParseSizes(value);
        } else if (TakeOption(argv[i], "--rounds", &value)) {
            rounds = std::atoi(value);
            if (rounds < 7) Fatal("--rounds must be at least 7");
        } else if (TakeOption(argv[i], "--provider-sizes", &value)) {
            providerSizes = ParseSizes(value);
        } else if (std::strcmp(argv[i], "--no-provider") == 0) {
            providerSizes.clear();
        } else if (std::strcmp(argv[i], "--no-peer") == 0) {
            peer = false;
        } else if (std::strcmp(argv[i], "--paired-only") == 0) {
            pairedOnly = true;
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (opsSizes.empty()) opsSizes = sizes;

    std::string error;
    BenchContext& context = BenchContext::Get();
    if (!context.Init(error)) Fatal(error);

    if (!pairedOnly) {
        RegisterFileBenchmarks();
        RegisterStoreBenchmarks(opsSizes);
        RegisterCheckBenchmarks();
    }

    int benchArgc = static_cast<int>(rest.size());
    rest.push_back(nullptr);
    benchmark::Initialize(&benchArgc, rest.data());
    if (benchmark::ReportUnrecognizedArguments(benchArgc, rest.data())) return 1;

    Results results;
    CollectingReporter reporter(results);
    if (!pairedOnly) benchmark::RunSpecifiedBenchmarks(&reporter);
    results.paired = RunPairedBenchmarks(sizes, opsSizes, rounds, peer);
    if (!providerSizes.empty()) RunProviderBenchmarks(providerSizes, rounds, results.paired);

    // Memory in fresh child processes, after the timed runs.
    for (const uint32_t n : sizes) {
        if (results.Paired("load/" + std::to_string(n)) == nullptr) continue;
        context.KeepOnly(0);
        const Dataset& data = context.Data(n);
        PeakResult peak = MeasureLoadPeak(data.bookPath, data.settingsPath);
        if (peak.ok && (peak.status != 0 || static_cast<uint32_t>(peak.addresses) != n)) {
            peak.ok = false;
            peak.error = "the load in the child failed";
        }
        if (!peak.ok) std::fprintf(stderr, "peak memory at N=%u: %s\n", n, peak.error.c_str());
        results.peaks[n] = peak;
        results.fileBytes[n] = data.fileBytes;
    }
    if (!results.peaks.empty()) results.baseline = MeasureBaselinePeak();

    PrintReport(results, sizes);
    context.Cleanup();
    return 0;
}
