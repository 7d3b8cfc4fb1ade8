// Windows half of the file layer: opens with share modes, buffered reads and
// writes, and the atomic replacement of a file.
//
// The sharing rules of the modes are the system's own share modes, so they
// hold against every other opener of the file, the profile functions
// included. A replacement is written to a temporary file in the target's
// directory, flushed to the disk and moved over the target
// (MoveFileExA with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH).
#include <windows.h>

#include <cstring>
#include <memory>
#include <new>

#include "platform/file.h"
#include "platform/win32/file_security_win32.h"

namespace ruxel::platform {

namespace {

// Bytes read or written per system call.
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

// Counts one operation of a kind and tells whether the test hook fails it
// (the error code to fail with) or not (0). Threads count at the same time:
// the operation that reaches the armed number disarms the hook, and only it
// fails.
DWORD Injected(FileOp op) {
    Hooks& hooks = TestHooks();
    const std::size_t k = static_cast<std::size_t>(op);
    const uint64_t n = hooks.fileOpCount[k].fetch_add(1, std::memory_order_relaxed) + 1;
    uint64_t at = hooks.failFileOpAt[k].load(std::memory_order_relaxed);
    if (at != 0 && n == at && hooks.failFileOpAt[k].compare_exchange_strong(at, 0)) {
        const int32_t error = hooks.failFileOpError[k].load(std::memory_order_relaxed);
        return error != 0 ? static_cast<DWORD>(error) : ERROR_WRITE_FAULT;
    }
    return 0;
}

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

File::~File() {
    if (state_ == State::Writing) {
        Abort();
    } else {
        Close();
    }
}

int32_t File::Open(const char* path, FileMode mode, FilePermissions permissions) {
    if (IsOpen()) Close();
    permissions_ = permissions;
    if (path == nullptr) return ERROR_INVALID_PARAMETER;
    if (TooLong(path)) return ERROR_FILENAME_EXCED_RANGE;
    return mode == FileMode::CreateForWrite ? OpenForWriting(path) : OpenForReading(path, mode);
}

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
    if (h == nullptr) return static_cast<int32_t>(RefusalOf(path, error));
    if (const DWORD e = DiskFileError(h)) {
        (void)SysClose(h);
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

void File::OpenBytes(std::string_view bytes) {
    if (IsOpen()) Close();
    readData_ = bytes.data();
    readPos_ = 0;
    readLen_ = bytes.size();
    state_ = State::Memory;
}

bool File::Refill() {
    if (state_ == State::Memory || state_ == State::Closed || atEnd_ || readError_ != 0) {
        return false;
    }
    // Not zero-filled: only the bytes a read stores are ever looked at.
    if (!readBuffer_) readBuffer_ = std::make_unique_for_overwrite<char[]>(kChunk);
    DWORD error = 0;
    const long n = SysRead(handle_, readBuffer_.get(), kChunk, error);
    if (n < 0) {
        readError_ = error != 0 ? static_cast<int32_t>(error) : kIoError;
        return false;
    }
    if (n == 0) {
        atEnd_ = true;
        return false;
    }
    readData_ = readBuffer_.get();
    readPos_ = 0;
    readLen_ = static_cast<std::size_t>(n);
    ++readsFromStart_;
    return true;
}

bool File::ReadLine(std::string& line) {
    try {
        return ReadLineInto(line);
    } catch (const std::bad_alloc&) {
        // A line that does not fit in memory counts as a failed read.
        line.clear();
        if (readError_ == 0) readError_ = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
}

bool File::ReadLineView(std::string_view& line) {
    if (readPos_ < readLen_) {
        const char* start = readData_ + readPos_;
        const void* lf = std::memchr(start, '\n', readLen_ - readPos_);
        if (lf != nullptr) {
            std::size_t n = static_cast<std::size_t>(static_cast<const char*>(lf) - start);
            readPos_ += n + 1;
            if (n > 0 && start[n - 1] == '\r') --n;
            line = std::string_view(start, n);
            return true;
        }
    }
    // The line runs past the bytes at hand: put it together.
    if (!ReadLine(lineBuffer_)) return false;
    line = lineBuffer_;
    return true;
}

bool File::ReadLineInto(std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
        if (readPos_ == readLen_ && !Refill()) break;
        const char* start = readData_ + readPos_;
        const std::size_t available = readLen_ - readPos_;
        const void* lf = std::memchr(start, '\n', available);
        if (lf != nullptr) {
            const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(lf) - start);
            line.append(start, n);
            readPos_ += n + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
        line.append(start, available);
        readPos_ = readLen_;
        any = true;
    }
    // A line cut short by a failed read is not handed out.
    return any && readError_ == 0;
}

bool File::ReadAll(std::string& out) {
    try {
        return ReadAllInto(out);
    } catch (const std::bad_alloc&) {
        if (readError_ == 0) readError_ = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
}

bool File::ReadAllInto(std::string& out) {
    for (;;) {
        if (readPos_ < readLen_) out.append(readData_ + readPos_, readLen_ - readPos_);
        readPos_ = readLen_;
        if (!Refill()) break;
    }
    return readError_ == 0;
}

int32_t File::Rewind() {
    switch (state_) {
        case State::Closed:
            return ERROR_INVALID_HANDLE;
        case State::Memory:
            readPos_ = 0;
            return 0;
        case State::Reading:
            // The buffer still holds the start of the file (one read since
            // the open): start over in it, the file position already
            // follows it. Nothing read yet: nothing to do.
            if (readError_ == 0 && readsFromStart_ <= 1) {
                readPos_ = 0;
                return 0;
            }
            break;
        case State::Writing:
            break;
    }
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    if (!SetFilePointerEx(AsHandle(handle_), zero, nullptr, FILE_BEGIN)) {
        const int32_t error = static_cast<int32_t>(GetLastError());
        // Reading on from the wrong place would hand out wrong lines.
        if (readError_ == 0) readError_ = error;
        return error;
    }
    readPos_ = readLen_ = 0;
    atEnd_ = false;
    readsFromStart_ = 0;
    return 0;
}

char* File::WriteSpace(std::size_t n) {
    if (state_ != State::Writing) {
        if (writeError_ == 0) writeError_ = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    if (writeError_ != 0) return nullptr;
    if (!writeBuffer_ || writeCapacity_ - writeSize_ < n) {
        if (writeSize_ > 0 && !FlushBuffer()) return nullptr;
        if (!writeBuffer_ || writeCapacity_ < n) {
            // Not zero-filled: only what the writer stores is written out.
            const std::size_t capacity = n > 2 * kChunk ? n : 2 * kChunk;
            writeBuffer_ = std::make_unique_for_overwrite<char[]>(capacity);
            writeCapacity_ = capacity;
        }
    }
    return writeBuffer_.get() + writeSize_;
}

void File::Wrote(std::size_t bytes) {
    writeSize_ += bytes;
    if (writeSize_ >= kChunk) FlushBuffer();
}

void File::Write(std::string_view bytes) {
    char* space = WriteSpace(bytes.size());
    if (space == nullptr) return;
    if (!bytes.empty()) std::memcpy(space, bytes.data(), bytes.size());
    Wrote(bytes.size());
}

void File::WriteText(std::string_view text) {
    // Room for the worst case, every byte an LF.
    char* space = WriteSpace(2 * text.size());
    if (space == nullptr) return;
    char* out = space;
    for (;;) {
        const std::size_t lf = text.find('\n');
        const std::size_t run = lf == std::string_view::npos ? text.size() : lf;
        if (run > 0) std::memcpy(out, text.data(), run);
        out += run;
        if (lf == std::string_view::npos) break;
        *out++ = '\r';
        *out++ = '\n';
        text.remove_prefix(lf + 1);
    }
    Wrote(static_cast<std::size_t>(out - space));
}

void File::FailWriting(int32_t error) {
    if (writeError_ == 0) writeError_ = error != 0 ? error : kIoError;
}

bool File::FlushBuffer() {
    if (writeError_ != 0) return false;
    if (writeSize_ == 0) return true;
    if (const DWORD e = SysWriteAll(tempHandle_, writeBuffer_.get(), writeSize_)) {
        writeError_ = static_cast<int32_t>(e);
        return false;
    }
    writeSize_ = 0;
    return true;
}

int32_t File::Close() {
    switch (state_) {
        case State::Closed:
            return 0;
        case State::Memory:
            Reset();
            return 0;
        case State::Reading:
            ReleaseReading();
            return 0;
        case State::Writing:
            break;
    }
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
        // library's own hold included: the hold ends here. While another
        // opener (the profile functions of another component) has the
        // target for a moment, the move is tried again; the target is
        // meanwhile always either its old or its new content.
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

void File::Abort() {
    if (state_ == State::Writing) {
        AbandonReplacement();
    } else {
        Close();
    }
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

void File::Reset() {
    state_ = State::Closed;
    handle_ = nullptr;
    tempHandle_ = nullptr;
    target_.clear();
    tempPath_.clear();
    createdTarget_ = false;
    modeAtOpen_ = 0;
    readBuffer_.reset();
    std::string().swap(lineBuffer_);
    readData_ = nullptr;
    readPos_ = readLen_ = 0;
    atEnd_ = false;
    readError_ = 0;
    readsFromStart_ = 0;
    writeBuffer_.reset();
    writeSize_ = writeCapacity_ = 0;
    writeError_ = 0;
    prepared_ = false;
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

// ---- Test hook ---------------------------------------------------------------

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
