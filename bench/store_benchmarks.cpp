// The book's operations at growing sizes, timed one operation at a time so
// that the growth of their cost with the size of the book shows (adding N
// addresses one by one is timed paired, in paired_benchmarks.cpp): deleting
// from the front and from the back, adding
// and deleting groups, adding to a select-dial list of N entries (which
// rebuilds the member list), and the settings saves of N destinations.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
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

// Owns a book handle for one benchmark.
class Book {
 public:
    Book() { ruxelInitAddrBook(&book_); }
    ~Book() { ruxelExitAddrBook(book_); }
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;
    AddrBook* get() { return book_; }
    AddrBook* operator->() { return book_; }

 private:
    AddrBook* book_ = nullptr;
};

// Per-operation figures: the table divides the iteration time by this.
void SetOps(benchmark::State& state, double opsPerIteration) {
    state.counters["ops"] = opsPerIteration;
}

// A select-dial list of n entries over a book of n addresses: every tenth
// entry names a group, the others name addresses.
std::vector<SelectDialData> LongSelectDial(const GeneratedBook& data) {
    const auto n = static_cast<uint32_t>(data.addresses.size());
    const auto g = static_cast<uint32_t>(data.groups.size());
    std::vector<SelectDialData> list(n);
    for (uint32_t i = 0; i < n; ++i) {
        list[i] = i % 10 == 9 ? SelectDialData{(i / 10) % g, RUXEL_KIND_GROUP}
                              : SelectDialData{i, RUXEL_KIND_ADDRESS};
    }
    return list;
}

// One select-dial entry per address: the member list names every address.
std::vector<SelectDialData> EveryAddress(uint32_t n) {
    std::vector<SelectDialData> list(n);
    for (uint32_t i = 0; i < n; ++i) list[i] = {i, RUXEL_KIND_ADDRESS};
    return list;
}

// Deletes one address per iteration (index chosen by `front`); the book is
// filled again, untimed, whenever it has lost a few entries, so that every
// delete works on a book of about n addresses.
void DeleteAddresses(benchmark::State& state, uint32_t n, bool front) {
    const Dataset& data = BenchContext::Get().Data(n);
    Book book;
    const uint32_t refillAfter = std::max<uint32_t>(1, std::min<uint32_t>(64, n / 16));
    FillBook(*book.get(), data.book, &data.book.selectDial);
    uint32_t deleted = 0;
    for (auto _ : state) {
        if (deleted == refillAfter) {
            FillBook(*book.get(), data.book, &data.book.selectDial);
            deleted = 0;
        }
        const uint32_t index = front ? 0 : book->AddrCount - 1;
        const Clock::time_point start = Clock::now();
        const int32_t status = ruxelDeleteAddrData(book.get(), index);
        state.SetIterationTime(Seconds(start));
        if (status != RUXEL_OK) {
            state.SkipWithError("delete failed");
            break;
        }
        ++deleted;
    }
    SetOps(state, 1);
}

void DeleteFront(benchmark::State& state, uint32_t n) { DeleteAddresses(state, n, true); }
void DeleteBack(benchmark::State& state, uint32_t n) { DeleteAddresses(state, n, false); }

// Adds one group per iteration; the group is deleted again untimed.
void AddGroup(benchmark::State& state, uint32_t n) {
    const Dataset& data = BenchContext::Get().Data(n);
    Book book;
    FillBook(*book.get(), data.book, &data.book.selectDial);
    const GroupData group = data.book.groups.front();
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const int32_t status = ruxelAddGroupData(book.get(), &group);
        state.SetIterationTime(Seconds(start));
        if (status != RUXEL_OK || ruxelDeleteGroupData(book.get(), book->GroupCount - 1) != 0) {
            state.SkipWithError("add group failed");
            break;
        }
    }
    SetOps(state, 1);
}

// Deletes the first group per iteration (all later groups move down); the
// book is filled again untimed now and then.
void DeleteGroup(benchmark::State& state, uint32_t n) {
    const Dataset& data = BenchContext::Get().Data(n);
    Book book;
    FillBook(*book.get(), data.book, &data.book.selectDial);
    uint32_t deleted = 0;
    const uint32_t refillAfter = std::max<uint32_t>(1, book->GroupCount / 2);
    for (auto _ : state) {
        if (deleted == refillAfter) {
            FillBook(*book.get(), data.book, &data.book.selectDial);
            deleted = 0;
        }
        const Clock::time_point start = Clock::now();
        const int32_t status = ruxelDeleteGroupData(book.get(), 0);
        state.SetIterationTime(Seconds(start));
        if (status != RUXEL_OK) {
            state.SkipWithError("delete group failed");
            break;
        }
        ++deleted;
    }
    SetOps(state, 1);
}

// Adds one entry to a select-dial list of n entries (Reconcile and the
// rebuild of the member list run); the entry is deleted again untimed.
void AddSelectDial(benchmark::State& state, uint32_t n) {
    const Dataset& data = BenchContext::Get().Data(n);
    Book book;
    const std::vector<SelectDialData> list = LongSelectDial(data.book);
    FillBook(*book.get(), data.book, &list);
    const SelectDialData entry{n / 2, RUXEL_KIND_ADDRESS};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const int32_t status = ruxelAddSelectDialData(book.get(), &entry);
        state.SetIterationTime(Seconds(start));
        if (status != RUXEL_OK ||
            ruxelDeleteSelectDialData(book.get(), book->SelectDialCount - 1) != RUXEL_OK) {
            state.SkipWithError("add select-dial entry failed");
            break;
        }
    }
    state.counters["members"] = book->MemberCount;
    SetOps(state, 1);
}

// A save of the member list of n destinations to the settings file, alone
// (flags 4) or with the book file and the select-dial list (flags 7).
void SaveSettings(benchmark::State& state, uint32_t n, uint32_t flags) {
    const Dataset& data = BenchContext::Get().Data(n);
    const std::string settings =
        BenchContext::Get().Dir() + "/members-" + std::to_string(n) + ".ini";
    const std::string bookPath =
        BenchContext::Get().Dir() + "/members-" + std::to_string(n) + ".txt";
    ruxelSetSettingFile(settings.c_str());
    Book book;
    const std::vector<SelectDialData> list = EveryAddress(n);
    FillBook(*book.get(), data.book, &list);
    if (book->MemberCount != n) state.SkipWithError("the member list does not name every address");
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const int32_t status = ruxelSaveAddrBookEx(book.get(), bookPath.c_str(), flags);
        state.SetIterationTime(Seconds(start));
        if (status != RUXEL_OK) {
            state.SkipWithError("save failed");
            break;
        }
    }
    SetOps(state, n);
}

void SaveMembers(benchmark::State& state, uint32_t n) { SaveSettings(state, n, 4); }

// The one move of the address array that a delete from the front implies:
// n - 1 records of 1020 bytes moved down by one record.
void LimitMove(benchmark::State& state, uint32_t n) {
    std::vector<AddrData> records(n);
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        std::memmove(static_cast<void*>(records.data()), records.data() + 1,
                     (n - 1) * sizeof(AddrData));
        state.SetIterationTime(Seconds(start));
        benchmark::DoNotOptimize(records.data());
    }
    SetOps(state, 1);
}
void SaveFlags7(benchmark::State& state, uint32_t n) { SaveSettings(state, n, 7); }

}  // namespace

void RegisterStoreBenchmarks(const std::vector<uint32_t>& sizes) {
    struct Kind {
        const char* name;
        void (*fn)(benchmark::State&, uint32_t);
    };
    static constexpr Kind kKinds[] = {
        {"delete_front", DeleteFront},
        {"delete_back", DeleteBack},
        {"add_group", AddGroup},
        {"delete_group", DeleteGroup},
        {"add_select_dial", AddSelectDial},
        {"save_members", SaveMembers},
        {"save_flags7", SaveFlags7},
        {"limit_move", LimitMove},
    };
    for (const Kind& kind : kKinds) {
        for (const uint32_t n : sizes) {
            const std::string name = std::string(kind.name) + "/" + std::to_string(n);
            benchmark::RegisterBenchmark(name.c_str(), kind.fn, n)
                ->Unit(benchmark::kMicrosecond)
                ->UseManualTime();
        }
    }
}

}  // namespace ruxel::bench
