// Windows: the lock that writers of one file hold across processes from
// before they open the target until their replacement is in place.
//
// The hold of the target itself cannot span the replacement: the system
// does not move a file over one that is open, so a writer lets the target go
// just before the move, and another writer that opened it in that moment
// would read the old content and then put it back with its own change. A
// named mutex derived from the file's full path (upper-cased, so every
// spelling of one path meets the same lock) closes that gap. Its access list
// lets every authenticated user wait on and release it, so writers of a
// file shared by several users meet too. A mutex whose holder ended without
// releasing it passes to the next writer (the target is whole either way).
#pragma once

#include <cstdint>
#include <string>

namespace ruxel::platform {

class WriterLock {
 public:
    WriterLock() = default;
    ~WriterLock() { Release(); }
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

    // The name of the lock of the file at path ("" when the path cannot be
    // made full); allocates, so it is taken before anything is held.
    static std::string NameFor(const char* path);
    // Takes the lock of that name without waiting: 0, or
    // ERROR_SHARING_VIOLATION while another writer holds it. An empty name,
    // or a lock the system does not give, is no lock: the writer then goes
    // on with the hold of the target alone.
    uint32_t TryAcquire(const std::string& name);
    void Release();

 private:
    void* mutex_ = nullptr;
};

}  // namespace ruxel::platform
