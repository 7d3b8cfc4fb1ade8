#include "settings/settings_store.h"

#include <chrono>
#include <new>

#include "common/library_state.h"
#include "ruxelab.h"
#include "settings/ini_patch.h"
#include "settings/ini_value_finder.h"

namespace ruxel::settings_store {

namespace {

// Another process holds the file only for the few moments of its own
// rewrite, so a refused lock is tried again for a while before the file
// counts as unavailable.
constexpr auto kLockPatience = std::chrono::seconds(5);

int32_t OpenWaiting(platform::File& file, const char* path, platform::FileMode mode) {
    const auto giveUp = std::chrono::steady_clock::now() + kLockPatience;
    uint32_t pauseMicros = 200;
    for (;;) {
        // The settings file belongs to the whole application: it keeps the
        // mode it has (the permission step is for card files only).
        const int32_t error = file.Open(path, mode, platform::FilePermissions::Keep);
        if (!platform::IsLockedError(error) || std::chrono::steady_clock::now() >= giveUp)
            return error;
        platform::SleepMicros(pauseMicros);
        if (pauseMicros < 10000) pauseMicros *= 2;
    }
}

// Missing, or a directory where the file should be: no settings.
bool Absent(int32_t error) {
    return platform::IsMissingError(error) || platform::IsDirectoryError(error);
}

int32_t WriteFailed(int32_t error) {
    SetLastError(error != 0 ? error : platform::kIoError);
    return RUXEL_E_FILE_WRITE;
}

// An upper bound of the file's size, from one streamed pass over its lines
// (each line end is one or two bytes), so that the whole file can then be
// read into memory reserved once: a string grown piece by piece would
// briefly hold its old and its new copy. 0 when the file cannot be read.
std::size_t SizeBound(const char* path) {
    platform::File file;
    if (OpenWaiting(file, path, platform::FileMode::ReadShared) != 0) return 0;
    std::size_t bytes = 0;
    std::string_view line;
    while (file.ReadLineView(line)) bytes += line.size() + 2;
    return bytes;
}

}  // namespace

std::optional<std::string> ReadValue(const char* path, std::string_view section,
                                     std::string_view key, int32_t* error) {
    platform::File file;
    if (const int32_t refused = OpenWaiting(file, path, platform::FileMode::ReadShared)) {
        if (!Absent(refused) && error != nullptr) *error = refused;
        return std::nullopt;
    }
    IniValueFinder finder(section, key, platform::SystemCodePage());
    std::string_view line;
    while (file.ReadLineView(line)) {
        if (finder.Take(line)) return finder.Value();
    }
    if (const int32_t failed = file.ReadError()) {
        // A file that does not fit in memory is not an empty file: its
        // reader must fail rather than take its keys for missing.
        if (failed == platform::kNoMemoryError) throw std::bad_alloc();
        if (error != nullptr) *error = failed;
        return std::nullopt;
    }
    return finder.Value();
}

int32_t Update::Prepare(const char* path, const IniChanges& changes) {
    file_.Abort();
    std::string current;
    try {
        current.reserve(SizeBound(path));
    } catch (const std::bad_alloc&) {
        return WriteFailed(platform::kNoMemoryError);
    }
    // The exclusive lock is held from the read of the present content to
    // the replacement, so no other saver's change falls in between.
    if (const int32_t error = OpenWaiting(file_, path, platform::FileMode::CreateForWrite)) {
        return WriteFailed(error);
    }
    try {
        if (!file_.ReadAll(current)) {
            // Writing without the present content would lose its keys.
            const int32_t error = file_.ReadError();
            file_.Abort();
            return WriteFailed(error);
        }
        const IniPatch patch(current, changes, platform::SystemCodePage());
        // Nothing changes: the file stays as it is (and a file that did not
        // exist is not left behind empty).
        if (!patch.MayChange() ||
            !patch.WriteTo([this](std::string_view piece) { WriteInChunks(piece); })) {
            file_.Abort();
            return RUXEL_OK;
        }
    } catch (const std::bad_alloc&) {
        file_.Abort();
        return WriteFailed(platform::kNoMemoryError);
    }
    if (const int32_t error = file_.Prepare()) return WriteFailed(error);
    return RUXEL_OK;
}

void Update::WriteInChunks(std::string_view bytes) {
    // The write buffer would grow to hold a long piece whole.
    constexpr std::size_t kChunk = 64 * 1024;
    while (bytes.size() > kChunk) {
        file_.Write(bytes.substr(0, kChunk));
        bytes.remove_prefix(kChunk);
    }
    file_.Write(bytes);
}

int32_t Update::Commit() {
    if (!file_.IsWriting()) return RUXEL_OK;
    if (const int32_t error = file_.Close()) return WriteFailed(error);
    return RUXEL_OK;
}

int32_t Rewrite(const char* path, const IniChanges& changes) {
    Update update;
    if (const int32_t status = update.Prepare(path, changes)) return status;
    return update.Commit();
}

}  // namespace ruxel::settings_store
