// The file layer's one place that counts its operations (CountFileOp), the
// test hook that makes them fail (arming, clearing and reading counts), and
// the one that skips the syncs to the disk.
#include "platform/platform.h"

namespace ruxel::platform {

void FailNthFileOp(FileOp op, uint64_t n, int32_t error) {
    Hooks& hooks = TestHooks();
    const std::size_t k = static_cast<std::size_t>(op);
    hooks.fileOpCount[k] = 0;
    hooks.failFileOpAt[k] = n;
    hooks.failFileOpError[k] = error;
}

void ClearFileOpFailures() {
    Hooks& hooks = TestHooks();
    for (std::size_t k = 0; k < kFileOpKinds; ++k) {
        hooks.fileOpCount[k] = 0;
        hooks.failFileOpAt[k] = 0;
        hooks.failFileOpError[k] = 0;
    }
    hooks.writerLocked = nullptr;
    hooks.writerLockedContext = nullptr;
}

int32_t CountFileOp(FileOp op) {
    Hooks& hooks = TestHooks();
    const std::size_t k = static_cast<std::size_t>(op);
    const uint64_t n = hooks.fileOpCount[k].fetch_add(1, std::memory_order_relaxed) + 1;
    uint64_t at = hooks.failFileOpAt[k].load(std::memory_order_relaxed);
    if (at != 0 && n == at && hooks.failFileOpAt[k].compare_exchange_strong(at, 0)) {
        const int32_t error = hooks.failFileOpError[k].load(std::memory_order_relaxed);
        return error != 0 ? error : kIoError;
    }
    return 0;
}

uint64_t FileOpCount(FileOp op) { return TestHooks().fileOpCount[static_cast<std::size_t>(op)]; }

void SkipDiskSyncs(bool skip) { TestHooks().skipDiskSyncs.store(skip, std::memory_order_relaxed); }

bool DiskSyncsSkipped() { return TestHooks().skipDiskSyncs.load(std::memory_order_relaxed); }

}  // namespace ruxel::platform
