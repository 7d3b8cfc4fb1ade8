// Debian's C vCard parsers as anchors of the card import, each built only
// when its -dev package is installed: Evolution Data Server's EVCard
// (libebook-contacts1.2-dev), libvformat (libvformat-dev) and libvc
// (libvc-dev). A peer parses the bytes of one card file, read by the caller
// with the same system calls as the library's import, and reads every value
// of every property it found (their lengths summed into sink, so that
// nothing is skipped).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ruxel::bench {

struct CardPeer {
    const char* name;
    // bytes holds size bytes and a NUL after them; the parser may change
    // them. Returns the number of properties seen, or -1 on failure.
    long (*parse)(char* bytes, std::size_t size, uint64_t& sink);
};

// The peers built into this program, fastest known first.
std::vector<CardPeer> CardPeers();

// Evolution Data Server's parser parsing alone (e_vcard_new_from_string and
// the attribute list, which makes it parse; no value read); parse is null
// when it is not built in.
CardPeer EdsParseOnly();

}  // namespace ruxel::bench
