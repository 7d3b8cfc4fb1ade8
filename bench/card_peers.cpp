/*
 * Wraps up to three C vCard parsers behind one function signature, so that a caller can time them
 * alike. Each wrapper parses one card from memory, walks the result, adds to sink and frees the
 * parsed card before it returns the property count, or returns -1 when parsing fails. The build
 * macros decide which wrappers exist; CardPeers lists one per macro and is empty when none is
 * defined.
 */
#include "card_peers.h"

#include <cstdio>
#include <cstring>

#if defined(RUXELAB_BENCH_EDS)
#include <libebook-contacts/libebook-contacts.h>
#endif
#if defined(RUXELAB_BENCH_VFORMAT)
#include <vf_iface.h>
#endif
#if defined(RUXELAB_BENCH_VC)
#include <vc.h>
// libvc's scanner echoes what it does not match to this stream (stdout
// unless told otherwise).
extern "C" FILE* yyout;
#endif

namespace ruxel::bench {

namespace {

#if defined(RUXELAB_BENCH_EDS)
// e_vcard_new_from_string, then every attribute and each of its values
// (EVCard parses on the first look at the attributes).
long ParseEds(char* bytes, std::size_t, uint64_t& sink) {
    // No length is passed, so the parser relies on the NUL that the caller puts after the bytes.
    EVCard* card = e_vcard_new_from_string(bytes);
    if (card == nullptr) return -1;
    long properties = 0;
    for (GList* a = e_vcard_get_attributes(card); a != nullptr; a = a->next) {
        auto* attribute = static_cast<EVCardAttribute*>(a->data);
        ++properties;
        sink += std::strlen(e_vcard_attribute_get_name(attribute));
        for (GList* v = e_vcard_attribute_get_values(attribute); v != nullptr; v = v->next) {
            sink += std::strlen(static_cast<const char*>(v->data));
        }
    }
    // The attributes and values walked above belong to the card, so their lists are not freed on
    // their own.
    g_object_unref(card);
    return properties;
}

long ParseEdsOnly(char* bytes, std::size_t, uint64_t& sink) {
    EVCard* card = e_vcard_new_from_string(bytes);
    if (card == nullptr) return -1;
    // Counting the list reads no name or value, so the extra time ParseEds takes is the cost of
    // reading them.
    const long properties = static_cast<long>(g_list_length(e_vcard_get_attributes(card)));
    sink += static_cast<uint64_t>(properties);
    g_object_unref(card);
    return properties;
}
#endif

#if defined(RUXELAB_BENCH_VFORMAT)
long ParseVformat(char* bytes, std::size_t size, uint64_t& sink) {
    VF_OBJECT_T* object = nullptr;
    VF_PARSER_T* parser = nullptr;
    if (!vf_parse_init(&parser, &object)) return -1;
    const bool parsed = vf_parse_text(parser, bytes, static_cast<int>(size));
    // vf_parse_end stands first in the condition so that it runs even when the text did not parse.
    // An object left by a failed parse is still deleted.
    if (!vf_parse_end(parser) || !parsed || object == nullptr) {
        if (object != nullptr) vf_delete_object(object, TRUE);
        return -1;
    }
    long properties = 0;
    VF_PROP_T* prop = nullptr;
    if (vf_get_property(&prop, object, VFGP_FIND, nullptr, "*", nullptr)) {
        do {
            ++properties;
            // A property can hold several values, and a null ends them: with two values, k = 0 and
            // k = 1 add their lengths and k = 2 leaves the loop.
            for (uint32_t k = 0;; ++k) {
                const char* value = vf_get_prop_value_string(prop, k);
                if (value == nullptr) break;
                sink += std::strlen(value);
            }
        } while (vf_get_next_property(&prop));
    }
    vf_delete_object(object, TRUE);
    return properties;
}
#endif

#if defined(RUXELAB_BENCH_VC)
// libvc reads from a stream: the bytes through fmemopen.
long ParseVc(char* bytes, std::size_t size, uint64_t& sink) {
    // Opened on the first call and kept for the whole run, so later timed calls do not pay for it.
    // If the open fails, yyout stays as it was.
    static FILE* const echo = std::fopen("/dev/null", "w");
    if (echo != nullptr) yyout = echo;
    FILE* stream = ::fmemopen(bytes, size, "r");
    if (stream == nullptr) return -1;
    vc_component* card = parse_vcard_file(stream);
    // Closed before the null check, so the stream is released after a failed parse too.
    std::fclose(stream);
    if (card == nullptr) return -1;
    long properties = 0;
    // The walk starts at the component the parser returned, so that one is counted as well. A
    // component without a value counts but adds nothing to sink.
    for (vc_component* c = card; c != nullptr; c = vc_get_next(c)) {
        ++properties;
        if (const char* value = vc_get_value(c)) sink += std::strlen(value);
    }
    vc_delete_deep(card);
    return properties;
}
#endif

}  // namespace

std::vector<CardPeer> CardPeers() {
    std::vector<CardPeer> peers;
#if defined(RUXELAB_BENCH_EDS)
    // PairCards puts "vcard_" before these names to form its result keys, so renaming a peer
    // renames its figure.
    peers.push_back({"eds", ParseEds});
#endif
#if defined(RUXELAB_BENCH_VC)
    peers.push_back({"libvc", ParseVc});
#endif
#if defined(RUXELAB_BENCH_VFORMAT)
    peers.push_back({"libvformat", ParseVformat});
#endif
    return peers;
}

CardPeer EdsParseOnly() {
#if defined(RUXELAB_BENCH_EDS)
    return {"eds_parse", ParseEdsOnly};
#else
    return {"eds_parse", nullptr};
#endif
}

}  // namespace ruxel::bench
