// The test provider's state, kept in the test program.
#include "wab/provider_state.h"

#include <cstdlib>
#include <sstream>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace wabtest {

#ifdef _WIN32
namespace {
// The winpthread DLL of the test providers, loaded once for the whole
// program: a provider loaded and unloaded again and again then finds it
// started already, instead of starting it anew at every load, which would
// use up the thread-local storage slots (see tests/wab/extra.cmake).
[[maybe_unused]] const HMODULE kProviderThreads = LoadLibraryA("libwinpthread-1.dll");
}  // namespace
#endif

void State::Reset() {
    // The load counts survive only while the provider is loaded.
    const bool loaded = account.loads != account.unloads;
    const int loads = loaded ? account.loads : 0;
    const int unloads = loaded ? account.unloads : 0;
    for (auto& [buffer, record] : buffers) {
        for (void* part : record.parts) std::free(part);
        std::free(buffer);
    }
    buffers.clear();
    objects.clear();
    objectByHandle.clear();
    entries.clear();
    dialogs.clear();
    nextDialog = 0;
    faults = Faults{};
    account = Account{};
    account.loads = loads;
    account.unloads = unloads;
    pabId = "PAB";
    Entry& pab = entries[pabId];
    pab.type = RUXEL_OBJ_CONTAINER;
    pab.displayName = "Personal address book";
}

std::string State::Describe() const {
    std::ostringstream out;
    out << account.liveBuffers.size() << " buffer(s) not given back, " << account.liveObjects.size()
        << " object(s) not released";
    for (const auto& [handle, what] : account.liveObjects) out << " [" << what << "]";
    out << ", " << account.badFrees << " bad free(s), " << account.badReleases << " bad release(s)";
    return out.str();
}

}  // namespace wabtest

extern "C" RUXEL_TEST_EXPORT wabtest::State* RuxelTestProviderState() {
    static wabtest::State state;
    return &state;
}
