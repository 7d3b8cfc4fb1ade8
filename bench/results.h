// The figures of one run: every benchmark's result as Google Benchmark
// reports it, the paired figures, the peak memory of the loads, printed at
// the end as one table with the goals checked against it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "paired.h"
#include "peak_memory.h"

namespace ruxel::bench {

struct Measured {
    double secondsPerIteration = 0;
    std::map<std::string, double> counters;  // rates already per second
};

class Results {
 public:
    // Keeps one run; with repetitions, a benchmark's figures are the medians
    // of its runs (each figure on its own).
    void Add(const std::string& name, const Measured& m);
    const Measured* Find(const std::string& name) const;
    // Seconds per operation (iteration time / the "ops" counter, 1 without
    // one); negative when the benchmark did not run.
    double SecondsPerOp(const std::string& name) const;
    // A counter of a benchmark; negative when missing.
    double Counter(const std::string& name, const std::string& counter) const;

    // The paired figures (RunPairedBenchmarks); nullptr when not run or
    // failed.
    const PairedResult* Paired(const std::string& name) const;

    std::map<std::string, PairedResult> paired;
    std::map<uint32_t, int64_t> fileBytes;  // of the book file, per size
    std::map<uint32_t, PeakResult> peaks;   // per size
    PeakResult baseline;

 private:
    std::map<std::string, std::vector<Measured>> all_;
    std::map<std::string, Measured> runs_;  // the medians
};

// Shows every run on the console as usual and keeps its figures.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
    // Plain text (no colours), so that logs of a run read well.
    explicit CollectingReporter(Results& results)
        : ConsoleReporter(OO_Tabular), results_(results) {}
    void ReportRuns(const std::vector<Run>& runs) override;

 private:
    Results& results_;
};

// Prints the tables and the goals; returns true when every goal measured in
// this run is met.
bool PrintReport(const Results& results, const std::vector<uint32_t>& sizes);

}  // namespace ruxel::bench
