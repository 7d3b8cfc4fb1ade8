// The test hooks that are the same on every system: arming the allocation
// failure and forcing the code page. They only set fields of the hooks in the
// library-wide state; each system's half reads them.
#include "platform/platform.h"

namespace ruxel::platform {

void FailNthAllocation(uint64_t n) {
    Hooks& hooks = TestHooks();
    hooks.allocCount = 0;
    hooks.failAllocAt = n;
}

void OverrideCodePage(CodePage cp) {
    TestHooks().hasCodePage = true;
    TestHooks().codePage = cp;
}

void ClearCodePageOverride() { TestHooks().hasCodePage = false; }

}  // namespace ruxel::platform
