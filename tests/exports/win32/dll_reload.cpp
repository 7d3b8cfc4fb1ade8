// A host that loads ruxelab.dll for each job and frees it afterwards: every
// load must start from the library's initial state, and thousands of loads
// in one process must leave its handles, thread-local slots and private
// memory where they were. RUXELAB_RELOAD_CYCLES sets the number of cycles.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_test_util.h"
#include "ruxelab.h"

#ifndef RUXELAB_DLL
#define RUXELAB_DLL ""
#endif

namespace {

using ruxel::test::TempDir;

// The exports one cycle calls, looked up in a freshly loaded module.
struct Exports {
    decltype(&ruxelInitAddrBook) init = nullptr;
    decltype(&ruxelAddAddrData) add = nullptr;
    decltype(&ruxelSaveAddrBook) save = nullptr;
    decltype(&ruxelLoadAddrBook) load = nullptr;
    decltype(&ruxelGetAddrDataNum) count = nullptr;
    decltype(&ruxelExitAddrBook) exit = nullptr;
    decltype(&ruxelSetSettingFile) setSettings = nullptr;
    decltype(&ruxelGetLastError) lastError = nullptr;
};

template <typename F>
bool Find(HMODULE module, const char* name, F& out) {
    FARPROC address = GetProcAddress(module, name);
    static_assert(sizeof address == sizeof out);
    std::memcpy(&out, &address, sizeof out);
    return out != nullptr;
}

bool FindAll(HMODULE module, Exports& e) {
    return Find(module, "ruxelInitAddrBook", e.init) && Find(module, "ruxelAddAddrData", e.add) &&
           Find(module, "ruxelSaveAddrBook", e.save) && Find(module, "ruxelLoadAddrBook", e.load) &&
           Find(module, "ruxelGetAddrDataNum", e.count) &&
           Find(module, "ruxelExitAddrBook", e.exit) &&
           Find(module, "ruxelSetSettingFile", e.setSettings) &&
           Find(module, "ruxelGetLastError", e.lastError);
}

// One job of the host: load, check that the state is a first load's, set
// the settings path, save and load a book, leave a last error behind, free.
// Returns "" or what went wrong.
std::string Cycle(const TempDir& dir) {
    HMODULE module = LoadLibraryA(RUXELAB_DLL);
    if (module == nullptr) return "LoadLibraryA failed: " + std::to_string(GetLastError());
    std::string fault;
    Exports e;
    if (!FindAll(module, e)) {
        fault = "an export is missing";
    } else {
        // A path that does not fit is refused and hands back the buffer
        // unchanged: a look at the path without setting it.
        const std::string tooLong(300, 'x');
        const char* path = e.setSettings(tooLong.c_str());
        const int32_t lastError = e.lastError();
        AddrBook* book = nullptr;
        AddrBook* again = nullptr;
        AddrData entry{};
        std::strcpy(entry.Name, "Reload");
        std::strcpy(entry.FaxNumber, "+1 555 0100");
        int32_t count = -1;
        const std::string bookPath = dir / "book.txt";
        if (path == nullptr || path[0] != '\0') {
            fault = std::string("the settings path survived a reload: ") + (path ? path : "null");
        } else if (lastError != 0) {
            fault = "the last error survived a reload: " + std::to_string(lastError);
        } else if (e.setSettings((dir / "settings.ini").c_str()) == nullptr ||
                   e.init(&book) != RUXEL_OK || e.add(book, &entry) != RUXEL_OK ||
                   e.save(book, bookPath.c_str()) != RUXEL_OK || e.init(&again) != RUXEL_OK ||
                   e.load(again, bookPath.c_str()) != RUXEL_OK ||
                   e.count(again, &count) != RUXEL_OK || count != 1) {
            fault = "a call failed (count " + std::to_string(count) + ")";
        } else if (e.load(again, (dir / "missing\\book.txt").c_str()) != RUXEL_E_FILE_OPEN) {
            fault = "a load in a missing directory did not fail";
        }
        if (book != nullptr) e.exit(book);
        if (again != nullptr) e.exit(again);
    }
    if (!FreeLibrary(module)) fault += " FreeLibrary failed";
    return fault;
}

// What a leak per load would make grow.
struct Footprint {
    DWORD handles = 0;
    // The value of a handle opened now: the system gives the lowest free
    // entry of the handle table, so handles left open push it up.
    uintptr_t newHandle = 0;
    DWORD tlsIndex = 0;
    SIZE_T privateBytes = 0;
};

// The committed private memory of the process: the system's count where it
// keeps one, else the sum of the committed private regions (Wine reports
// no count).
SIZE_T PrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(GetCurrentProcess(),
                             reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                             sizeof counters) &&
        counters.PrivateUsage != 0) {
        return counters.PrivateUsage;
    }
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION region;
    const char* at = nullptr;
    while (VirtualQuery(at, &region, sizeof region) == sizeof region) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        if (next <= at) break;
        at = next;
    }
    return total;
}

Footprint Measure() {
    Footprint f;
    GetProcessHandleCount(GetCurrentProcess(), &f.handles);
    HANDLE probe = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    f.newHandle = reinterpret_cast<uintptr_t>(probe);
    if (probe != nullptr) CloseHandle(probe);
    // A slot taken for good by each load would push the next free index up.
    f.tlsIndex = TlsAlloc();
    if (f.tlsIndex != TLS_OUT_OF_INDEXES) TlsFree(f.tlsIndex);
    f.privateBytes = PrivateBytes();
    return f;
}

int CyclesWanted() {
    const char* text = std::getenv("RUXELAB_RELOAD_CYCLES");
    const int n = text != nullptr ? std::atoi(text) : 0;
    return n > 100 ? n : 3000;
}

// Address space taken in large pieces, so that only allocations smaller
// than a piece can succeed while it is held.
class AddressSpaceSqueeze {
 public:
    explicit AddressSpaceSqueeze(SIZE_T piece) {
        for (;;) {
            void* p = VirtualAlloc(nullptr, piece, MEM_RESERVE, PAGE_NOACCESS);
            if (p == nullptr) break;
            held_.push_back(p);
        }
    }
    ~AddressSpaceSqueeze() {
        for (void* p : held_) VirtualFree(p, 0, MEM_RELEASE);
    }
    AddressSpaceSqueeze(const AddressSpaceSqueeze&) = delete;
    AddressSpaceSqueeze& operator=(const AddressSpaceSqueeze&) = delete;

 private:
    std::vector<void*> held_;
};

// A load whose settings file holds a line too long for the memory left
// throws inside the library (and is reported as -21105): the first
// exception of a load makes the runtime take a thread-local slot, which
// the unload must give back.
TEST(DllReload, LoadsThatFailForWantOfMemoryLeaveNoSlotBehind) {
    TempDir dir;
    const std::string settings = dir / "settings.ini";
    {
        std::ofstream out(settings, std::ios::binary);
        out << "[DIALLIST]\r\nLIST=";
        const std::string chunk(1 << 20, '7');
        for (int i = 0; i < 48; ++i) out << chunk;
        out << "\r\n";
    }
    const std::string bookPath = dir / "book.txt";
    DWORD slotAfterFirst = 0;
    for (int i = 0; i < 40; ++i) {
        HMODULE module = LoadLibraryA(RUXELAB_DLL);
        ASSERT_NE(module, nullptr);
        Exports e;
        ASSERT_TRUE(FindAll(module, e));
        e.setSettings(settings.c_str());
        AddrBook* book = nullptr;
        ASSERT_EQ(e.init(&book), RUXEL_OK);
        int32_t status = 0;
        {
            const AddressSpaceSqueeze squeeze(16u << 20);
            status = e.load(book, bookPath.c_str());
        }
        e.exit(book);
        ASSERT_TRUE(FreeLibrary(module));
        ASSERT_EQ(status, RUXEL_E_ALLOC_SELECT_DIAL) << "cycle " << i;
        const DWORD slot = Measure().tlsIndex;
        ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
        if (i == 0) slotAfterFirst = slot;
        EXPECT_EQ(slot, slotAfterFirst) << "cycle " << i;
    }
}

TEST(DllReload, EveryLoadStartsFromTheInitialState) {
    TempDir dir;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Cycle(dir), "") << "cycle " << i;
}

TEST(DllReload, ThousandsOfLoadsKeepHandlesSlotsAndMemoryFlat) {
    TempDir dir;
    const int cycles = CyclesWanted();
    Footprint early;
    const DWORD start = GetTickCount();
    for (int i = 1; i <= cycles; ++i) {
        const std::string fault = Cycle(dir);
        ASSERT_EQ(fault, "") << "cycle " << i;
        if (i == 100) early = Measure();
    }
    const Footprint late = Measure();
    const DWORD elapsed = GetTickCount() - start;
    std::printf(
        "%d cycles in %lu ms; after 100 / after %d: handle count %lu / %lu, new handle "
        "%lu / %lu, TLS index %lu / %lu, private bytes %lu / %lu\n",
        cycles, static_cast<unsigned long>(elapsed), cycles,
        static_cast<unsigned long>(early.handles), static_cast<unsigned long>(late.handles),
        static_cast<unsigned long>(early.newHandle), static_cast<unsigned long>(late.newHandle),
        static_cast<unsigned long>(early.tlsIndex), static_cast<unsigned long>(late.tlsIndex),
        static_cast<unsigned long>(early.privateBytes),
        static_cast<unsigned long>(late.privateBytes));
    ASSERT_NE(early.tlsIndex, TLS_OUT_OF_INDEXES);
    EXPECT_EQ(late.tlsIndex, early.tlsIndex);
    // Within 16 handles, by the count and by the table's lowest free entry
    // (handle values step by 4).
    EXPECT_LE(late.handles, early.handles + 16);
    EXPECT_GE(late.handles + 16, early.handles);
    ASSERT_NE(early.newHandle, 0u);
    EXPECT_LE(late.newHandle, early.newHandle + 16 * 4);
    ASSERT_GT(early.privateBytes, 0u);
    EXPECT_LE(late.privateBytes, early.privateBytes + 16u * 1024 * 1024);
}

}  // namespace
