// What every export shares: no exception may cross the C boundary, so each
// export runs its body through Guarded, which maps any exception (in
// practice std::bad_alloc) to the export's failure status.
#pragma once

#include <cstdint>
#include <new>

namespace ruxel {

template <typename Body>
int32_t Guarded(int32_t failure, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

}  // namespace ruxel

#define RUXEL_EXPORT extern "C" RUXEL_API
