#include "settings/settings_store.h"

#include <chrono>
#include <new>
#include <thread>

#include "frame/library_state.h"
#include "platform/file.h"
#include "ruxelab.h"

namespace ruxel::settings_store {

namespace {

// Another process holds the file only for the few moments of its own
// rewrite, so a refused lock is tried again for a while before the file
// counts as unavailable.
constexpr auto kLockPatience = std::chrono::seconds(5);

int32_t OpenWaiting(platform::File& file, const char* path, platform::FileMode mode) {
    const auto giveUp = std::chrono::steady_clock::now() + kLockPatience;
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        // The settings file belongs to the whole application: it keeps the
        // mode it has (the permission step is for card files only).
        const int32_t error = file.Open(path, mode, platform::FilePermissions::Keep);
        if (!platform::IsLockedError(error) || std::chrono::steady_clock::now() >= giveUp)
            return error;
        std::this_thread::sleep_for(pause);
        if (pause < std::chrono::milliseconds(10)) pause *= 2;
    }
}

int32_t WriteFailed(int32_t error) {
    SetLastError(error != 0 ? error : platform::kIoError);
    return RUXEL_E_FILE_WRITE;
}

}  // namespace

std::optional<std::string> Read(const char* path, int32_t* error) {
    platform::File file;
    if (const int32_t refused = OpenWaiting(file, path, platform::FileMode::ReadShared)) {
        // Missing, or a directory where the file should be: no settings.
        const bool absent =
            platform::IsMissingError(refused) || platform::IsDirectoryError(refused);
        if (!absent && error != nullptr) *error = refused;
        return std::nullopt;
    }
    std::string bytes;
    if (!file.ReadAll(bytes)) {
        // A file that does not fit in memory is not an empty file: its
        // reader must fail rather than take its keys for missing.
        if (file.ReadError() == platform::kNoMemoryError) throw std::bad_alloc();
        if (error != nullptr) *error = file.ReadError();
        return std::nullopt;
    }
    file.Close();
    return bytes;
}

int32_t Update(const char* path, const IniChanges& changes) {
    platform::File file;
    // The exclusive lock is held from the read of the present content to
    // the replacement, so no other saver's change falls in between.
    if (const int32_t error = OpenWaiting(file, path, platform::FileMode::CreateForWrite)) {
        return WriteFailed(error);
    }
    try {
        std::string current;
        if (!file.ReadAll(current)) {
            // Writing without the present content would lose its keys.
            const int32_t error = file.ReadError();
            file.Abort();
            return WriteFailed(error);
        }
        IniDocument doc = IniDocument::Parse(current, platform::SystemCodePage());
        changes.ApplyTo(doc);
        const std::string composed = doc.Compose();
        if (composed == current) {
            // Nothing changes: the file stays as it is (and a file that did
            // not exist is not left behind empty).
            file.Abort();
            return RUXEL_OK;
        }
        file.Write(composed);
    } catch (const std::bad_alloc&) {
        file.Abort();
        return WriteFailed(platform::kNoMemoryError);
    }
    if (const int32_t error = file.Close()) return WriteFailed(error);
    return RUXEL_OK;
}

}  // namespace ruxel::settings_store
