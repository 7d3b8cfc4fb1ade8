// The DLL's load and unload, for hosts that load and free it many times in
// one process.
//
// The library itself holds nothing between calls: every handle and block it
// takes is released by the call that took it or belongs to an object of the
// caller. The runtimes linked into the DLL are another matter: the unwinder
// makes a semaphore for its lock at every load, the emulated thread-local
// storage takes a slot and a semaphore at the first exception, and neither
// is ever given back; the exception-handling reserve of the C++ runtime is a
// heap block that stays allocated. A host that loads the DLL for each job
// would lose a handle per load and, once the process runs out of
// thread-local slots, abort.
//
// So the module's import entries for CreateSemaphoreW, CloseHandle,
// TlsAlloc and TlsFree, which that code calls through, lead here: what is
// made is noted, what is closed or freed is struck off, and what is left
// when the module's exit functions have run is given back, together with
// the exception reserve. When the process is ending (DllMain's lpReserved
// is not null), nothing is released: other threads may have been stopped
// anywhere, and the system takes everything back anyway.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace __gnu_cxx {
// The C++ runtime's release of its exception-handling reserve.
void __freeres() noexcept;
}  // namespace __gnu_cxx

namespace ruxel::platform {

namespace {

// Holds the record of runtime resources for the few instructions of an
// update (the runtime's creations are rare and brief).
class RecordLock {
 public:
    RecordLock() {
        while (Runtime().busy.test_and_set(std::memory_order_acquire)) YieldThread();
    }
    ~RecordLock() { Runtime().busy.clear(std::memory_order_release); }
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;
};

// The system's own function of that name, looked up each time (no static
// of this file may need the runtime's locks).
template <typename F>
F SystemFunction(const char* name) {
    static_assert(sizeof(F) == sizeof(FARPROC));
    FARPROC address = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name);
    F f;
    std::memcpy(&f, &address, sizeof f);
    return f;
}

BOOL SystemCloseHandle(HANDLE h) { return SystemFunction<BOOL(WINAPI*)(HANDLE)>("CloseHandle")(h); }

BOOL SystemTlsFree(DWORD slot) { return SystemFunction<BOOL(WINAPI*)(DWORD)>("TlsFree")(slot); }

void ReleaseLeftovers();

// Registers the release at the first creation: every owner that gives its
// resource back itself makes it in its constructor and registers its
// destructor after that, so the release runs after all of them. (The first
// creation is the unwinder's, during the frame registration that precedes
// the registration of its own undoing.)
void RegisterReleaseOnce(RuntimeResources& runtime) {
    if (runtime.releaseRegistered) return;
    runtime.releaseRegistered = true;
    std::atexit(ReleaseLeftovers);
}

void NoteSemaphore(HANDLE h) {
    RecordLock hold;
    RuntimeResources& runtime = Runtime();
    RegisterReleaseOnce(runtime);
    for (void*& entry : runtime.semaphores) {
        if (entry == nullptr) {
            entry = h;
            return;
        }
    }
}

void NoteSlot(DWORD slot) {
    RecordLock hold;
    RuntimeResources& runtime = Runtime();
    RegisterReleaseOnce(runtime);
    for (uint32_t& entry : runtime.slots) {
        if (entry == RuntimeResources::kNoSlot) {
            entry = slot;
            return;
        }
    }
}

HANDLE WINAPI CreateNotedSemaphore(LPSECURITY_ATTRIBUTES attributes, LONG initial, LONG maximum,
                                   LPCWSTR name) {
    const HANDLE h =
        CreateSemaphoreExW(attributes, initial, maximum, name, 0, SEMAPHORE_ALL_ACCESS);
    if (h != nullptr) NoteSemaphore(h);
    return h;
}

BOOL WINAPI CloseNotedHandle(HANDLE h) {
    {
        RecordLock hold;
        for (void*& entry : Runtime().semaphores) {
            if (entry == h) entry = nullptr;
        }
    }
    return SystemCloseHandle(h);
}

DWORD WINAPI AllocNotedSlot() {
    const DWORD slot = SystemFunction<DWORD(WINAPI*)()>("TlsAlloc")();
    if (slot != TLS_OUT_OF_INDEXES) NoteSlot(slot);
    return slot;
}

BOOL WINAPI FreeNotedSlot(DWORD slot) {
    {
        RecordLock hold;
        for (uint32_t& entry : Runtime().slots) {
            if (entry == slot) entry = RuntimeResources::kNoSlot;
        }
    }
    return SystemTlsFree(slot);
}

// The last exit function of the module: the runtimes are done with what is
// still noted.
void ReleaseLeftovers() {
    RuntimeResources& runtime = Runtime();
    if (runtime.processEnding) return;
    {
        RecordLock hold;
        for (void*& entry : runtime.semaphores) {
            if (entry != nullptr) SystemCloseHandle(entry);
            entry = nullptr;
        }
        for (uint32_t& entry : runtime.slots) {
            if (entry != RuntimeResources::kNoSlot) SystemTlsFree(entry);
            entry = RuntimeResources::kNoSlot;
        }
    }
    __gnu_cxx::__freeres();
}

}  // namespace

}  // namespace ruxel::platform

// The module's import entries (the names the code calls through) for the
// four functions, pointing at the noting versions above.
using CreateSemaphoreFn = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LONG, LONG, LPCWSTR);
using CloseHandleFn = BOOL(WINAPI*)(HANDLE);
using TlsAllocFn = DWORD(WINAPI*)();
using TlsFreeFn = BOOL(WINAPI*)(DWORD);
extern "C" {
extern __attribute__((used)) const CreateSemaphoreFn ruxelab_create_semaphore __asm__(
    "__imp__CreateSemaphoreW@16") = ruxel::platform::CreateNotedSemaphore;
extern __attribute__((used)) const CloseHandleFn ruxelab_close_handle __asm__(
    "__imp__CloseHandle@4") = ruxel::platform::CloseNotedHandle;
extern __attribute__((used))
const TlsAllocFn ruxelab_tls_alloc __asm__("__imp__TlsAlloc@0") = ruxel::platform::AllocNotedSlot;
extern __attribute__((used))
const TlsFreeFn ruxelab_tls_free __asm__("__imp__TlsFree@4") = ruxel::platform::FreeNotedSlot;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    // The module's exit functions run after this on unload; they must know
    // whether the process is ending.
    if (reason == DLL_PROCESS_DETACH)
        ruxel::platform::Runtime().processEnding = reserved != nullptr;
    return TRUE;
}
