// A save with flags 7 of a book whose member list names every address: the
// book file, the select-dial list and one settings section per destination.
// The time per destination must not grow with the size of the book.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "book/addr_book.h"
#include "book/book_io.h"
#include "frame/text.h"

namespace {

// Fills a book with n addresses and a select-dial list of one entry per
// address, reconciled once (adding the entries one by one would reconcile
// after each of them).
void FillBook(AddrBook& book, uint32_t n) {
    book.Addresses.Resize(n);
    book.SelectDial.Resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        AddrData& a = book.Addresses[i];
        const std::string suffix = std::to_string(i);
        ruxel::StoreText(a.Name, "Destination " + suffix);
        ruxel::StoreText(a.FaxNumber, "+44 20 7946 " + suffix);
        ruxel::StoreText(a.Company, "Example Ltd");
        ruxel::StoreText(a.Email, "dest" + suffix + "@example.org");
        a.SendMode = RUXEL_SEND_FAX;
        book.SelectDial[i] = SelectDialData{i, RUXEL_KIND_ADDRESS};
    }
    book.AddrCount = n;
    book.SelectDialCount = n;
    book.Reconcile();
}

void BM_SaveFlags7(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    char pattern[] = "/tmp/ruxelab-bench-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    setenv("WINDIR", dir.c_str(), 1);
    const std::string bookPath = dir + "/book.txt";

    AddrBook book;
    FillBook(book, n);
    if (book.MemberCount != n) state.SkipWithError("the member list does not name every address");
    for (auto _ : state) {
        const int32_t status = ruxel::SaveBook(book, bookPath.c_str(), 7);
        if (status != RUXEL_OK) state.SkipWithError("save failed");
    }
    state.counters["destinations"] = n;
    state.counters["time_per_destination"] = benchmark::Counter(
        n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    std::filesystem::remove_all(dir);
}

BENCHMARK(BM_SaveFlags7)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
