// The library's work held against its limits, each pair timed alternately
// in this process (see paired.h):
//   load/N        ruxelInitAddrBook + ruxelLoadAddrBookEx + ruxelExitAddrBook
//                 against the tight reader of the same file into the same
//                 records (tight_reader.h), checked equal before timing;
//   save/N        ruxelSaveAddrBookEx (flags 1) against the same durable
//                 replacement done by hand: lock the target, write a new file
//                 in the same directory, fsync, rename, fsync the directory;
//   add_address/N N ruxelAddAddrData into an emptied book against writing N
//                 records into fresh memory;
//   vcard_peer    ruxelLoadVCard of 1,000 card files written by
//                 ruxelSaveVCard against python3-vobject importing the same
//                 files;
//   vcard_floor   ruxelLoadVCard of 1,000 realistic cards (realistic_cards.h)
//                 against the system calls of an import alone (open, fstat,
//                 flock, read, close);
//   vcard_eds, vcard_libvc, vcard_libvformat
//                 the same imports against Debian's C vCard parsers reading
//                 the same files with those system calls (card_peers.h),
//                 each built in when its -dev package is installed.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_context.h"
#include "benchmarks.h"
#include "book/addr_book.h"
#include "card_peers.h"
#include "paired.h"
#include "peer_vobject.h"
#include "physical_limits.h"
#include "ruxelab.h"
#include "tight_reader.h"

namespace ruxel::bench {

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

void Report(const std::string& name, const PairedResult& r) {
    if (!r.ok) {
        std::fprintf(stderr, "%-18s failed: %s\n", name.c_str(), r.error.c_str());
        return;
    }
    std::fprintf(stderr,
                 "%-18s %2d rounds  library %10.3f ms  limit %10.3f ms  ratio %.3f [%.3f - %.3f]\n",
                 name.c_str(), r.rounds, r.librarySeconds * 1e3, r.limitSeconds * 1e3, r.ratio,
                 r.ratioLow, r.ratioHigh);
}

// Repetitions per round, so that a round of a small book lasts long enough
// to time.
int RepeatFor(uint32_t n, uint32_t work) { return static_cast<int>(work / n > 1 ? work / n : 1); }

PairedResult PairLoad(const Dataset& data, int rounds) {
    ruxelSetSettingFile(data.settingsPath.c_str());
    PairedResult r;
    // The anchor must fill the very records the library does.
    {
        AddrBook* book = nullptr;
        ruxelInitAddrBook(&book);
        TightBook tight;
        const bool read = TightLoad(data.bookPath, tight);
        const int32_t status = ruxelLoadAddrBookEx(book, data.bookPath.c_str(), 0);
        const std::string differs = !read                ? "the tight reader failed"
                                    : status != RUXEL_OK ? "the load failed"
                                                         : CompareWithLibrary(book, tight);
        TightFree(tight);
        ruxelExitAddrBook(book);
        if (!differs.empty()) {
            r.error = "tight reader and library disagree: " + differs;
            return r;
        }
    }
    // A book made, loaded and given back: what a program pays for a load.
    const TimedOp load = [&] {
        const Clock::time_point start = Clock::now();
        AddrBook* book = nullptr;
        ruxelInitAddrBook(&book);
        const int32_t status = ruxelLoadAddrBookEx(book, data.bookPath.c_str(), 0);
        const bool ok = status == RUXEL_OK && book->AddrCount == data.n;
        ruxelExitAddrBook(book);
        const double s = Since(start);
        return ok ? s : -1.0;
    };
    const TimedOp tight = [&] {
        const Clock::time_point start = Clock::now();
        TightBook book;
        const bool ok = TightLoad(data.bookPath, book) && book.addrCount == data.n;
        TightFree(book);
        const double s = Since(start);
        return ok ? s : -1.0;
    };
    return RunPaired(rounds, RepeatFor(data.n, 100000), load, tight);
}

PairedResult PairSave(const Dataset& data, int rounds) {
    ruxelSetSettingFile(data.settingsPath.c_str());
    AddrBook* book = nullptr;
    ruxelInitAddrBook(&book);
    FillBook(*book, data.book, &data.book.selectDial);
    const std::string dir = BenchContext::Get().Dir();
    const std::string out = dir + "/saved-" + std::to_string(data.n) + ".txt";
    const std::string limitOut = dir + "/limit-" + std::to_string(data.n) + ".txt";
    const std::vector<char> bytes = ReadWholeFile(data.bookPath);
    // Both sides replace a file that is there.
    const TimedOp save = [&] {
        const Clock::time_point start = Clock::now();
        const int32_t status = ruxelSaveAddrBookEx(book, out.c_str(), RUXEL_SAVE_BOOK);
        const double s = Since(start);
        return status != RUXEL_OK || FileSize(out) != data.fileBytes ? -1.0 : s;
    };
    const TimedOp write = [&] {
        const Clock::time_point start = Clock::now();
        const bool ok = DurableReplace(dir, limitOut, bytes);
        const double s = Since(start);
        return ok ? s : -1.0;
    };
    PairedResult r = RunPaired(rounds, RepeatFor(data.n, 10000), save, write);
    ::unlink(out.c_str());
    ::unlink(limitOut.c_str());
    ruxelExitAddrBook(book);
    return r;
}

PairedResult PairAdd(const Dataset& data, int rounds) {
    AddrBook* book = nullptr;
    ruxelInitAddrBook(&book);
    const std::size_t bytes = std::size_t{data.n} * sizeof(AddrData);
    const AddrData record = data.book.addresses.front();
    const TimedOp add = [&] {
        ruxelResetAddrBook(book);
        const Clock::time_point start = Clock::now();
        for (uint32_t i = 0; i < data.n; ++i) {
            if (ruxelAddAddrData(book, &data.book.addresses[i]) != RUXEL_OK) return -1.0;
        }
        return Since(start) / data.n;
    };
    const TimedOp fill = [&] {
        void* memory = FreshMemory(bytes);
        if (memory == nullptr) return -1.0;
        auto* records = static_cast<AddrData*>(memory);
        const Clock::time_point start = Clock::now();
        for (uint32_t i = 0; i < data.n; ++i) records[i] = record;
        const double s = Since(start) / data.n;
        // Keeps the stores.
        if (records[data.n - 1].SendMode != record.SendMode) return -1.0;
        ReleaseMemory(memory, bytes);
        return s;
    };
    PairedResult r = RunPaired(rounds, RepeatFor(data.n, 100000), add, fill);
    ruxelExitAddrBook(book);
    return r;
}

// Seconds per card of importing every card file once, negative on failure.
double ImportCards(const std::vector<std::string>& cards) {
    AddrData out;
    const Clock::time_point start = Clock::now();
    for (const std::string& path : cards) {
        if (ruxelLoadVCard(path.c_str(), &out) != RUXEL_OK) return -1;
    }
    return Since(start) / static_cast<double>(cards.size());
}

double OpenCards(const std::vector<std::string>& cards, std::vector<char>& buffer) {
    const Clock::time_point start = Clock::now();
    for (const std::string& path : cards) {
        if (OpenLockReadClose(path, buffer.data(), buffer.size()) <= 0) return -1;
    }
    return Since(start) / static_cast<double>(cards.size());
}

// Seconds per card of one C peer reading every card file with the system
// calls of an import and parsing it; negative on failure.
double PeerCards(const CardPeer& peer, const std::vector<std::string>& cards,
                 std::vector<char>& buffer, uint64_t& sink) {
    const Clock::time_point start = Clock::now();
    for (const std::string& path : cards) {
        const int64_t n = OpenLockReadClose(path, buffer.data(), buffer.size() - 1);
        if (n <= 0) return -1;
        buffer[static_cast<std::size_t>(n)] = '\0';
        if (peer.parse(buffer.data(), static_cast<std::size_t>(n), sink) < 10) return -1;
    }
    return Since(start) / static_cast<double>(cards.size());
}

// The library, the floor, the C peers and python3-vobject in turn, round
// by round.
void PairCards(int rounds, bool withPeer, std::map<std::string, PairedResult>& out) {
    BenchContext& context = BenchContext::Get();
    const std::vector<std::string>& cards = context.CardFiles();
    std::vector<char> buffer(64 * 1024, 0);
    VobjectPeer peer;
    const std::vector<std::string>& plainCards = context.PlainCardFiles();
    bool peerOk = withPeer && peer.Start(context.PlainCardDir());
    if (withPeer && !peerOk) {
        out["vcard_peer"].error = peer.error();
    }
    uint64_t sink = 0;
    std::vector<CardPeer> cPeers;
    for (const CardPeer& c : CardPeers()) {
        if (PeerCards(c, cards, buffer, sink) < 0) {
            out[std::string("vcard_") + c.name].error = "cannot parse the cards";
        } else {
            cPeers.push_back(c);
        }
    }
    // The library side runs a few times per round: a round of 1,000 cards
    // takes it milliseconds, the python peer's takes a second.
    constexpr int kLibraryRepeat = 5;
    ImportCards(cards);
    OpenCards(cards, buffer);
    std::vector<double> lib, floor, py, plainLib, peerRatios, floorRatios;
    std::vector<std::vector<double>> cTimes(cPeers.size()), cRatios(cPeers.size());
    for (int r = 0; r < rounds; ++r) {
        if (peerOk) {
            const double p = peer.Round();
            if (p < 0) {
                out["vcard_peer"].error = peer.error();
                peerOk = false;
            } else {
                py.push_back(p);
            }
        }
        double l = 0, f = 0;
        std::vector<double> c(cPeers.size(), 0.0);
        for (int k = 0; k < kLibraryRepeat; ++k) {
            const double a = ImportCards(cards);
            const double b = OpenCards(cards, buffer);
            if (a < 0 || b < 0) return;
            l += a / kLibraryRepeat;
            f += b / kLibraryRepeat;
            for (std::size_t j = 0; j < cPeers.size(); ++j) {
                const double t = PeerCards(cPeers[j], cards, buffer, sink);
                if (t < 0) return;
                c[j] += t / kLibraryRepeat;
            }
        }
        lib.push_back(l);
        floor.push_back(f);
        floorRatios.push_back(f / l);
        for (std::size_t j = 0; j < cPeers.size(); ++j) {
            cTimes[j].push_back(c[j]);
            cRatios[j].push_back(c[j] / l);
        }
        if (peerOk) {
            // The library on python's cards, in the same round.
            double lp = 0;
            for (int k = 0; k < kLibraryRepeat; ++k) {
                const double a = ImportCards(plainCards);
                if (a < 0) return;
                lp += a / kLibraryRepeat;
            }
            plainLib.push_back(lp);
            peerRatios.push_back(py.back() / lp);
        }
    }
    auto fill = [&](PairedResult& result, const std::vector<double>& limit,
                    const std::vector<double>& ratios, const std::vector<double>& library) {
        result.ok = true;
        result.rounds = static_cast<int>(ratios.size());
        result.librarySeconds = Median(library);
        result.limitSeconds = Median(limit);
        result.ratio = Median(ratios);
        result.ratioLow = *std::min_element(ratios.begin(), ratios.end());
        result.ratioHigh = *std::max_element(ratios.begin(), ratios.end());
    };
    fill(out["vcard_floor"], floor, floorRatios, lib);
    Report("vcard_floor", out["vcard_floor"]);
    for (std::size_t j = 0; j < cPeers.size(); ++j) {
        const std::string key = std::string("vcard_") + cPeers[j].name;
        fill(out[key], cTimes[j], cRatios[j], lib);
        Report(key, out[key]);
    }
    if (peerOk && !peerRatios.empty()) {
        fill(out["vcard_peer"], py, peerRatios, plainLib);
        Report("vcard_peer", out["vcard_peer"]);
    }
}

}  // namespace

std::map<std::string, PairedResult> RunPairedBenchmarks(const std::vector<uint32_t>& sizes,
                                                        const std::vector<uint32_t>& opsSizes,
                                                        int rounds, bool withPeer) {
    std::map<std::string, PairedResult> out;
    BenchContext& context = BenchContext::Get();
    for (const uint32_t n : sizes) {
        context.KeepOnly(n);
        const Dataset& data = context.Data(n);
        const std::string suffix = "/" + std::to_string(n);
        out["load" + suffix] = PairLoad(data, rounds);
        Report("load" + suffix, out["load" + suffix]);
        out["save" + suffix] = PairSave(data, rounds);
        Report("save" + suffix, out["save" + suffix]);
    }
    for (const uint32_t n : opsSizes) {
        context.KeepOnly(n);
        const std::string key = "add_address/" + std::to_string(n);
        out[key] = PairAdd(context.Data(n), rounds);
        Report(key, out[key]);
    }
    PairCards(rounds, withPeer, out);
    return out;
}

}  // namespace ruxel::bench
