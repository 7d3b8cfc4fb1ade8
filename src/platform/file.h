// Files: the one way the library reads and writes files.
//
// A File is one open file in one of five modes. The modes carry their
// sharing rules, enforced between processes and between two Files of one
// process by an advisory lock on the open file, taken without waiting: a
// File that cannot have its lock is not opened. Reads go through a buffer
// and hand out lines or the whole rest of the file; writes are buffered and
// never change the target in place: CreateForWrite builds a replacement next
// to the target and puts it in place atomically when the File is closed, so
// that a target is always either its old content or the complete new one.
//
// Text mode: ReadLine removes the LF of a line and a CR just before it;
// WriteText stores each LF as CR LF. Read, ReadAll and Write move bytes as
// they are.
//
// Errors are errno values: Open returns the errno of a refused open (0 on
// success), ReadError/WriteError keep the first errno of a failed read or
// write, Close returns the errno of a failed replacement.
//
// Permissions: with FilePermissions::Shared (the default, used for card
// files) every close of a file opened from a path first sets the file's mode
// to 0660 through the open descriptor (never by path, so a symbolic link
// swapped in meanwhile is not followed); a failure of that step is ignored.
// Owner and group may read and write; others get nothing. The step is
// skipped, silently, on a file the effective user does not own: such a file
// keeps its mode, and so does a replacement of it. With
// FilePermissions::Keep a file keeps its mode: reads change nothing, and a
// replacement gets the mode of the file it replaces (0660 for a new file).
//
// Symbolic links (POSIX; on Windows no other user can plant a link in the
// library's directories, and the system resolves paths): the layer follows
// every link of a path itself, in the directories as in the last component
// (the system is asked never to), and only a link it may trust, at every
// link of a chain:
//   - a link owned by the effective user or by root is followed anywhere;
//   - any other link is followed only when the directory that holds it is
//     writable by nobody but its owner (no group or other write bit);
//   - otherwise the open is refused with EACCES and nothing is touched.
// So in a shared directory (group- or world-writable, sticky or not)
// another user's link is never followed: it could aim a write, a read or
// the permission step at any file the caller may reach. A link the user
// made (for example to a book kept in a synchronised folder) works in any
// directory: reads read the real file, and CreateForWrite replaces the real
// file and leaves the link in place. No mode creates a file through a
// dangling link (ELOOP); a link put in place of the real file between the
// check and the open is refused with ELOOP, not followed. The path is
// opened one directory at a time (relative paths from the current
// directory), and the file is then opened, created, replaced and renamed
// in the directory found, so no link can be swapped into the path between
// the check and the use. The same walk serves PathExists and the creation
// of the user's data directory.
//
// Typical use:
//   read:    File f; if (int e = f.Open(path, FileMode::ReadShared)) fail(e);
//            std::string line; while (f.ReadLine(line)) use(line);
//            if (f.ReadError()) ...;  f.Close();
//   replace: File f; if (int e = f.Open(path, FileMode::CreateForWrite)) fail(e);
//            f.WriteText("KEY=1\n"); ...
//            if (int e = f.Close()) fail(e);   // old content kept whole
//   update under one lock: open CreateForWrite, ReadAll the current content
//            (reads see the target's present content), Write the new one,
//            Close.
//
// Every system call on files (open, read, write, flush, fsync, rename,
// close) goes through one place that counts it per kind and that a test can
// make fail (FailNthFileOp in platform.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#ifdef _WIN32
#include "platform/win32/writer_lock_win32.h"
#endif

#include "platform/platform.h"

namespace ruxel::platform {

// Longest path a File opens, in bytes (without the terminator). A longer
// path is refused with ENAMETOOLONG before anything is touched.
inline constexpr std::size_t kMaxPathBytes = 259;

enum class FileMode {
    // Read. Others may read meanwhile, nobody may write. Missing: refused.
    ReadShared,
    // Read. Nobody else may open the file meanwhile. Missing: refused.
    ReadExclusive,
    // Read. Nobody else may open the file meanwhile. Missing: created empty.
    CreateIfMissing,
    // Read; write access is required (a read-only file is refused), and so
    // is a directory that would take the replacement a later CreateForWrite
    // writes. Nobody else may open the file meanwhile. Missing: refused.
    // Writes are not offered on this mode: it tests that the file could be
    // written.
    ReadWriteExclusive,
    // Write a new content for the file. The target (a symbolic link is
    // followed to its real file, under the link rules above) is locked
    // exclusively first, then a temporary file is made in the same directory
    // and receives the writes; Close flushes it, syncs it, renames it over
    // the target and syncs the directory. Reads see the target's present
    // content. Missing: created empty at once (so that the lock holds it),
    // removed again when the replacement fails. A target that other writers
    // keep replacing between our open and our lock is given up after a few
    // attempts (EWOULDBLOCK) rather than locked while the path names
    // another file.
    CreateForWrite,
};

enum class FilePermissions {
    Shared,  // the mode becomes 0660 at every close
    Keep,    // the mode stays as it is
};

class File {
 public:
    File() = default;
    // Closes an open file; a pending replacement is abandoned (Abort), so an
    // unfinished write never reaches the target.
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens path in mode; an open File is closed first (as by Close).
    // Returns 0, or the errno of the refusal with the File left closed:
    // EINVAL for a null path, ENAMETOOLONG for more than kMaxPathBytes,
    // EWOULDBLOCK when the sharing rules refuse, EISDIR for a directory,
    // EINVAL for anything else that is not a regular file, EACCES for a
    // symbolic link that may not be followed, ELOOP for a file that would
    // be created through a dangling link.
    int32_t Open(const char* path, FileMode mode,
                 FilePermissions permissions = FilePermissions::Shared);
    // Serves reads from bytes in memory as if a file holding them had been
    // opened ReadShared (tests and fuzzing). The bytes are not copied and
    // must stay alive until the File is closed.
    void OpenBytes(std::string_view bytes);

    bool IsOpen() const { return state_ != State::Closed; }
    bool IsWriting() const { return state_ == State::Writing; }

    // ---- Reading (every mode) --------------------------------------------

    // Next line into `line` (replaced): the bytes up to the next LF, which is
    // removed together with a CR just before it. Lines may have any length
    // and hold any byte, NUL included; the last line is returned even
    // without a line end. Returns false at the end of the file and when a
    // read fails (then ReadError tells why; later reads return false). A
    // line that does not fit in memory is a failed read (ENOMEM).
    bool ReadLine(std::string& line);
    // The same line as ReadLine, as a view that stays valid until the next
    // read, rewind or close. A line that lies whole in the read buffer is
    // not copied.
    bool ReadLineView(std::string_view& line);
    // The bytes already read from the file and not yet handed out, for a
    // reader that finds its line ends itself; Advance(n) hands out the
    // first n of them (n at most their size). Empty when the buffer is
    // used up: ReadLineView then reads on.
    std::string_view Buffered() const {
        return std::string_view(readData_ + readPos_, readLen_ - readPos_);
    }
    void Advance(std::size_t n) { readPos_ += n; }
    // Appends the rest of the file to out. Returns false when a read failed.
    bool ReadAll(std::string& out);
    // Back to the first byte. Returns 0 or the errno of the failure, which
    // also ends reading (ReadError). A read error stays until the close.
    int32_t Rewind();
    int32_t ReadError() const { return readError_; }

    // ---- Writing (CreateForWrite) ----------------------------------------

    // Appends bytes to the replacement, through the write buffer. After the
    // first failure (or on a File not open for writing) writes are dropped
    // and WriteError is set; Close then abandons the replacement.
    void Write(std::string_view bytes);
    // Write with each LF stored as CR LF.
    void WriteText(std::string_view text);
    // Composing in place: WriteSpace(n) gives room for n bytes at the end
    // of the write buffer (nullptr while writes are dropped: not open for
    // writing, or after a failure); Wrote(k) then appends the first k <= n
    // of them, as Write would. Nothing is converted: a text writer stores
    // its line ends as CR LF itself.
    char* WriteSpace(std::size_t n);
    void Wrote(std::size_t bytes);
    int32_t WriteError() const { return writeError_; }
    // Marks the replacement as failed (for example when composing its
    // content ran out of memory): Close will abandon it and return error.
    void FailWriting(int32_t error);

    // ---- Ending ----------------------------------------------------------

    // Closes the file (permission step first). For CreateForWrite this is
    // the commit: flush, fsync, close and rename of the replacement; any
    // failure, or an earlier write failure, removes the temporary file,
    // leaves the target as it was and returns the errno. A failing sync of
    // the directory after the rename is not reported (the new content is in
    // place and complete). Returns 0 for the other modes and when no file is
    // open.
    int32_t Close();
    // Same as Close, named for writers.
    int32_t Commit() { return Close(); }
    // Closes the file; a pending replacement is abandoned and its temporary
    // file removed; the target keeps its content.
    void Abort();
    // CreateForWrite: completes the replacement without putting it in
    // place (flush, fsync and close of the temporary file), so that a later
    // Close has only the rename left that can fail. Nothing may be written
    // after it. Returns 0, or the errno of the failure, after which the
    // replacement is abandoned as by Abort. EBADF when no replacement is
    // being written.
    int32_t Prepare();

 private:
    enum class State { Closed, Reading, Memory, Writing };

    int32_t OpenForReading(const char* path, FileMode mode);
    int32_t OpenForWriting(const char* path);
    bool ReadLineInto(std::string& line);
    bool ReadAllInto(std::string& out);
    // Fills the read buffer; false at the end or on a failed read.
    bool Refill();
    bool FlushBuffer();
    // The system's part of the buffered reads and writes. ReadChunk reads
    // up to size bytes of the file read (got: how many, 0 at the end);
    // WriteOut writes all bytes to the replacement; SeekToStart moves the
    // read position back to the first byte. Each returns 0 or the error.
    int32_t ReadChunk(char* buffer, std::size_t size, std::size_t& got);
    int32_t WriteOut(const char* data, std::size_t bytes);
    int32_t SeekToStart();
    // Close of a File writing a replacement: puts it in place, or abandons
    // it and returns the error.
    int32_t CommitReplacement();
    void ReleaseReading();
    // Mode of a replacement: 0660, or the replaced file's own under Keep.
    unsigned ReplacementMode() const;
    void AbandonReplacement();
    void Reset();

    State state_ = State::Closed;
    int fd_ = -1;      // the file read; for CreateForWrite the locked target
    int tempFd_ = -1;  // CreateForWrite: the replacement being written
    std::string target_;
    std::string tempPath_;
    bool createdTarget_ = false;
    FilePermissions permissions_ = FilePermissions::Shared;
    uint32_t modeAtOpen_ = 0;   // permission bits when opened
    uint32_t ownerAtOpen_ = 0;  // owner's user id when opened
#ifndef _WIN32
    // POSIX, CreateForWrite: the directory of the real file, where target_
    // and tempPath_ are names; closed by CloseDirectory.
    int dirFd_ = -1;
    void CloseDirectory();
#endif
#ifdef _WIN32
    // Windows: flushes the replacement to disk and closes it (Prepare and
    // Close share it); 0 or the system error code.
    int32_t FinishReplacement();
    // Windows: the handles in place of fd_ and tempFd_ (nullptr: none).
    void* handle_ = nullptr;
    void* tempHandle_ = nullptr;
    // Windows, CreateForWrite: held from before the open of the target
    // until the replacement is in place or abandoned.
    WriterLock writerLock_;
#endif

    std::unique_ptr<char[]> readBuffer_;
    std::string lineBuffer_;  // ReadLineView: a line that spans two reads
    const char* readData_ = nullptr;
    std::size_t readPos_ = 0;
    std::size_t readLen_ = 0;
    bool atEnd_ = false;
    uint32_t readsFromStart_ = 0;  // reads since the open or the last seek back
    int32_t readError_ = 0;

    std::unique_ptr<char[]> writeBuffer_;
    std::size_t writeSize_ = 0;
    std::size_t writeCapacity_ = 0;
    int32_t writeError_ = 0;
    bool prepared_ = false;  // Prepare done: Close only renames
};

// True when something exists at path (a file, a directory or a symbolic
// link, dangling or not). The last component may hold the wildcards "*"
// (any run of bytes) and "?" (any one byte); it then tells whether any entry
// of the directory matches. False for a null path, one longer than
// kMaxPathBytes, and one whose directories the link rules above refuse to
// walk (a path through a link they do not trust names nothing).
bool PathExists(const char* path);

}  // namespace ruxel::platform
