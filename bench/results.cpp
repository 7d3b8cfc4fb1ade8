/*
 * Collects benchmark timings, reduces repeated runs to medians and prints them as tables and goal
 * verdicts. The reporter hands each usable run to Results, which recomputes the median stored
 * under that name; the report then reads these medians together with the paired, peak and file
 * size results. A missing measurement travels as a null pointer or a negative number and ends up
 * as "-", as "not run" or as no line at all. The report reads only what is stored by then, so the
 * benchmarks have to finish first.
 */
#include "results.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace ruxel::bench {

namespace {

// Both constants are doubles so that products with a 32-bit N cannot wrap: 5,000,000 records x
// 1020 bytes is already more than 2^32.
constexpr double kRecordBytes = 1020;
constexpr double kMB = 1e6;

// Any negative value means "not measured" and becomes a right-aligned "-" of the same width, which
// keeps the columns in line. Cell(0.9537, 3, 6) gives " 0.954".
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
    // The caller builds figure before the call even when nothing was measured, so it may hold a
    // meaningless number then; it is printed only for measured goals.
    void Check(bool measured, bool met, const std::string& what, const std::string& figure) {
        const char* mark = !measured ? "not run" : met ? "met" : "NOT MET";
        // Only a measured miss fails the run; a goal that was not run leaves the verdict as it is.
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

// The unit is appended without a blank, so callers that want one put it into the unit:
// Fixed(52.34, 1, "x") gives "52.3x", and " MB" starts with its own blank.
std::string Fixed(double value, int precision, const char* unit = "") {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f%s", precision, value, unit);
    return text;
}

// Key("load", 1000) gives "load/1000". Results are found by this exact text, so a benchmark stored
// under another spelling shows up as not measured.
std::string Key(const char* name, uint32_t n) {
    return std::string(name) + "/" + std::to_string(n);
}

}  // namespace

void Results::Add(const std::string& name, const Measured& m) {
    std::vector<Measured>& runs = all_[name];
    // The run is stored before any median is taken, so the lists below always hold at least one
    // value.
    runs.push_back(m);
    Measured median;
    std::vector<double> values;
    for (const Measured& run : runs) values.push_back(run.secondsPerIteration);
    median.secondsPerIteration = Median(values);
    // Only counters of the newest run are carried into the median; one that just earlier runs had
    // is dropped from it.
    for (const auto& [counter, value] : m.counters) {
        values.clear();
        for (const Measured& run : runs) {
            const auto it = run.counters.find(counter);
            // Runs without this counter are left out rather than counted as 0, which would pull
            // the median down.
            if (it != run.counters.end()) values.push_back(it->second);
        }
        median.counters[counter] = Median(values);
    }
    // Replaces the median of the earlier runs. With times of 2, 9 and 3 seconds added in turn, the
    // entry ends at 3.
    runs_[name] = median;
}

// The pointer leads into the stored medians, so a later Add under the same name changes what it
// shows.
const Measured* Results::Find(const std::string& name) const {
    const auto it = runs_.find(name);
    return it == runs_.end() ? nullptr : &it->second;
}

double Results::SecondsPerOp(const std::string& name) const {
    const Measured* m = Find(name);
    if (m == nullptr) return -1;
    const auto ops = m->counters.find("ops");
    // An iteration may do many operations and says how many in the "ops" counter: 0.5 s with ops =
    // 1000 is 0.0005 s per operation. Without the counter, the iteration counts as one operation.
    const double perIteration = ops == m->counters.end() ? 1 : ops->second;
    return m->secondsPerIteration / perIteration;
}

const PairedResult* Results::Paired(const std::string& name) const {
    const auto it = paired.find(name);
    // A failed pair is treated like a missing one, so callers may use the ratio and the times
    // without checking ok. To print the error text, the report looks into the paired map directly.
    return it == paired.end() || !it->second.ok ? nullptr : &it->second;
}

double Results::Counter(const std::string& name, const std::string& counter) const {
    const Measured* m = Find(name);
    if (m == nullptr) return -1;
    // -1 stands both for an unknown benchmark and for a known one without this counter.
    const auto it = m->counters.find(counter);
    return it == m->counters.end() ? -1 : it->second;
}

void CollectingReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        // Aggregate rows such as mean or median must stay out, because they would be counted as
        // further runs in the medians taken here. The check for zero iterations protects the
        // division below.
        if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0) {
            continue;
        }
        Measured m;
        // The reported time is the sum over all iterations, so it is divided to get the time of
        // one.
        m.secondsPerIteration = run.real_accumulated_time / static_cast<double>(run.iterations);
        for (const auto& [name, counter] : run.counters) m.counters[name] = counter.value;
        // function_name comes without the suffixes for arguments and repetitions, so repeated runs
        // collect under one name.
        results_.Add(run.run_name.function_name, m);
    }
    // The console still gets every run, including those skipped above.
    ConsoleReporter::ReportRuns(runs);
}

// Prints the tables first and judges the goals last. Returns false only when a measured goal was
// missed, so a run that measured nothing returns true.
bool PrintReport(const Results& r, const std::vector<uint32_t>& sizes) {
    // A negative "not measured" is passed on unscaled, for Cell to turn into "-".
    auto micros = [&](const char* name, uint32_t n) {
        const double s = r.SecondsPerOp(Key(name, n));
        return s < 0 ? s : s * 1e6;
    };
    // The ratio is limit time divided by library time, so a value above 1 means that the library
    // was the faster side.
    auto ratioOf = [&](const std::string& name) {
        const PairedResult* p = r.Paired(name);
        return p == nullptr ? -1.0 : p->ratio;
    };
    auto spread = [&](const std::string& name) {
        const PairedResult* p = r.Paired(name);
        return p == nullptr ? std::string("-")
                            : Fixed(p->ratioLow, 3) + "-" + Fixed(p->ratioHigh, 3);
    };

    std::printf(
        "\n== Book file: load against the tight reader, save against the same durable work by "
        "hand, paired (MB = 10^6 bytes) ==\n");
    std::printf("%9s %8s %9s %10s %6s %11s %9s %10s %6s %11s %8s %11s\n", "N", "file MB",
                "load MB/s", "tight MB/s", "ratio", "spread", "save MB/s", "hand MB/s", "ratio",
                "spread", "peak MB", "peak/N*1020");
    // Each size gets a row even when parts of it were not measured; the lookups then give null or
    // -1 and the cells show "-".
    for (const uint32_t n : sizes) {
        const PairedResult* load = r.Paired(Key("load", n));
        const PairedResult* save = r.Paired(Key("save", n));
        const auto peak = r.peaks.find(n);
        const double peakBytes = peak != r.peaks.end() && peak->second.ok
                                     ? static_cast<double>(peak->second.maxRssBytes)
                                     : -1;
        const auto bytes = r.fileBytes.find(n);
        const double file =
            bytes == r.fileBytes.end() ? -1 : static_cast<double>(bytes->second) / kMB;
        // Library and limit work on the same file, so one size serves both rates: 102 MB in 0.05 s
        // is 2040 MB/s. An unknown file size is -1 and gives no rate.
        auto rate = [&](const PairedResult* p, bool library) {
            if (p == nullptr || file <= 0) return -1.0;
            return file / (library ? p->librarySeconds : p->limitSeconds);
        };
        std::printf("%9u %s %s %s %s %11s %s %s %s %11s %s %s\n", n, Cell(file, 1, 8).c_str(),
                    Cell(rate(load, true), 0, 9).c_str(), Cell(rate(load, false), 0, 10).c_str(),
                    Cell(ratioOf(Key("load", n)), 3, 6).c_str(), spread(Key("load", n)).c_str(),
                    Cell(rate(save, true), 0, 9).c_str(), Cell(rate(save, false), 0, 10).c_str(),
                    Cell(ratioOf(Key("save", n)), 3, 6).c_str(), spread(Key("save", n)).c_str(),
                    Cell(peakBytes < 0 ? -1 : peakBytes / kMB, 1, 8).c_str(),
                    Cell(peakBytes < 0 ? -1 : peakBytes / (n * kRecordBytes), 3, 11).c_str());
    }
    std::printf(
        "  each pair alternates round by round in one process on the same file; MB/s are the "
        "medians of the rounds,\n"
        "  ratio the median of the per-round ratios (limit time / library time), spread the "
        "lowest and highest round\n");
    if (r.baseline.ok) {
        std::printf(
            "  peak MB is the whole process's maximum resident set (getrusage) in a child "
            "that only loads; a child that loads nothing peaks at %.1f MB\n",
            static_cast<double>(r.baseline.maxRssBytes) / kMB);
    }

    std::printf("\n== Book operations: time per operation (microseconds) ==\n");
    std::printf("%9s %9s %9s %8s %10s %10s %10s %10s %10s %11s %11s %11s\n", "N", "add addr",
                "fill lim.", "add/fill", "del front", "del back", "move lim.", "add group",
                "del group", "add seldial", "save 4/dest", "save 7/dest");
    for (const uint32_t n : sizes) {
        // The add/fill column shows the inverse of the stored ratio, library time over limit time:
        // a ratio of 0.8 prints as 1.25. It comes from the per-round ratios, so it can differ
        // slightly from the quotient of the two times beside it.
        const PairedResult* add = r.Paired(Key("add_address", n));
        std::printf("%9u %s %s %s %s %s %s %s %s %s %s %s\n", n,
                    Cell(add ? add->librarySeconds * 1e6 : -1, 3, 9).c_str(),
                    Cell(add ? add->limitSeconds * 1e6 : -1, 3, 9).c_str(),
                    Cell(add ? 1 / add->ratio : -1, 2, 8).c_str(),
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
        "1020-byte record into fresh memory\n"
        "  (the two paired, add/fill the median of the per-round ratios);\n"
        "  del front/back: one ruxelDeleteAddrData on a book of about N; move lim.: memmove of "
        "N-1 records;\n"
        "  add/del group, add seldial: one call on a book of N (select-dial list of N entries); "
        "save 4/7: ruxelSaveAddrBookEx of N destinations, per destination\n");

    std::printf("\n== Single figures ==\n");
    const PairedResult* floor = r.Paired("vcard_floor");
    const PairedResult* peer = r.Paired("vcard_peer");
    if (floor != nullptr) {
        std::printf(
            "  ruxelLoadVCard of the realistic cards: %.0f cards/s (%.2f us); "
            "open+fstat+flock+read+close alone: "
            "%.0f cards/s; ratio %.2f [%.2f-%.2f]\n",
            1 / floor->librarySeconds, floor->librarySeconds * 1e6, 1 / floor->limitSeconds,
            floor->ratio, floor->ratioLow, floor->ratioHigh);
    }
    // A peer that ran prints its figures, one that failed prints its error, and one without an
    // entry prints nothing.
    for (const char* name : {"eds", "libvc", "libvformat"}) {
        const std::string key = std::string("vcard_") + name;
        if (const PairedResult* c = r.Paired(key)) {
            std::printf(
                "  %s on the same cards (same reads, every value read): %.0f cards/s (%.2f us); "
                "the library is %.2fx faster [%.2f-%.2f]\n",
                name, 1 / c->limitSeconds, c->limitSeconds * 1e6, c->ratio, c->ratioLow,
                c->ratioHigh);
        } else if (const auto it = r.paired.find(key); it != r.paired.end()) {
            std::printf("  %s: %s\n", name, it->second.error.c_str());
        }
    }
    for (const auto& [key, p] : r.paired) {
        // rfind with position 0 tests for the prefix only. The key without a slash, which carries
        // the reason why the provider could not run, does not match and is handled after the loop.
        if (key.rfind("wab_vcard_dir/", 0) != 0 || !p.ok) continue;
        // The prefix is 14 characters long, so the rest of "wab_vcard_dir/10000" is the card
        // count. The paired times cover a whole directory and are divided by it to get the time
        // per card.
        const double n = std::stod(key.substr(14));
        std::printf(
            "  ruxelLoadWAB, vCard directory of %s cards: %.2f us per card; EDS parsing the same "
            "files: %.2f us per card; ratio %.3f [%.3f-%.3f]\n",
            key.substr(14).c_str(), p.librarySeconds * 1e6 / n, p.limitSeconds * 1e6 / n, p.ratio,
            p.ratioLow, p.ratioHigh);
    }
    // RunProviderBenchmarks fills this key, without a size, only when the plug-in or the peer's
    // parser is not built in.
    if (const auto it = r.paired.find("wab_vcard_dir"); it != r.paired.end()) {
        std::printf("  vCard directory provider: %s\n", it->second.error.c_str());
    }
    if (peer != nullptr) {
        std::printf(
            "  python3-vobject on %u cards written by ruxelSaveVCard: %.0f cards/s; the library is "
            "%.1fx faster "
            "[%.1f-%.1f] (paired, %d rounds)\n",
            1000u, 1 / peer->limitSeconds, peer->ratio, peer->ratioLow, peer->ratioHigh,
            peer->rounds);
    } else if (const auto it = r.paired.find("vcard_peer"); it != r.paired.end()) {
        std::printf("  python3-vobject: %s\n", it->second.error.c_str());
    }
    const double vcardOut = r.Counter("save_vcard", "items_per_second");
    if (vcardOut >= 0) std::printf("  ruxelSaveVCard: %.0f cards/s (each one fsync'd)\n", vcardOut);
    const double check = r.SecondsPerOp("check_group50");
    if (check >= 0)
        std::printf("  ruxelCheckSelectDialData, 50-member group: %.2f us\n", check * 1e6);
    const double classify = r.Counter("classify", "bytes_per_second");
    if (classify >= 0) std::printf("  Classify: %.0f MB/s\n", classify / kMB);

    Goals goals;
    // The goals name fixed sizes, whatever sizes this run was given; a size that was left out is
    // listed as "not run".
    for (const uint32_t n : {100000u, 1000000u}) {
        const double lr = ratioOf(Key("load", n));
        goals.Check(
            lr >= 0, lr >= 0.90,
            "load (init + load + exit) >= 0.90 of the tight reader at N=" + std::to_string(n),
            Fixed(lr, 3) + " [" + spread(Key("load", n)) + "]");
        const double sr = ratioOf(Key("save", n));
        goals.Check(
            sr >= 0, sr >= 0.90,
            "save >= 0.90 of the same durable replacement by hand at N=" + std::to_string(n),
            Fixed(sr, 3) + " [" + spread(Key("save", n)) + "]");
    }
    // The null test is repeated in each argument because all of them are evaluated before Check
    // looks at the first.
    goals.Check(peer != nullptr, peer != nullptr && peer->ratio >= 50,
                "stand-alone card import >= 50x python3-vobject",
                peer ? Fixed(peer->ratio, 1, "x") + " [" + Fixed(peer->ratioLow, 1) + "-" +
                           Fixed(peer->ratioHigh, 1) + "]"
                     : "");
    {
        const PairedResult* eds = r.Paired("vcard_eds");
        goals.Check(eds != nullptr, eds != nullptr && eds->ratio >= 3.0,
                    "stand-alone card import >= 3.0x Evolution Data Server's parser",
                    eds ? Fixed(eds->ratio, 2, "x") + " [" + Fixed(eds->ratioLow, 2) + "-" +
                              Fixed(eds->ratioHigh, 2) + "]"
                        : "");
        const PairedResult* wab = r.Paired("wab_vcard_dir/100000");
        goals.Check(wab != nullptr, wab != nullptr && wab->ratio >= 1.0,
                    "vCard directory import of 100000 cards at least as fast as EDS parsing them",
                    wab ? Fixed(wab->ratio, 3) + " [" + Fixed(wab->ratioLow, 3) + "-" +
                              Fixed(wab->ratioHigh, 3) + "]"
                        : "");
        const PairedResult* small = r.Paired("wab_vcard_dir/10000");
        // Compares time per card, not total time: 2.0 s for 100000 cards is 20 us each, 0.16 s for
        // 10000 is 16 us, so the growth is 1.25. It stays -1 unless both sizes were measured.
        const double growth = wab != nullptr && small != nullptr
                                  ? (wab->librarySeconds / 1e5) / (small->librarySeconds / 1e4)
                                  : -1;
        goals.Check(growth > 0, growth <= 1.5,
                    "vCard directory import linear: time per card within 1.5x from 10000 to "
                    "100000 cards",
                    Fixed(growth, 2, "x"));
    }
    for (const uint32_t n : sizes) {
        const auto peak = r.peaks.find(n);
        // Unlike the other goals, a size without a peak measurement gets no line here, not even
        // "not run".
        if (peak == r.peaks.end() || !peak->second.ok) continue;
        // The fixed 16 MB covers what does not grow with N and dominates small books: the bound is
        // about 17.1 MB at N=1000 and 1138 MB at N=1000000.
        const double bound = 1.1 * n * kRecordBytes + 16 * kMB;
        const double used = static_cast<double>(peak->second.maxRssBytes);
        goals.Check(true, used <= bound,
                    "peak memory of a load <= 1.1 x N x 1020 + 16 MB at N=" + std::to_string(n),
                    Fixed(used / kMB, 1, " MB") + " of " + Fixed(bound / kMB, 1, " MB"));
    }
    {
        const PairedResult* small = r.Paired(Key("add_address", 1000));
        const PairedResult* large = r.Paired(Key("add_address", 100000));
        const bool measured = small != nullptr && large != nullptr;
        const double growth = measured ? large->librarySeconds / small->librarySeconds : -1;
        // Inverted as in the table, so that lower is better: a ratio of 0.9 is 1.11 times the fill
        // limit.
        const double toFill = large != nullptr ? 1 / large->ratio : -1;
        // Either condition is enough. An add that slows down by more than 2x still passes if it
        // stays within 1.2x of merely writing the record at N=100000.
        goals.Check(measured, measured && (growth <= 2 || toFill <= 1.2),
                    "add address: time per add flat within 2x from N=1000 to 100000, or within "
                    "1.2x of the fill limit (paired) at N=100000",
                    Fixed(growth, 2, "x") + "; " + Fixed(toFill, 2, "x the fill limit"));
    }
    // Flat: time per operation within 2x from 1,000 to 100,000.
    auto flat = [&](const char* name, const char* what) {
        // Missing measurements are negative, so the test for a > 0 and b > 0 turns them into "not
        // run", and the quotient built from them is not shown.
        const double a = r.SecondsPerOp(Key(name, 1000)), b = r.SecondsPerOp(Key(name, 100000));
        goals.Check(a > 0 && b > 0, b <= 2 * a,
                    std::string(what) + " flat within 2x from N=1000 to 100000",
                    Fixed(b / a, 2, "x"));
    };
    flat("save_members", "settings save (flags 4): time per destination");
    flat("save_flags7", "save with flags 7: time per destination");
    // Linear: time per operation divided by N within 2x (never worse than
    // the linear cost the design gives every structural change).
    // The figure also gives the growth from 10,000, where the book has left
    // the first caches already.
    auto linear = [&](const char* name, const char* what) {
        // Dividing by N turns linear cost into a constant: 10 us at N=1000 and 1500 us at N=100000
        // are 0.010 and 0.015 us per record, a growth of 1.5x, which passes. A missing value stays
        // negative after the division.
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
        // Subtracting the delete from the back removes the cost both deletes share and leaves the
        // price of closing the gap at the front. With 500, 100 and 300 us for front, back and
        // move, 400 is within the allowed 450. A front delete that is no slower than one from the
        // back always passes.
        goals.Check(measured, front - back <= 1.5 * move,
                    "delete from the front costs no more than a delete from the back plus the "
                    "array move (x1.5) at N=" +
                        std::to_string(n),
                    Fixed((front - back) / move, 2, "x the move"));
    }
    // Goals are printed together at the end, in the order in which they were checked.
    goals.Print();
    return goals.AllMet();
}

}  // namespace ruxel::bench
