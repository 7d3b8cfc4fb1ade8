// The destination check: a check run over a 50-member group, and the
// throughput of Classify over the destinations of a generated book.
#include <benchmark/benchmark.h>

#include <string_view>
#include <vector>

#include "bench_context.h"
#include "benchmarks.h"
#include "book/addr_book.h"
#include "check/dest_checker.h"
#include "ruxelab.h"

namespace ruxel::bench {

namespace {

// Builds a full group of its own, because generated groups vary in size. All set-up stays outside
// the timed loop.
void CheckGroup50(benchmark::State& state) {
    const Dataset& data = BenchContext::Get().Data(1000);
    AddrBook* book = nullptr;
    ruxelInitAddrBook(&book);
    FillBook(*book, data.book, nullptr);
    GroupData group = data.book.groups.front();
    group.MemberCount = RUXEL_MAX_GROUP_MEMBERS;
    // Spreads the members over the book: with 50 members the last index is 49 * 19 = 931, distinct
    // from the others and below 1000.
    for (uint32_t k = 0; k < RUXEL_MAX_GROUP_MEMBERS; ++k) group.Members[k] = k * 19;
    if (ruxelAddGroupData(book, &group) != RUXEL_OK) state.SkipWithError("add group failed");
    // Relies on the group just added being the last one.
    const SelectDialData entry{book->GroupCount - 1, RUXEL_KIND_GROUP};
    const CheckOptions options{sizeof(CheckOptions), 1, 0, 50};
    CheckSummary summary{};
    for (auto _ : state) {
        if (ruxelCheckSelectDialData(book, &entry, &options, &summary) != RUXEL_OK) {
            state.SkipWithError("check failed");
            break;
        }
        benchmark::DoNotOptimize(summary);
    }
    state.counters["ops"] = 1;
    // Counts members, so the reported rate is per destination and not per check.
    state.SetItemsProcessed(state.iterations() * RUXEL_MAX_GROUP_MEMBERS);
    ruxelExitAddrBook(book);
}

// The views point into the cached records, which must stay in memory during the run. Their lengths
// are measured here, outside the timed loop, which then classifies 4000 texts per iteration.
void Classify(benchmark::State& state) {
    const Dataset& data = BenchContext::Get().Data(1000);
    std::vector<std::string_view> texts;
    int64_t bytes = 0;
    for (const AddrData& a : data.book.addresses) {
        for (const std::string_view t :
             {std::string_view(a.FaxNumber), std::string_view(a.Email),
              std::string_view(a.DeviceAddress), std::string_view(a.WorkPhone)}) {
            texts.push_back(t);
            bytes += static_cast<int64_t>(t.size());
        }
    }
    for (auto _ : state) {
        int32_t sum = 0;
        for (const std::string_view t : texts) sum += DestChecker::Classify(t);
        // Using the sum keeps the compiler from dropping the calls.
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

}  // namespace

// Registering runs nothing; the data set is made when a benchmark first executes.
void RegisterCheckBenchmarks() {
    benchmark::RegisterBenchmark("check_group50", CheckGroup50)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("classify", Classify)->Unit(benchmark::kMicrosecond);
}

}  // namespace ruxel::bench
