// A lock for the few bytes of library-wide state that threads share (the
// settings path). It is held only while those bytes are copied, so a waiter
// spins, yielding its time slice, instead of sleeping. Built on
// std::atomic_flag and the platform's yield: it is constant-initialised
// inside the state object and needs no thread library.
#pragma once

#include <atomic>

#include "platform/platform.h"

namespace ruxel {

class SpinLock {
 public:
    constexpr SpinLock() = default;
    SpinLock(const SpinLock&) = delete;
    SpinLock& operator=(const SpinLock&) = delete;

    void Lock() {
        while (busy_.test_and_set(std::memory_order_acquire)) {
            while (busy_.test(std::memory_order_relaxed)) platform::YieldThread();
        }
    }
    void Unlock() { busy_.clear(std::memory_order_release); }

 private:
    std::atomic_flag busy_;
};

// Holds a SpinLock for the length of a scope.
class SpinLockGuard {
 public:
    explicit SpinLockGuard(SpinLock& lock) : lock_(lock) { lock_.Lock(); }
    ~SpinLockGuard() { lock_.Unlock(); }
    SpinLockGuard(const SpinLockGuard&) = delete;
    SpinLockGuard& operator=(const SpinLockGuard&) = delete;

 private:
    SpinLock& lock_;
};

}  // namespace ruxel
