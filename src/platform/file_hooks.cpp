// The test hook of the file layer: arming, clearing and reading the counts
// that each system's one place for file operations keeps.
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

uint64_t FileOpCount(FileOp op) { return TestHooks().fileOpCount[static_cast<std::size_t>(op)]; }

}  // namespace ruxel::platform
