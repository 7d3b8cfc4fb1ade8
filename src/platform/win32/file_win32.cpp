// Windows half of the file layer: opens with share modes, the system calls
// behind the buffered reads and writes (file_buffer.cpp), and the atomic
// replacement of a file.
//
// The sharing rules of the modes are the system's own share modes, so they
// hold against every other opener of the file, the profile functions
// included; writers of one file also take turns through a lock of its own
// (writer_lock_win32.h) that spans the replacement. A replacement is written to a temporary file in
// the target's directory, flushed to the disk and moved over the target (MoveFileExA with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH).
#include <windows.h>

#include <cstring>
#include <memory>
#include <new>

#include "platform/file.h"
#include "platform/win32/file_security_win32.h"

namespace ruxel::platform {

namespace {

// Bytes written per system call at the most.
constexpr std::size_t kChunk = 64 * 1024;
// "An operation is not supported on a directory": a directory where a file
// was expected (the system itself answers ERROR_ACCESS_DENIED).
constexpr DWORD kErrorDirectoryNotSupported = 336;
// Names tried for a temporary file before giving up.
constexpr int kTempAttempts = 100;
// How long a replacement keeps trying while someone else holds the target
// open (the profile functions hold it for the moments of one key access).
constexpr DWORD kReplacePatienceMs = 2000;

HANDLE AsHandle(void* h) { return static_cast<HANDLE>(h); }

// ---- The one place every file operation goes through ----------------------

// Counts one operation of a kind (CountFileOp) and tells whether the test
// hook fails it (the error code to fail with) or not (0).
DWORD Injected(FileOp op) { return static_cast<DWORD>(CountFileOp(op)); }

// CreateFileA; nullptr on failure with the error in `error`.
void* SysCreate(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD& error) {
    if (const DWORD e = Injected(FileOp::Open)) {
        error = e;
        return nullptr;
    }
    const HANDLE h =
        CreateFileA(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return nullptr;
    }
    error = 0;
    return h;
}

// Reads up to `bytes`; returns the count or -1 with the error in `error`.
long SysRead(void* h, char* buffer, std::size_t bytes, DWORD& error) {
    if (const DWORD e = Injected(FileOp::Read)) {
        error = e;
        return -1;
    }
    DWORD got = 0;
    if (!ReadFile(AsHandle(h), buffer, static_cast<DWORD>(bytes), &got, nullptr)) {
        error = GetLastError();
        return -1;
    }
    return static_cast<long>(got);
}

// Writes all bytes, one counted operation per write call. Returns 0 or the
// error of the failure (a write that stores nothing counts as a write fault).
DWORD SysWriteAll(void* h, const char* data, std::size_t bytes) {
    while (bytes > 0) {
        if (const DWORD e = Injected(FileOp::Write)) return e;
        DWORD wrote = 0;
        const DWORD ask = bytes > kChunk ? static_cast<DWORD>(kChunk) : static_cast<DWORD>(bytes);
        if (!WriteFile(AsHandle(h), data, ask, &wrote, nullptr)) return GetLastError();
        if (wrote == 0) return ERROR_WRITE_FAULT;
        data += wrote;
        bytes -= wrote;
    }
    return 0;
}

DWORD SysFlushToDisk(void* h) {
    if (const DWORD e = Injected(FileOp::Sync)) return e;
    if (DiskSyncsSkipped()) return 0;
    return FlushFileBuffers(AsHandle(h)) ? 0 : GetLastError();
}

// Closes the handle; it is released even when the hook reports a failure.
DWORD SysClose(void* h) {
    const DWORD injected = Injected(FileOp::Close);
    const BOOL ok = CloseHandle(AsHandle(h));
    if (injected != 0) return injected;
    return ok ? 0 : GetLastError();
}

// One attempt at moving the replacement over the target. `injected` tells a
// failure made by the test hook (never tried again) from the system's.
DWORD SysMove(const std::string& from, const std::string& to, bool& injected) {
    injected = false;
    if (const DWORD e = Injected(FileOp::Rename)) {
        injected = true;
        return e;
    }
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return 0;
    }
    return GetLastError();
}

// ---- Helpers ----------------------------------------------------------------

bool TooLong(const char* path) {
    for (std::size_t n = 0; n <= kMaxPathBytes; ++n) {
        if (path[n] == '\0') return false;
    }
    return true;
}

// The directory part of a path with its final separator ("C:\dir\"), "C:"
// for a drive-relative path, or "" for a bare name. Walked by characters: a
// trail byte of a double-byte character may have the value of "\".
std::string DirectoryPrefixOf(const std::string& path) {
    const CodePage cp = SystemCodePage();
    std::size_t end = 0;
    if (path.size() >= 2 && path[1] == ':') end = 2;
    for (std::size_t i = 0; i < path.size();) {
        const std::size_t n = CharLength(cp, static_cast<unsigned char>(path[i]));
        if (n == 1 && (path[i] == '\\' || path[i] == '/')) end = i + 1;
        i += n;
    }
    return path.substr(0, end);
}

// The error that refuses an open that the system refused with `error`: a
// directory is told apart from a refusal of access.
DWORD RefusalOf(const char* path, DWORD error) {
    if (error == ERROR_ACCESS_DENIED) {
        const DWORD attributes = GetFileAttributesA(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return kErrorDirectoryNotSupported;
        }
    }
    return error;
}

// 0 for a file on a disk; devices ("NUL", "CON", pipes) are refused.
DWORD DiskFileError(void* h) {
    return GetFileType(AsHandle(h)) == FILE_TYPE_DISK ? 0 : ERROR_INVALID_PARAMETER;
}

// The permission step by path; failures are ignored.
void ShareFile(const std::string& path) {
    SharedFileSecurity security;
    (void)security.ApplyTo(path.c_str());
}

// Gives the replacement the access list of the file it replaces; failures
// are ignored (the replacement then has its directory's default).
void KeepSecurity(const std::string& from, const std::string& to) {
    DWORD needed = 0;
    (void)GetFileSecurityA(from.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    if (needed == 0) return;
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[needed]);
    if (!buffer) return;
    if (GetFileSecurityA(from.c_str(), DACL_SECURITY_INFORMATION, buffer.get(), needed, &needed)) {
        (void)SetFileSecurityA(to.c_str(), DACL_SECURITY_INFORMATION, buffer.get());
    }
}

}  // namespace

// ---- File ---------------------------------------------------------------------

int32_t File::OpenForReading(const char* path, FileMode mode) {
    DWORD access = GENERIC_READ;
    DWORD share = 0;
    DWORD disposition = OPEN_EXISTING;
    switch (mode) {
        case FileMode::ReadShared:
            share = FILE_SHARE_READ;
            break;
        case FileMode::ReadExclusive:
            break;
        case FileMode::CreateIfMissing:
            disposition = OPEN_ALWAYS;
            break;
        case FileMode::ReadWriteExclusive:
            access |= GENERIC_WRITE;
            break;
        case FileMode::CreateForWrite:
            return ERROR_INVALID_PARAMETER;
    }
    // The path is kept for the permission step at the close; taken before
    // the open, so that nothing allocates while the handle is held here.
    std::string target = path;
    DWORD error = 0;
    void* h = SysCreate(path, access, share, disposition, error);
    if (h == nullptr) return static_cast<int32_t>(RefusalOf(path, error));
    if (const DWORD e = DiskFileError(h)) {
        (void)SysClose(h);
        return static_cast<int32_t>(e);
    }
    handle_ = h;
    target_ = std::move(target);
    state_ = State::Reading;
    return 0;
}

int32_t File::OpenForWriting(const char* path) {
    // Every allocation comes before the open: once the target is held,
    // nothing may throw and leave the handle behind.
    std::string target = path;
    std::string prefix = DirectoryPrefixOf(target);
    std::string temp;
    temp.reserve(prefix.size() + 40);
    const std::string lockName = WriterLock::NameFor(path);

    // Writers of this file take their turns from here to the end of the
    // replacement (see writer_lock_win32.h).
    if (const uint32_t busy = writerLock_.TryAcquire(lockName)) return static_cast<int32_t>(busy);
    // The target is held with no sharing but deletion, so that nobody else
    // reads or writes it until the replacement is in place.
    bool created = false;
    DWORD error = 0;
    void* h = SysCreate(path, GENERIC_READ, FILE_SHARE_DELETE, OPEN_EXISTING, error);
    if (h == nullptr && error == ERROR_FILE_NOT_FOUND) {
        h = SysCreate(path, GENERIC_READ, FILE_SHARE_DELETE, CREATE_NEW, error);
        if (h != nullptr) {
            created = true;
        } else if (error == ERROR_FILE_EXISTS) {
            h = SysCreate(path, GENERIC_READ, FILE_SHARE_DELETE, OPEN_EXISTING, error);
        }
    }
    if (h == nullptr) {
        writerLock_.Release();
        return static_cast<int32_t>(RefusalOf(path, error));
    }
    if (const DWORD e = DiskFileError(h)) {
        (void)SysClose(h);
        writerLock_.Release();
        return static_cast<int32_t>(e);
    }
    // Held from its open on: unlike a lock taken after the open, the hold
    // leaves no moment in which another writer could put a file of its own
    // in place of the target, nor can one do so while it lasts (the system
    // refuses to replace a file that is open). So the target needs no check
    // that the path still names it.
    const Hooks& hooks = TestHooks();
    if (hooks.writerLocked != nullptr) hooks.writerLocked(path, hooks.writerLockedContext);

    // A name of this process and this moment; a name taken already is
    // passed over.
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    void* tempHandle = nullptr;
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        temp = prefix;
        temp += ".ruxelab-";
        temp += std::to_string(GetCurrentProcessId());
        temp += '-';
        temp += std::to_string(static_cast<unsigned long long>(now.QuadPart) + attempt);
        temp += ".tmp";
        tempHandle = SysCreate(temp.c_str(), GENERIC_WRITE, 0, CREATE_NEW, error);
        if (tempHandle != nullptr || error != ERROR_FILE_EXISTS) break;
    }
    if (tempHandle == nullptr) {
        (void)SysClose(h);
        if (created) (void)DeleteFileA(target.c_str());
        writerLock_.Release();
        return static_cast<int32_t>(error);
    }
    handle_ = h;
    tempHandle_ = tempHandle;
    target_ = std::move(target);
    tempPath_ = std::move(temp);
    createdTarget_ = created;
    state_ = State::Writing;
    return 0;
}

// ---- File: the system calls ---------------------------------------------------

int32_t File::ReadChunk(char* buffer, std::size_t size, std::size_t& got) {
    DWORD error = 0;
    const long n = SysRead(handle_, buffer, size, error);
    if (n < 0) return error != 0 ? static_cast<int32_t>(error) : kIoError;
    got = static_cast<std::size_t>(n);
    return 0;
}

int32_t File::WriteOut(const char* data, std::size_t bytes) {
    return static_cast<int32_t>(SysWriteAll(tempHandle_, data, bytes));
}

int32_t File::SeekToStart() {
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    if (!SetFilePointerEx(AsHandle(handle_), zero, nullptr, FILE_BEGIN)) {
        return static_cast<int32_t>(GetLastError());
    }
    return 0;
}

int32_t File::CommitReplacement() {
    DWORD error = static_cast<DWORD>(writeError_);
    if (error == 0 && !prepared_) error = static_cast<DWORD>(FinishReplacement());
    if (error == 0) {
        // The new file arrives with its permissions: the shared access list
        // for card files, the replaced file's own for the others.
        if (permissions_ == FilePermissions::Shared) {
            ShareFile(tempPath_);
        } else if (!createdTarget_) {
            KeepSecurity(target_, tempPath_);
        }
        // The system does not move a file over one that is open, the
        // library's own hold included: the hold ends here, while the
        // writers' lock still keeps every other writer of the library out
        // until the move is done. While another opener (a reader, the
        // profile functions of another component) has the target for a
        // moment, the move is tried again; the target is meanwhile always
        // either its old or its new content.
        (void)SysClose(handle_);
        handle_ = nullptr;
        bool injected = false;
        error = SysMove(tempPath_, target_, injected);
        const DWORD start = GetTickCount();
        DWORD pause = 1;
        while (error != 0 && !injected &&
               (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
                error == ERROR_LOCK_VIOLATION) &&
               GetTickCount() - start < kReplacePatienceMs) {
            Sleep(pause);
            if (pause < 50) pause *= 2;
            error = SysMove(tempPath_, target_, injected);
        }
        if (error != 0 && createdTarget_) {
            // The empty file made to hold the name goes again.
            (void)DeleteFileA(target_.c_str());
            createdTarget_ = false;
        }
    }
    if (error != 0) {
        AbandonReplacement();
        return static_cast<int32_t>(error);
    }
    tempPath_.clear();
    if (handle_ != nullptr) (void)SysClose(handle_);
    handle_ = nullptr;
    Reset();
    return 0;
}

void File::ReleaseReading() {
    (void)SysClose(handle_);
    handle_ = nullptr;
    if (permissions_ == FilePermissions::Shared) ShareFile(target_);
    Reset();
}

void File::AbandonReplacement() {
    if (tempHandle_ != nullptr) (void)SysClose(tempHandle_);
    tempHandle_ = nullptr;
    if (!tempPath_.empty()) (void)DeleteFileA(tempPath_.c_str());
    if (handle_ != nullptr) {
        (void)SysClose(handle_);
        handle_ = nullptr;
        if (createdTarget_) {
            (void)DeleteFileA(target_.c_str());
        } else if (permissions_ == FilePermissions::Shared) {
            ShareFile(target_);
        }
    }
    Reset();
}

int32_t File::FinishReplacement() {
    DWORD error = 0;
    if (const DWORD e = Injected(FileOp::Flush)) {
        error = e;
    } else if (!FlushBuffer()) {
        error = static_cast<DWORD>(writeError_);
    }
    if (error == 0) error = SysFlushToDisk(tempHandle_);
    if (error == 0) {
        void* h = tempHandle_;
        tempHandle_ = nullptr;
        error = SysClose(h);
    }
    return static_cast<int32_t>(error);
}

int32_t File::Prepare() {
    if (state_ != State::Writing) return ERROR_INVALID_HANDLE;
    int32_t error = writeError_;
    if (error == 0) error = FinishReplacement();
    if (error != 0) {
        AbandonReplacement();
        return error;
    }
    // Close has only the permissions and the move left to do.
    prepared_ = true;
    return 0;
}

// ---- Existence ---------------------------------------------------------------

bool PathExists(const char* path) {
    if (path == nullptr || path[0] == '\0' || TooLong(path)) return false;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

}  // namespace ruxel::platform
