// Registration of the benchmark families (each in a file of its own).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "paired.h"

namespace ruxel::bench {

// save_vcard.
void RegisterFileBenchmarks();
// delete_front, delete_back, add_group, delete_group, add_select_dial,
// save_members, save_flags7, limit_move per size.
void RegisterStoreBenchmarks(const std::vector<uint32_t>& sizes);
// The paired figures (paired_benchmarks.cpp): load/N and save/N per size,
// add_address/N per size of the book operations, vcard_peer (when withPeer)
// and vcard_floor.
std::map<std::string, PairedResult> RunPairedBenchmarks(const std::vector<uint32_t>& sizes,
                                                        const std::vector<uint32_t>& opsSizes,
                                                        int rounds, bool withPeer);
// wab_vcard_dir/N per size: ruxelLoadWAB of a directory of N card files
// through the vCard directory provider against Evolution Data Server's
// parser parsing the same files (provider_benchmarks.cpp).
void RunProviderBenchmarks(const std::vector<uint32_t>& sizes, int rounds,
                           std::map<std::string, PairedResult>& out);
// check_group50, classify.
void RegisterCheckBenchmarks();

}  // namespace ruxel::bench
