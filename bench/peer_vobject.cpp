#include "peer_vobject.h"

#include <cstdio>

#ifndef RUXELAB_BENCH_DIR
#error "RUXELAB_BENCH_DIR must name the bench source folder"
#endif

namespace ruxel::bench {

PeerResult RunVobjectPeer(const std::string& directory, int rounds) {
    PeerResult result;
    // The python3 on PATH may be another interpreter without vobject.
    const std::string command = "/usr/bin/python3 '" RUXELAB_BENCH_DIR "/vobject_read_cards.py' '" +
                                directory + "' " + std::to_string(rounds) + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        result.error = "cannot start /usr/bin/python3";
        return result;
    }
    std::string out;
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) out += chunk;
    const int rc = ::pclose(pipe);
    long long cards = 0;
    double seconds = 0;
    if (rc != 0 || std::sscanf(out.c_str(), "%lld %lf", &cards, &seconds) != 2 || seconds <= 0) {
        result.error = "vobject run failed: " + out;
        return result;
    }
    result.cardsPerSecond = static_cast<double>(cards) / seconds;
    result.ok = true;
    return result;
}

}  // namespace ruxel::bench
