// Exports of single vCard files.
#include "frame/export_guard.h"
#include "ruxelab.h"

// Both calls return one fixed code without reading path or the record, so null pointers are not
// refused.
RUXEL_EXPORT int32_t ruxelLoadVCard(const char* path, AddrData* out) {
    (void)path;
    (void)out;
    return ruxel::kNotBuiltYet;
}

RUXEL_EXPORT int32_t ruxelSaveVCard(const char* path, const AddrData* in) {
    (void)path;
    (void)in;
    return ruxel::kNotBuiltYet;
}
