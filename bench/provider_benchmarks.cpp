// The vCard directory provider held against Evolution Data Server's parser:
// ruxelLoadWAB of a directory of N realistic card files, through the
// plug-in named in the provider setting, against EDS merely parsing the
// same files (read with the system calls of an import), paired round by
// round in this process.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_context.h"
#include "benchmarks.h"
#include "book/addr_book.h"
#include "card_peers.h"
#include "paired.h"
#include "physical_limits.h"
#include "realistic_cards.h"
#include "ruxelab.h"

#ifndef RUXELAB_VCARD_DIR_PLUGIN
#define RUXELAB_VCARD_DIR_PLUGIN ""
#endif

namespace ruxel::bench {

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// A directory of n card files, named so that byte order is index order.
std::vector<std::string> MakeCardDirectory(const std::string& dir, uint32_t n) {
    std::filesystem::create_directories(dir);
    std::vector<std::string> paths;
    paths.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/c%07u.vcf", i);
        paths.push_back(dir + name);
        if (!WriteFileBytes(paths.back(), RealisticCard(i))) Fatal("cannot write " + paths.back());
    }
    return paths;
}

}  // namespace

void RunProviderBenchmarks(const std::vector<uint32_t>& sizes, int rounds,
                           std::map<std::string, PairedResult>& out) {
    const CardPeer eds = EdsParseOnly();
    const std::string plugin = RUXELAB_VCARD_DIR_PLUGIN;
    if (plugin.empty() || eds.parse == nullptr) {
        out["wab_vcard_dir"].error = plugin.empty()
                                         ? "the provider is not built"
                                         : "Evolution Data Server's parser is not built in";
        return;
    }
    BenchContext& context = BenchContext::Get();
    // The provider setting: a configuration directory of this run naming
    // the plug-in built with this program.
    const std::string config = context.Dir() + "/config";
    std::filesystem::create_directories(config);
    const std::string setting = config + "/wabpath.cfg";
    if (!WriteFileBytes(setting, plugin + "\n") || ::chmod(setting.c_str(), 0644) != 0) {
        Fatal("cannot write " + setting);
    }
    ::setenv("RUXELAB_CONFIG_DIR", config.c_str(), 1);
    std::vector<char> buffer(64 * 1024, 0);
    uint64_t sink = 0;
    for (const uint32_t n : sizes) {
        const std::string dir = context.Dir() + "/contacts-" + std::to_string(n);
        const std::vector<std::string> paths = MakeCardDirectory(dir, n);
        ::setenv("RUXELAB_VCARD_DIRS", dir.c_str(), 1);
        const TimedOp load = [&] {
            const Clock::time_point start = Clock::now();
            AbSession* session = nullptr;
            AddrBook* book = nullptr;
            const int32_t opened = ruxelInitWAB(&session, 0, nullptr);
            if (opened != RUXEL_OK) {
                std::fprintf(stderr, "ruxelInitWAB: %d\n", opened);
                return -1.0;
            }
            ruxelInitAddrBook(&book);
            const int32_t status = ruxelLoadWAB(session, book);
            // A card with a home fax gives a second destination.
            const bool ok = status == RUXEL_OK && book->AddrCount >= n;
            if (!ok) {
                std::fprintf(stderr, "ruxelLoadWAB: %d, %u addresses from %u cards\n", status,
                             book->AddrCount, n);
            }
            ruxelExitAddrBook(book);
            ruxelExitWAB(session);
            const double s = Since(start);
            return ok ? s : -1.0;
        };
        const TimedOp parse = [&] {
            const Clock::time_point start = Clock::now();
            for (const std::string& path : paths) {
                const int64_t got = OpenLockReadClose(path, buffer.data(), buffer.size() - 1);
                if (got <= 0) return -1.0;
                buffer[static_cast<std::size_t>(got)] = '\0';
                if (eds.parse(buffer.data(), static_cast<std::size_t>(got), sink) < 10) return -1.0;
            }
            return Since(start);
        };
        const std::string key = "wab_vcard_dir/" + std::to_string(n);
        out[key] = RunPaired(rounds, 1, load, parse);
        const PairedResult& r = out[key];
        if (r.ok) {
            std::fprintf(stderr,
                         "%-20s %2d rounds  ruxelLoadWAB %9.1f ms (%.2f us/card)  EDS parse %9.1f "
                         "ms  ratio %.3f [%.3f - %.3f]\n",
                         key.c_str(), r.rounds, r.librarySeconds * 1e3, r.librarySeconds * 1e6 / n,
                         r.limitSeconds * 1e3, r.ratio, r.ratioLow, r.ratioHigh);
        } else {
            std::fprintf(stderr, "%-20s failed: %s\n", key.c_str(), r.error.c_str());
        }
        std::filesystem::remove_all(dir);
    }
}

}  // namespace ruxel::bench
