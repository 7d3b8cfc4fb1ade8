#include "results.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace ruxel::bench {

namespace {

constexpr double kRecordBytes = 1020;
constexpr double kMB = 1e6;

std::string Cell(double value, int precision, int width) {
    char text[64];
    if (value < 0) {
        std::snprintf(text, sizeof text, "%*s", width, "-");
    } else {
        std::snprintf(text, sizeof text, "%*.*f", width, precision, value);
    }
    return text;
}

// Every goal line: met, not met, or not measured in this run.
class Goals {
 public:
    void Check(bool measured, bool met, const std::string& what, const std::string& figure) {
        const char* mark = !measured ? "not run" : met ? "met" : "NOT MET";
        if (measured && !met) allMet_ = false;
        lines_.push_back("  [" + std::string(mark) + "] " + what + (measured ? ": " + figure : ""));
    }
    void Print() const {
        std::printf("\n== Goals ==\n");
        for (const std::string& line : lines_) std::printf("%s\n", line.c_str());
    }
    bool AllMet() const { return allMet_; }

 private:
    std::vector<std::string> lines_;
    bool allMet_ = true;
};

std::string Fixed(double value, int precision, const char* unit = "") {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f%s", precision, value, unit);
    return text;
}

std::string Key(const char* name, uint32_t n) {
    return std::string(name) + "/" + std::to_string(n);
}

}  // namespace

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

void Results::Add(const std::string& name, const Measured& m) {
    std::vector<Measured>& runs = all_[name];
    runs.push_back(m);
    Measured median;
    std::vector<double> values;
    for (const Measured& run : runs) values.push_back(run.secondsPerIteration);
    median.secondsPerIteration = Median(values);
    for (const auto& [counter, value] : m.counters) {
        values.clear();
        for (const Measured& run : runs) {
            const auto it = run.counters.find(counter);
            if (it != run.counters.end()) values.push_back(it->second);
        }
        median.counters[counter] = Median(values);
    }
    runs_[name] = median;
}

const Measured* Results::Find(const std::string& name) const {
    const auto it = runs_.find(name);
    return it == runs_.end() ? nullptr : &it->second;
}

double Results::SecondsPerOp(const std::string& name) const {
    const Measured* m = Find(name);
    if (m == nullptr) return -1;
    const auto ops = m->counters.find("ops");
    const double perIteration = ops == m->counters.end() ? 1 : ops->second;
    return m->secondsPerIteration / perIteration;
}

double Results::Counter(const std::string& name, const std::string& counter) const {
    const Measured* m = Find(name);
    if (m == nullptr) return -1;
    const auto it = m->counters.find(counter);
    return it == m->counters.end() ? -1 : it->second;
}

void CollectingReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0) {
            continue;
        }
        Measured m;
        m.secondsPerIteration = run.real_accumulated_time / static_cast<double>(run.iterations);
        for (const auto& [name, counter] : run.counters) m.counters[name] = counter.value;
        results_.Add(run.run_name.function_name, m);
    }
    ConsoleReporter::ReportRuns(runs);
}

bool PrintReport(const Results& r, const std::vector<uint32_t>& sizes) {
    auto mbps = [&](const char* name, uint32_t n) {
        const double v = r.Counter(Key(name, n), "bytes_per_second");
        return v < 0 ? v : v / kMB;
    };
    auto ratio = [](double a, double b) { return a < 0 || b <= 0 ? -1.0 : a / b; };
    auto micros = [&](const char* name, uint32_t n) {
        const double s = r.SecondsPerOp(Key(name, n));
        return s < 0 ? s : s * 1e6;
    };

    std::printf("\n== Book file: load and save against the physical limit (MB = 10^6 bytes) ==\n");
    std::printf("%9s %9s %10s %10s %7s %10s %10s %7s %9s %8s\n", "N", "file MB", "load MB/s",
                "split MB/s", "ratio", "save MB/s", "write MB/s", "ratio", "peak MB",
                "peak/N*1020");
    for (const uint32_t n : sizes) {
        const double file = r.Counter(Key("load", n), "file_MB");
        const double load = mbps("load", n), split = mbps("limit_read", n);
        const double save = mbps("save", n), write = mbps("limit_write", n);
        const auto peak = r.peaks.find(n);
        const double peakBytes = peak != r.peaks.end() && peak->second.ok
                                     ? static_cast<double>(peak->second.maxRssBytes)
                                     : -1;
        std::printf("%9u %s %s %s %s %s %s %s %s %s\n", n, Cell(file, 1, 9).c_str(),
                    Cell(load, 0, 10).c_str(), Cell(split, 0, 10).c_str(),
                    Cell(ratio(load, split), 3, 7).c_str(), Cell(save, 0, 10).c_str(),
                    Cell(write, 0, 10).c_str(), Cell(ratio(save, write), 3, 7).c_str(),
                    Cell(peakBytes < 0 ? -1 : peakBytes / kMB, 1, 9).c_str(),
                    Cell(ratio(peakBytes, n * kRecordBytes), 3, 11).c_str());
    }
    if (r.baseline.ok) {
        std::printf(
            "  peak MB is the whole process's maximum resident set (getrusage) in a child "
            "that only loads; a child that loads nothing peaks at %.1f MB\n",
            static_cast<double>(r.baseline.maxRssBytes) / kMB);
    }

    std::printf("\n== Book operations: time per operation (microseconds) ==\n");
    std::printf("%9s %9s %9s %10s %10s %10s %10s %10s %11s %11s %11s\n", "N", "add addr",
                "fill lim.", "del front", "del back", "move lim.", "add group", "del group",
                "add seldial", "save 4/dest", "save 7/dest");
    for (const uint32_t n : sizes) {
        std::printf("%9u %s %s %s %s %s %s %s %s %s %s\n", n,
                    Cell(micros("add_address", n), 3, 9).c_str(),
                    Cell(micros("limit_fill", n), 3, 9).c_str(),
                    Cell(micros("delete_front", n), 1, 10).c_str(),
                    Cell(micros("delete_back", n), 1, 10).c_str(),
                    Cell(micros("limit_move", n), 1, 10).c_str(),
                    Cell(micros("add_group", n), 1, 10).c_str(),
                    Cell(micros("delete_group", n), 1, 10).c_str(),
                    Cell(micros("add_select_dial", n), 1, 11).c_str(),
                    Cell(micros("save_members", n), 3, 11).c_str(),
                    Cell(micros("save_flags7", n), 3, 11).c_str());
    }
    std::printf(
        "  add addr: one ruxelAddAddrData while adding N one by one; fill lim.: writing one "
        "1020-byte record into fresh memory;\n"
        "  del front/back: one ruxelDeleteAddrData on a book of about N; move lim.: memmove of "
        "N-1 records;\n"
        "  add/del group, add seldial: one call on a book of N (select-dial list of N entries); "
        "save 4/7: ruxelSaveAddrBookEx of N destinations, per destination\n");

    std::printf("\n== Single figures ==\n");
    const double vcardIn = r.Counter("load_vcard", "items_per_second");
    const double vcardOut = r.Counter("save_vcard", "items_per_second");
    const double cardFloor = r.Counter("limit_card_open", "items_per_second");
    if (vcardIn >= 0) {
        std::printf("  ruxelLoadVCard: %.0f cards/s", vcardIn);
        if (cardFloor > 0) {
            std::printf(" (open+fstat+flock+read+close alone: %.0f cards/s, ratio %.2f)", cardFloor,
                        vcardIn / cardFloor);
        }
        std::printf("\n");
    }
    if (r.peerRan) {
        if (r.peer.ok) {
            std::printf("  python3-vobject on the same %u cards: %.0f cards/s (ratio %.1f)\n",
                        1000u, r.peer.cardsPerSecond, ratio(vcardIn, r.peer.cardsPerSecond));
        } else {
            std::printf("  python3-vobject: %s\n", r.peer.error.c_str());
        }
    }
    if (vcardOut >= 0) std::printf("  ruxelSaveVCard: %.0f cards/s (each one fsync'd)\n", vcardOut);
    const double check = r.SecondsPerOp("check_group50");
    if (check >= 0)
        std::printf("  ruxelCheckSelectDialData, 50-member group: %.2f us\n", check * 1e6);
    const double classify = r.Counter("classify", "bytes_per_second");
    if (classify >= 0) std::printf("  Classify: %.0f MB/s\n", classify / kMB);

    Goals goals;
    for (const uint32_t n : {100000u, 1000000u}) {
        const double lr = ratio(mbps("load", n), mbps("limit_read", n));
        goals.Check(lr >= 0, lr >= 0.20,
                    "load >= 20% of the line-split limit at N=" + std::to_string(n),
                    Fixed(lr * 100, 1, " %"));
        const double sr = ratio(mbps("save", n), mbps("limit_write", n));
        goals.Check(sr >= 0, sr >= 0.30, "save >= 30% of the write limit at N=" + std::to_string(n),
                    Fixed(sr * 100, 1, " %"));
    }
    const double peerRatio = r.peer.ok ? ratio(vcardIn, r.peer.cardsPerSecond) : -1;
    goals.Check(peerRatio >= 0, peerRatio >= 50, "stand-alone card import >= 50x python3-vobject",
                Fixed(peerRatio, 1, "x"));
    for (const uint32_t n : sizes) {
        const auto peak = r.peaks.find(n);
        if (peak == r.peaks.end() || !peak->second.ok) continue;
        const double bound = 1.25 * n * kRecordBytes + 16 * kMB;
        const double used = static_cast<double>(peak->second.maxRssBytes);
        goals.Check(true, used <= bound,
                    "peak memory of a load <= 1.25 x N x 1020 + 16 MB at N=" + std::to_string(n),
                    Fixed(used / kMB, 1, " MB") + " of " + Fixed(bound / kMB, 1, " MB"));
    }
    // Flat: time per operation within 2x from 1,000 to 100,000.
    auto flat = [&](const char* name, const char* what) {
        const double a = r.SecondsPerOp(Key(name, 1000)), b = r.SecondsPerOp(Key(name, 100000));
        goals.Check(a > 0 && b > 0, b <= 2 * a,
                    std::string(what) + " flat within 2x from N=1000 to 100000",
                    Fixed(b / a, 2, "x"));
    };
    flat("add_address", "add address: time per add");
    for (const uint32_t n : {1000u, 100000u}) {
        const double add = r.SecondsPerOp(Key("add_address", n));
        const double fill = r.SecondsPerOp(Key("limit_fill", n));
        goals.Check(
            add > 0 && fill > 0, add <= 2 * fill,
            "add address within 2x of writing a record into fresh memory at N=" + std::to_string(n),
            Fixed(add / fill, 2, "x"));
    }
    flat("save_members", "settings save (flags 4): time per destination");
    flat("save_flags7", "save with flags 7: time per destination");
    // Linear: time per operation divided by N within 2x (never worse than
    // the linear cost the design gives every structural change).
    // The figure also gives the growth from 10,000, where the book has left
    // the first caches already.
    auto linear = [&](const char* name, const char* what) {
        const double a = r.SecondsPerOp(Key(name, 1000)) / 1000;
        const double m = r.SecondsPerOp(Key(name, 10000)) / 10000;
        const double b = r.SecondsPerOp(Key(name, 100000)) / 100000;
        goals.Check(a > 0 && b > 0, b <= 2 * a,
                    std::string(what) + " at most linear from N=1000 to 100000 (per op / N)",
                    Fixed(b / a, 2, "x") + (m > 0 ? " (from 10000: " + Fixed(b / m, 2, "x)") : ""));
    };
    linear("delete_back", "delete address from the back");
    linear("add_group", "add group");
    linear("delete_group", "delete group");
    linear("add_select_dial", "add select-dial entry");
    for (const uint32_t n : {10000u, 100000u, 1000000u}) {
        const double front = r.SecondsPerOp(Key("delete_front", n));
        const double back = r.SecondsPerOp(Key("delete_back", n));
        const double move = r.SecondsPerOp(Key("limit_move", n));
        const bool measured = front > 0 && back > 0 && move > 0;
        goals.Check(measured, front - back <= 1.5 * move,
                    "delete from the front costs no more than a delete from the back plus the "
                    "array move (x1.5) at N=" +
                        std::to_string(n),
                    Fixed((front - back) / move, 2, "x the move"));
    }
    goals.Print();
    return goals.AllMet();
}

}  // namespace ruxel::bench
