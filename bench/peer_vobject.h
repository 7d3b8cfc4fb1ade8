// The peer a user could pick for importing stand-alone cards: Debian's
// python3-vobject, run on the same card files as the library. The peer runs
// as a server process that imports all cards once per request, so that the
// benchmark can alternate its rounds with the library's own.
#pragma once

#include <sys/types.h>

#include <string>

namespace ruxel::bench {

class VobjectPeer {
 public:
    VobjectPeer() = default;
    VobjectPeer(const VobjectPeer&) = delete;
    VobjectPeer& operator=(const VobjectPeer&) = delete;
    // Ends the server.
    ~VobjectPeer();

    // Starts bench/vobject_read_cards.py with /usr/bin/python3 on every
    // *.vcf of directory and waits until its untimed first round is done.
    // False (error() tells) when it cannot.
    bool Start(const std::string& directory);
    // One timed round of the peer: seconds per card, negative on failure.
    double Round();
    const std::string& error() const { return error_; }

 private:
    bool ReadLine(std::string& line);
    void Stop();

    pid_t pid_ = -1;
    int toPeer_ = -1;
    int fromPeer_ = -1;
    std::string pending_;
    std::string error_;
};

}  // namespace ruxel::bench
