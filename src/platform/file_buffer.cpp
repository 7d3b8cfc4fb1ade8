// The part of File that is the same on every system: the read buffer and
// the lines taken from it, the write buffer and the text conversion, and the
// resetting of a File. The system calls behind them (ReadChunk, WriteOut,
// SeekToStart, the opens and the replacement) live in the system's half.
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "platform/file.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ruxel::platform {

namespace {

// Bytes read per system call.
constexpr std::size_t kReadChunk = 64 * 1024;
// The write buffer goes out once it holds kWriteChunk bytes; it has
// kWriteSlack more room for the piece a writer composes in place. Windows
// writes in smaller pieces.
#ifdef _WIN32
constexpr std::size_t kWriteChunk = 64 * 1024;
constexpr std::size_t kWriteSlack = 64 * 1024;
#else
constexpr std::size_t kWriteChunk = 1024 * 1024;
constexpr std::size_t kWriteSlack = 64 * 1024;
#endif

// True when path holds more than kMaxPathBytes bytes (looks no further).
bool PathTooLong(const char* path) {
    for (std::size_t n = 0; n <= kMaxPathBytes; ++n) {
        if (path[n] == '\0') return false;
    }
    return true;
}

}  // namespace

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
    if (path == nullptr) return kInvalidArgumentError;
    if (PathTooLong(path)) return kNameTooLongError;
    return mode == FileMode::CreateForWrite ? OpenForWriting(path) : OpenForReading(path, mode);
}

void File::OpenBytes(std::string_view bytes) {
    if (IsOpen()) Close();
    readData_ = bytes.data();
    readPos_ = 0;
    readLen_ = bytes.size();
    state_ = State::Memory;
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
    return CommitReplacement();
}

void File::Abort() {
    if (state_ == State::Writing) {
        AbandonReplacement();
    } else {
        Close();
    }
}

// ---- Reading ------------------------------------------------------------------

bool File::Refill() {
    if (state_ == State::Memory || state_ == State::Closed || atEnd_ || readError_ != 0) {
        return false;
    }
    // Not zero-filled: only the bytes a read stores are ever looked at.
    if (!readBuffer_) readBuffer_ = std::make_unique_for_overwrite<char[]>(kReadChunk);
    std::size_t got = 0;
    if (const int32_t e = ReadChunk(readBuffer_.get(), kReadChunk, got)) {
        readError_ = e;
        return false;
    }
    if (got == 0) {
        atEnd_ = true;
        return false;
    }
    readData_ = readBuffer_.get();
    readPos_ = 0;
    readLen_ = got;
    ++readsFromStart_;
    return true;
}

bool File::ReadLine(std::string& line) {
    try {
        return ReadLineInto(line);
    } catch (const std::bad_alloc&) {
        // A line that does not fit in memory counts as a failed read.
        line.clear();
        if (readError_ == 0) readError_ = kNoMemoryError;
        return false;
    }
}

bool File::ReadLineView(std::string_view& line) {
    // An emptied buffer is refilled first, so that a line lying whole in
    // the next read is not copied either.
    if (readPos_ == readLen_ && state_ == State::Reading) (void)Refill();
    if (readPos_ < readLen_) {
        const char* start = readData_ + readPos_;
        const std::size_t available = readLen_ - readPos_;
        const void* lf = nullptr;
#if defined(__SSE2__)
        // Most lines are short: their end is in the next 32 bytes, found
        // without a call.
        if (available >= 32) {
            const __m128i newline = _mm_set1_epi8('\n');
            const auto* block = reinterpret_cast<const __m128i*>(start);
            const auto low = static_cast<uint32_t>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(block), newline)));
            const auto high = static_cast<uint32_t>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(block + 1), newline)));
            const uint32_t mask = low | high << 16;
            if (mask != 0) lf = start + std::countr_zero(mask);
        }
        if (lf == nullptr)
#endif
            lf = std::memchr(start, '\n', available);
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
        if (readError_ == 0) readError_ = kNoMemoryError;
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
            return kNotOpenError;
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
    if (const int32_t e = SeekToStart()) {
        // Reading on from the wrong place would hand out wrong lines.
        if (readError_ == 0) readError_ = e;
        return e;
    }
    readPos_ = readLen_ = 0;
    atEnd_ = false;
    readsFromStart_ = 0;
    return 0;
}

// ---- Writing ------------------------------------------------------------------

char* File::WriteSpace(std::size_t n) {
    if (state_ != State::Writing) {
        if (writeError_ == 0) writeError_ = kNotOpenError;
        return nullptr;
    }
    if (writeError_ != 0) return nullptr;
    if (!writeBuffer_ || writeCapacity_ - writeSize_ < n) {
        if (writeSize_ > 0 && !FlushBuffer()) return nullptr;
        if (!writeBuffer_ || writeCapacity_ < n) {
            // Not zero-filled: only what the writer stores is written out.
            const std::size_t capacity =
                n > kWriteChunk + kWriteSlack ? n : kWriteChunk + kWriteSlack;
            writeBuffer_ = std::make_unique_for_overwrite<char[]>(capacity);
            writeCapacity_ = capacity;
        }
    }
    return writeBuffer_.get() + writeSize_;
}

void File::Wrote(std::size_t bytes) {
    writeSize_ += bytes;
    if (writeSize_ >= kWriteChunk) FlushBuffer();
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
    if (const int32_t e = WriteOut(writeBuffer_.get(), writeSize_)) {
        writeError_ = e;
        return false;
    }
    writeSize_ = 0;
    return true;
}

// ---- Ending -------------------------------------------------------------------

void File::Reset() {
    state_ = State::Closed;
    fd_ = -1;
    tempFd_ = -1;
#ifdef _WIN32
    handle_ = nullptr;
    tempHandle_ = nullptr;
    writerLock_.Release();
#endif
    target_.clear();
    tempPath_.clear();
    createdTarget_ = false;
    modeAtOpen_ = 0;
    ownerAtOpen_ = 0;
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

}  // namespace ruxel::platform
