// The operating-system layer. Everything the library needs from the system
// goes through the functions declared here; only src/platform/ includes
// system headers. This file holds the parts every subsystem uses (memory
// blocks, the system code page, the Windows directory, the last OS error);
// files and library loading have headers of their own next to it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ruxel::platform {

// ---- Memory blocks -------------------------------------------------------

// A new zero-filled block of the given size; nullptr when it cannot be had
// (also for size 0).
void* BlockAlloc(std::size_t bytes);
// Resizes a block keeping its contents; space gained is zero-filled. Returns
// the (possibly moved) block, or nullptr on failure, in which case the old
// block is untouched and still owned by the caller. A null block allocates.
// The memory behind a block may be larger than its size (a large block that
// grows keeps an eighth spare, and a block that shrinks by less than half
// keeps its memory), so that growing or shrinking by one record rarely
// moves it; the caller sees only the bytes it asked for.
void* BlockResize(void* block, std::size_t oldBytes, std::size_t newBytes);
void BlockFree(void* block);

// ---- System code page ----------------------------------------------------

enum class CodePage {
    Utf8,       // also the C/POSIX locale
    ShiftJis,   // CP932
    Gbk,        // CP936
    Uhc,        // CP949
    Big5,       // CP950
    SingleByte  // any other codeset
};

// The code page of the process's LC_CTYPE locale, or the test override.
CodePage SystemCodePage();
// The code page of a codeset name as the C library reports it ("UTF-8",
// "SHIFT_JIS", "CP936", "ANSI_X3.4-1968", ...).
CodePage CodePageOfCodeset(const char* codeset);
// The iconv name of a code page other than SingleByte ("UTF-8", "CP932",
// "GBK", "CP949", "BIG5"); nullptr for SingleByte, whose name is the
// locale's own codeset.
const char* CodesetNameOf(CodePage cp);

#ifdef _WIN32
// Windows: whether the system's table of the code page has this lead byte
// (IsDBCSLeadByteEx).
bool IsDbcsLeadByte(CodePage cp, unsigned char lead);
#endif

// Byte length of the character that starts with this byte: 2 for a lead byte
// of a double-byte code page (on Windows, by the system's own table), 2 to 4
// for a UTF-8 lead byte, else 1.
inline std::size_t CharLength(CodePage cp, unsigned char lead) {
    if (lead < 0x80) return 1;
    switch (cp) {
        case CodePage::Utf8:
            if (lead >= 0xF0 && lead <= 0xF7) return 4;
            if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
            if (lead >= 0xC0) return 2;
            return 1;
#ifdef _WIN32
        case CodePage::ShiftJis:
        case CodePage::Gbk:
        case CodePage::Uhc:
        case CodePage::Big5:
            return IsDbcsLeadByte(cp, lead) ? 2 : 1;
#else
        case CodePage::ShiftJis:
            return ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) ? 2 : 1;
        case CodePage::Gbk:
        case CodePage::Uhc:
        case CodePage::Big5:
            return (lead >= 0x81 && lead <= 0xFE) ? 2 : 1;
#endif
        case CodePage::SingleByte:
            return 1;
    }
    return 1;
}

// ---- Directories and errors ----------------------------------------------

// The Windows directory, where the settings and speed-dial files live by
// default, asked afresh at every call. On Windows the system's own answer
// (GetWindowsDirectoryA), or the directory a test put in its place
// (OverrideWindowsDirectory). Elsewhere the directory that stands in for
// it, the first of:
//  1. $WINDIR when set and not empty (a directory shared as the set-up that
//     set it decides);
//  2. the machine-wide directory fixed at build time (MachineDirectory),
//     shared by every user of the machine;
//  3. the user's own data directory (UserDataDirectory).
// Variables are read through secure_getenv, so a setuid or setgid process
// ignores them. Read afresh at every call; nothing is created here (see
// PrepareDirectoryFor). Empty when it would be the user's data directory and
// no home is known.
std::string WindowsDirectory();
// The machine-wide directory fixed at build time (RUXELAB_DEFAULT_WINDIR);
// empty when none was, and every user then has a directory of their own.
std::string MachineDirectory();
// The user's data directory by the XDG base-directory rules:
// $XDG_DATA_HOME/ruxelab when XDG_DATA_HOME is an absolute path, else
// $HOME/.local/share/ruxelab, HOME being the variable when it is an absolute
// path, else the home directory of the effective user in the user database.
// Empty when neither gives an absolute path.
std::string UserDataDirectory();
// Called before a file is written: when the file lies directly in the user's
// data directory and that directory is the Windows directory in use, creates
// it if it is missing, together with its missing parents, each with mode
// 0700. A directory named by WINDIR or fixed at build time is left to the
// set-up that named it. Returns 0, or the errno of the step that failed.
int32_t PrepareDirectoryFor(const std::string& filePath);
// Joins a file name to a directory with the system's separator: "\" on
// Windows ("%s\%s"), "/" elsewhere. An empty directory (none known) gives an
// empty path, never a name relative to the current directory.
std::string JoinPath(const std::string& dir, const std::string& name);
// True when path is a bare file name, one that names no directory of its
// own: on Windows it holds no "\", no "/" and no drive ("C:"); elsewhere
// no "/".
bool IsBareFileName(std::string_view path);

// The calling thread's last OS error: errno, or GetLastError() on Windows.
int32_t LastOsError();
// Sets the calling thread's last OS error to none.
void ClearOsError();

// ---- Waiting ---------------------------------------------------------------

// Gives the rest of the calling thread's time slice to another thread.
void YieldThread();
// Sleeps for at least `micros` microseconds (Windows rounds up to whole
// milliseconds).
void SleepMicros(uint32_t micros);

// ---- Error codes -----------------------------------------------------------
//
// Every error code the layers above see is the system's own (an errno value,
// or a GetLastError() value on Windows); they ask these questions instead of
// naming codes of one system.

// The file, or a directory on its path, does not exist.
bool IsMissingError(int32_t error);
// Another open of the file (in this process or another) holds it in a way
// that the requested mode's sharing rules do not allow.
bool IsLockedError(int32_t error);
// The path names a directory where a file was expected.
bool IsDirectoryError(int32_t error);

// The system's codes for the failures the library finds and reports itself.
extern const int32_t kNoMemoryError;         // ENOMEM, ERROR_NOT_ENOUGH_MEMORY
extern const int32_t kInvalidArgumentError;  // EINVAL, ERROR_INVALID_PARAMETER
extern const int32_t kNameTooLongError;      // ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE
extern const int32_t kIoError;               // EIO, ERROR_WRITE_FAULT
extern const int32_t kNotOpenError;          // EBADF, ERROR_INVALID_HANDLE

// ---- Test hooks ----------------------------------------------------------

// The kinds of file operation that platform/file.h funnels through one place
// and that the file hook can make fail.
enum class FileOp : uint8_t { Open, Read, Write, Flush, Sync, Rename, Close };
inline constexpr std::size_t kFileOpKinds = 7;

// State that lets tests steer the layer. It lives inside the library-wide
// state object; production code never changes it. What every allocation or
// file operation reads or counts is atomic, because threads that use books
// of their own allocate and open files at the same time.
struct Hooks {
    // Fail the n-th BlockAlloc/BlockResize from now on (1-based); 0: never.
    std::atomic<uint64_t> failAllocAt{0};
    // Allocations counted since the hook was last armed.
    std::atomic<uint64_t> allocCount{0};
    // The last codeset name looked up and its code page, so that the
    // lookup costs one comparison while the locale stays the same. Read and
    // written only by the thread that holds codesetCacheBusy.
    std::atomic_flag codesetCacheBusy;
    char cachedCodeset[40] = {};
    CodePage cachedCodePage = CodePage::Utf8;
    // Code page forced by a test; used when hasCodePage is set.
    bool hasCodePage = false;
    CodePage codePage = CodePage::Utf8;
    // Windows: the directory that WindowsDirectory reports, set by a test;
    // used when not empty.
    char windowsDirectory[260] = {};
    // System family and major version the provider loader sees (see
    // platform/library.h); used when hasSystemVersion is set.
    bool hasSystemVersion = false;
    uint32_t systemFamily = 0;
    uint32_t systemMajor = 0;
    // File operations counted per kind (always counted; reset by arming).
    std::atomic<uint64_t> fileOpCount[kFileOpKinds] = {};
    // Fail the n-th file operation of a kind (1-based, counted from arming)
    // with the given system error code; 0: never.
    std::atomic<uint64_t> failFileOpAt[kFileOpKinds] = {};
    std::atomic<int32_t> failFileOpError[kFileOpKinds] = {};
    // Called by a writer (FileMode::CreateForWrite) each time it holds the
    // lock of the file it opened, just before it checks that the path still
    // names that file, with the path and writerLockedContext: a test can
    // replace the file there meanwhile. On Windows, where the open itself
    // holds the file, called once just after it. nullptr: nothing is
    // called.
    void (*writerLocked)(const char* path, void* context) = nullptr;
    void* writerLockedContext = nullptr;
    // Set by a test: the file layer asks for no write-out to the disk (no
    // fsync, no flush of the system's buffers); files are otherwise written
    // and renamed as ever.
    std::atomic<bool> skipDiskSyncs{false};
};

Hooks& TestHooks();

#ifdef _WIN32
// Semaphores and thread-local slots that the C and C++ runtimes linked into
// the DLL take for their own locks and data and would keep after the DLL is
// freed (the unwinder's lock, the emulated thread-local storage); the DLL's
// unload gives them back (dll_lifetime_win32.cpp). Empty entries are null
// and kNoSlot.
struct RuntimeResources {
    static constexpr uint32_t kNoSlot = 0xFFFFFFFFu;
    std::atomic_flag busy;
    void* semaphores[32] = {};
    uint32_t slots[16] = {kNoSlot, kNoSlot, kNoSlot, kNoSlot, kNoSlot, kNoSlot, kNoSlot, kNoSlot,
                          kNoSlot, kNoSlot, kNoSlot, kNoSlot, kNoSlot, kNoSlot, kNoSlot, kNoSlot};
    // Set once the unload's release is registered with the module's atexit.
    bool releaseRegistered = false;
    // Set by the unload when the process is ending: nothing is released then.
    bool processEnding = false;
};

RuntimeResources& Runtime();
#endif

// Arms the allocation hook: the n-th allocation from now fails (0 disarms).
void FailNthAllocation(uint64_t n);
// Forces the code page (tests); ClearCodePageOverride goes back to the locale.
void OverrideCodePage(CodePage cp);
void ClearCodePageOverride();
#ifdef _WIN32
// Puts dir in place of the Windows directory (tests); an empty dir, or one
// of 260 bytes or more, goes back to the system's. (Elsewhere tests set
// WINDIR.)
void OverrideWindowsDirectory(const std::string& dir);
#endif
// Arms the file hook: the n-th operation of kind op from now on fails with
// the system error code `error` (0 disarms that kind). Resets that kind's
// count.
void FailNthFileOp(FileOp op, uint64_t n, int32_t error);
// Disarms every kind and resets every count.
void ClearFileOpFailures();
// Operations of kind op since it was last armed or cleared.
uint64_t FileOpCount(FileOp op);
// Makes the file layer skip its syncs to the disk (tests that write many
// files and never crash the machine); false goes back to syncing. A sync
// still counts as an operation and an armed failure still fails it.
void SkipDiskSyncs(bool skip);
bool DiskSyncsSkipped();
// The file layer's one place for its operations: counts one of kind op and
// returns the error the armed hook fails it with (kIoError when armed with
// 0), or 0. Threads count at the same time: the operation that reaches the
// armed number disarms the hook, and only it fails.
int32_t CountFileOp(FileOp op);

}  // namespace ruxel::platform
