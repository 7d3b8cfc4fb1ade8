// Fuzzes the vCard reader and writer. The input is a vCard file: it is read
// from memory and through ruxelLoadVCard from a real file (the two must give
// the same record), written back with ruxelSaveVCard and read again. Fields
// that hold none of the separators the format does not escape must come
// back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/text.h"
#include "files/card_file.h"
#include "fuzz_support.h"
#include "platform/platform.h"
#include "ruxelab.h"

namespace {

using ruxel::fuzz::Require;
using ruxel::fuzz::Scratch;

void CheckOne(std::string_view bytes, bool roundTrip) {
    // From memory, as the book loader reads each card.
    ruxel::CardFile channel;
    AddrData inMemory;
    std::memset(&inMemory, 0, sizeof inMemory);
    channel.OpenBytes(bytes);
    const bool hasCard = channel.ReadNextAddress(inMemory) == RUXEL_OK;
    channel.CloseIfOpen();
    // Every text field stays a terminated string of its size.
    Require(inMemory.Name[sizeof inMemory.Name - 1] == '\0', "name terminated");
    Require(inMemory.Street[sizeof inMemory.Street - 1] == '\0', "street terminated");
    Require(inMemory.DeviceAddress[sizeof inMemory.DeviceAddress - 1] == '\0', "device terminated");

    // From a file, through the export.
    const Scratch& scratch = Scratch::Get();
    const std::string in = scratch.Path("in.vcf");
    scratch.Put(in, bytes);
    AddrData loaded;
    std::memset(&loaded, 0x5A, sizeof loaded);
    Require(ruxelLoadVCard(in.c_str(), &loaded) == RUXEL_OK, "a readable file loads");
    if (hasCard) {
        Require(std::memcmp(&loaded, &inMemory, RUXEL_ADDR_PUBLIC_SIZE) == 0,
                "file and memory read alike");
    } else {
        const AddrData zero{};
        Require(std::memcmp(&loaded, &zero, RUXEL_ADDR_PUBLIC_SIZE) == 0,
                "no card gives a zero record");
    }

    const std::string out = scratch.Path("out.vcf");
    Require(ruxelSaveVCard(out.c_str(), &loaded) == RUXEL_OK, "a record saves");
    AddrData back;
    Require(ruxelLoadVCard(out.c_str(), &back) == RUXEL_OK, "a saved card loads");
    if (roundTrip && hasCard) ruxel::fuzz::CheckCardRoundTrip(loaded, back, false);
    Require(ruxelGetLastError() == 0, "no failure left a last error");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ruxel::fuzz::CheckUnderBothCodePages(data, size, CheckOne);
}
