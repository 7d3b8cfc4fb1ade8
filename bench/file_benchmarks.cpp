// The library's file work side by side with the physical limit: loading and
// saving a book file against reading it and splitting it into lines, and
// against writing the same bytes with one write and fsync; importing and
// exporting single vCard files.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "bench_context.h"
#include "benchmarks.h"
#include "book/addr_book.h"
#include "physical_limits.h"
#include "ruxelab.h"

namespace ruxel::bench {

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

void LoadBook(benchmark::State& state, uint32_t n) {
    Dataset& data = BenchContext::Get().Data(n);
    ruxelSetSettingFile(data.settingsPath.c_str());
    AddrBook* book = nullptr;
    ruxelInitAddrBook(&book);
    // One untimed load first, as the limit reads once before timing: the
    // figures are those of a warm system (file in the page cache, memory
    // that the system has just had back).
    ruxelLoadAddrBook(book, data.bookPath.c_str());
    for (auto _ : state) {
        if (ruxelLoadAddrBook(book, data.bookPath.c_str()) != RUXEL_OK) {
            state.SkipWithError("load failed");
            break;
        }
    }
    if (book->AddrCount != n || book->GroupCount != data.book.groups.size()) {
        state.SkipWithError("the load did not give the generated book");
    }
    state.SetBytesProcessed(state.iterations() * data.fileBytes);
    state.counters["file_MB"] = static_cast<double>(data.fileBytes) / 1e6;
    ruxelExitAddrBook(book);
}

void LimitRead(benchmark::State& state, uint32_t n) {
    Dataset& data = BenchContext::Get().Data(n);
    std::vector<char> buffer;
    // Map the buffer's pages before timing: the limit is the read and the
    // split, not the first touch of fresh memory.
    ReadAndSplitLines(data.bookPath, buffer);
    int64_t lines = 0;
    for (auto _ : state) {
        lines = ReadAndSplitLines(data.bookPath, buffer);
        if (lines < 0) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * data.fileBytes);
    state.counters["lines"] = static_cast<double>(lines);
}

void SaveBook(benchmark::State& state, uint32_t n) {
    Dataset& data = BenchContext::Get().Data(n);
    ruxelSetSettingFile(data.settingsPath.c_str());
    AddrBook* book = nullptr;
    ruxelInitAddrBook(&book);
    FillBook(*book, data.book, &data.book.selectDial);
    const std::string out = BenchContext::Get().Dir() + "/saved-" + std::to_string(n) + ".txt";
    ruxelSaveAddrBookEx(book, out.c_str(), RUXEL_SAVE_BOOK);  // untimed, as for the load
    for (auto _ : state) {
        ::unlink(out.c_str());  // both this and the limit write a new file
        const Clock::time_point start = Clock::now();
        const int32_t status = ruxelSaveAddrBookEx(book, out.c_str(), RUXEL_SAVE_BOOK);
        state.SetIterationTime(Seconds(start));
        if (status != RUXEL_OK) {
            state.SkipWithError("save failed");
            break;
        }
    }
    const int64_t bytes = FileSize(out);
    if (bytes != data.fileBytes) state.SkipWithError("the save did not give the generated file");
    state.SetBytesProcessed(state.iterations() * bytes);
    ::unlink(out.c_str());
    ruxelExitAddrBook(book);
}

void LimitWrite(benchmark::State& state, uint32_t n) {
    Dataset& data = BenchContext::Get().Data(n);
    const std::vector<char> bytes = ReadWholeFile(data.bookPath);
    const std::string out = BenchContext::Get().Dir() + "/limit-" + std::to_string(n) + ".txt";
    WriteAndSync(out, bytes);  // untimed, as for the save
    for (auto _ : state) {
        ::unlink(out.c_str());
        const Clock::time_point start = Clock::now();
        const bool ok = WriteAndSync(out, bytes);
        state.SetIterationTime(Seconds(start));
        if (!ok) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
    ::unlink(out.c_str());
}

void LoadVCard(benchmark::State& state) {
    const std::vector<std::string>& cards = BenchContext::Get().CardFiles();
    AddrData out;
    std::size_t next = 0;
    for (auto _ : state) {
        if (ruxelLoadVCard(cards[next].c_str(), &out) != RUXEL_OK) {
            state.SkipWithError("vCard import failed");
            break;
        }
        benchmark::DoNotOptimize(out);
        if (++next == cards.size()) next = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

// The floor of LoadVCard: the system calls of reading one card file.
void LimitCardOpen(benchmark::State& state) {
    const std::vector<std::string>& cards = BenchContext::Get().CardFiles();
    std::vector<char> buffer(64 * 1024);
    std::size_t next = 0;
    for (auto _ : state) {
        if (OpenLockReadClose(cards[next], buffer.data(), buffer.size()) <= 0) {
            state.SkipWithError("read failed");
            break;
        }
        if (++next == cards.size()) next = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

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

void RegisterFileBenchmarks(const std::vector<uint32_t>& sizes) {
    for (const uint32_t n : sizes) {
        const std::string suffix = "/" + std::to_string(n);
        benchmark::RegisterBenchmark(("load" + suffix).c_str(), LoadBook, n)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("limit_read" + suffix).c_str(), LimitRead, n)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("save" + suffix).c_str(), SaveBook, n)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
        benchmark::RegisterBenchmark(("limit_write" + suffix).c_str(), LimitWrite, n)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    }
    // The comparison with python3-vobject rests on this figure: the median
    // of three runs.
    benchmark::RegisterBenchmark("load_vcard", LoadVCard)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(3);
    benchmark::RegisterBenchmark("limit_card_open", LimitCardOpen)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(3);
    benchmark::RegisterBenchmark("save_vcard", SaveVCard)->Unit(benchmark::kMicrosecond);
}

}  // namespace ruxel::bench
