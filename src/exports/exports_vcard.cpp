// Exports of single vCard files.
#include <cstring>

#include "exports/export_guard.h"
#include "files/card_file.h"
#include "ruxelab.h"

// A null path or record is refused like a file that cannot be opened:
// -11101 with the system's invalid-argument code as the last-error value.
RUXEL_EXPORT int32_t ruxelLoadVCard(const char* path, AddrData* out) {
    return ruxel::Guarded(RUXEL_E_FILE_OPEN, [&] {
        if (out == nullptr)
            return ruxel::CardFile::ReportFailure(RUXEL_E_FILE_OPEN,
                                                  ruxel::platform::kInvalidArgumentError);
        ruxel::CardFile file;
        AddrData local;
        const int32_t status = file.LoadCard(path, local);
        // Only the public part reaches the caller, whatever the status.
        std::memcpy(out, &local, RUXEL_ADDR_PUBLIC_SIZE);
        return status;
    });
}

RUXEL_EXPORT int32_t ruxelSaveVCard(const char* path, const AddrData* in) {
    return ruxel::Guarded(RUXEL_E_FILE_WRITE, [&] {
        if (in == nullptr)
            return ruxel::CardFile::ReportFailure(RUXEL_E_FILE_OPEN,
                                                  ruxel::platform::kInvalidArgumentError);
        ruxel::CardFile file;
        return file.SaveCard(path, *in);
    });
}
