// Registration of the benchmark families (each in a file of its own).
#pragma once

#include <cstdint>
#include <vector>

namespace ruxel::bench {

// load, limit_read, save, limit_write per size; load_vcard, save_vcard.
void RegisterFileBenchmarks(const std::vector<uint32_t>& sizes);
// add_address, delete_front, delete_back, add_group, delete_group,
// add_select_dial, save_members, save_flags7 per size.
void RegisterStoreBenchmarks(const std::vector<uint32_t>& sizes);
// check_group50, classify.
void RegisterCheckBenchmarks();

}  // namespace ruxel::bench
