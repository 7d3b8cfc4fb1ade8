/*
 * Times two operations in turn and boils the rounds down to medians. RunPaired calls each side
 * through Repeated, where a negative time means failure and ends the run at once, and Median then
 * reduces the per-round seconds and ratios to the figures of the result.
 */
#include "paired.h"

#include <algorithm>

namespace ruxel::bench {

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

namespace {

// The seconds of `repeat` runs of op, or a negative number on a failure.
double Repeated(const TimedOp& op, int repeat) {
    double total = 0;
    for (int k = 0; k < repeat; ++k) {
        const double s = op();
        if (s < 0) return s;
        total += s;
    }
    return total;
}

}  // namespace

PairedResult RunPaired(int rounds, int repeat, const TimedOp& library, const TimedOp& limit) {
    PairedResult result;
    if (limit() < 0 || library() < 0) {
        result.error = "the untimed first run failed";
        return result;
    }
    std::vector<double> lib, lim, ratios;
    for (int r = 0; r < rounds; ++r) {
        const double b = Repeated(limit, repeat);
        const double a = Repeated(library, repeat);
        // Zero is refused too, since a divides the ratio below.
        if (a <= 0 || b <= 0) {
            result.error = "a timed run failed";
            return result;
        }
        lib.push_back(a / repeat);
        lim.push_back(b / repeat);
        // Taken per round, before any median: limit 2 ms and library 4 ms give 0.5, half the
        // limit's speed.
        ratios.push_back(b / a);
    }
    result.rounds = rounds;
    result.librarySeconds = Median(lib);
    result.limitSeconds = Median(lim);
    result.ratio = Median(ratios);
    result.ratioLow = *std::min_element(ratios.begin(), ratios.end());
    result.ratioHigh = *std::max_element(ratios.begin(), ratios.end());
    result.ok = true;
    return result;
}

}  // namespace ruxel::bench
