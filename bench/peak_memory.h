// Peak memory of a load, measured with getrusage in a child process of its
// own (a fresh exec of this program), so that nothing the benchmarks did
// before counts in it.
#pragma once

#include <cstdint>
#include <string>

namespace ruxel::bench {

struct PeakResult {
    bool ok = false;
    int32_t status = 0;     // the load's status
    int32_t addresses = 0;  // addresses in the loaded book
    int64_t maxRssBytes = 0;
    std::string error;
};

// Peak resident memory of a process that loads bookPath (with the settings
// file settingsPath) with ruxelLoadAddrBook and nothing else.
PeakResult MeasureLoadPeak(const std::string& bookPath, const std::string& settingsPath);
// Peak resident memory of the same process when it only creates a book.
PeakResult MeasureBaselinePeak();

// When argv asks for a measurement child, runs it and returns its exit code;
// otherwise returns -1 and does nothing.
int RunPeakChildIfAsked(int argc, char** argv);

}  // namespace ruxel::bench
