// The peer a user could pick for importing stand-alone cards: Debian's
// python3-vobject, run on the same card files in the same run.
#pragma once

#include <string>

namespace ruxel::bench {

struct PeerResult {
    bool ok = false;
    double cardsPerSecond = 0;
    std::string error;
};

// Runs bench/vobject_read_cards.py with /usr/bin/python3 on every *.vcf of
// directory, `rounds` times over.
PeerResult RunVobjectPeer(const std::string& directory, int rounds);

}  // namespace ruxel::bench
