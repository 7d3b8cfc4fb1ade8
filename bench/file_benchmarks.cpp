// Exporting single vCard files (the book file's load and save and the card
// import are timed paired, in paired_benchmarks.cpp).
#include <benchmark/benchmark.h>

#include <string>

#include "bench_context.h"
#include "benchmarks.h"
#include "ruxelab.h"

namespace ruxel::bench {

namespace {

void SaveVCard(benchmark::State& state) {
    const Dataset& data = BenchContext::Get().Data(1000);
    const std::string out = BenchContext::Get().Dir() + "/export.vcf";
    std::size_t next = 0;
    for (auto _ : state) {
        if (ruxelSaveVCard(out.c_str(), &data.book.addresses[next]) != RUXEL_OK) {
            state.SkipWithError("vCard export failed");
            break;
        }
        if (++next == data.book.addresses.size()) next = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

void RegisterFileBenchmarks() {
    benchmark::RegisterBenchmark("save_vcard", SaveVCard)->Unit(benchmark::kMicrosecond);
}

}  // namespace ruxel::bench
