// Paired timing: the library's operation and the limit it is held against
// run alternately, round by round, in one process on the same input, so
// that both see the same state of a busy machine. The ratio of a pair is the
// median of the per-round ratios; its spread (lowest and highest round) is
// kept too.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ruxel::bench {

struct PairedResult {
    bool ok = false;
    std::string error;
    int rounds = 0;
    // Seconds of one operation (a round's time divided by its repetitions),
    // medians over the rounds.
    double librarySeconds = 0;
    double limitSeconds = 0;
    // limit time / library time per round: the library's speed as a share
    // of the limit's (for a peer that is slower, how many times faster the
    // library is).
    double ratio = 0;
    double ratioLow = 0;
    double ratioHigh = 0;
};

// One timed side of a pair: runs the operation once and returns its
// seconds, or a negative number when it failed.
using TimedOp = std::function<double()>;

// Runs library and limit alternately for `rounds` rounds (the limit first
// in every round), each side `repeat` times per round. Both sides run once
// untimed before the first round (file in the page cache, buffers touched).
PairedResult RunPaired(int rounds, int repeat, const TimedOp& library, const TimedOp& limit);

// Median of values (0 for none).
double Median(std::vector<double> values);

}  // namespace ruxel::bench
