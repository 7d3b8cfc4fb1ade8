// The Windows half of the platform layer against the system's own answers.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/file_test_util.h"
#include "platform/platform.h"

namespace {

using ruxel::platform::CodePage;
using ruxel::test::CodePageScope;
using ruxel::test::TempDir;

TEST(Win32CodePage, IsTheSystemsAnsiCodePage) {
    ruxel::platform::ClearCodePageOverride();
    const UINT acp = GetACP();
    // Stays in force for every code page not listed below, for example 1252.
    CodePage expected = CodePage::SingleByte;
    if (acp == 932) expected = CodePage::ShiftJis;
    if (acp == 936) expected = CodePage::Gbk;
    if (acp == 949) expected = CodePage::Uhc;
    if (acp == 950) expected = CodePage::Big5;
    if (acp == CP_UTF8) expected = CodePage::Utf8;
    EXPECT_EQ(ruxel::platform::SystemCodePage(), expected) << acp;
    // The suite runs once more under a Japanese locale: the runner says
    // which code page it expects.
    if (const char* want = std::getenv("RUXELAB_EXPECT_ACP")) {
        // With the variable set to 932, a run that came up under another code page fails here
        // instead of passing against the wrong expectation.
        EXPECT_EQ(acp, static_cast<UINT>(std::atoi(want)));
    }
}

// The system's lead-byte tables are the ranges every double-byte code page
// is known by.
TEST(Win32CodePage, LeadBytesFollowTheSystemsTables) {
    const struct {
        CodePage cp;
        UINT number;
    } pages[] = {{CodePage::ShiftJis, 932},
                 {CodePage::Gbk, 936},
                 {CodePage::Uhc, 949},
                 {CodePage::Big5, 950}};
    for (const auto& page : pages) {
        // The loop includes 0x80 and 0xFF, which lie just outside the ranges, so a bound that is
        // off by one shows up.
        for (int b = 0x80; b <= 0xFF; ++b) {
            // Shift-JIS has a gap from 0xA0 to 0xDF, where bytes are whole characters; the other
            // three pages have one unbroken range. So 0xB1 is one byte long in 932 but starts a
            // two-byte character in 936, 949 and 950.
            const bool lead = page.cp == CodePage::ShiftJis
                                  ? (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)
                                  : b >= 0x81 && b <= 0xFE;
            // The page number is passed explicitly, so all four tables are checked whatever code
            // page the system is running under.
            EXPECT_EQ(IsDBCSLeadByteEx(page.number, static_cast<BYTE>(b)) != 0, lead)
                << page.number << " " << b;
            EXPECT_EQ(ruxel::platform::CharLength(page.cp, static_cast<unsigned char>(b)),
                      lead ? 2u : 1u)
                << page.number << " " << b;
        }
    }
}

TEST(Win32WindowsDirectory, TheSystemsAnswerUnlessATestSetsOne) {
    // The override is state shared with other tests, so the value found here is put back at the
    // end.
    const std::string saved = ruxel::platform::TestHooks().windowsDirectory;
    // An empty override counts as none, which is why the next expectation compares with the
    // system's answer.
    ruxel::platform::OverrideWindowsDirectory("");
    char buffer[MAX_PATH] = {};
    ASSERT_GT(GetWindowsDirectoryA(buffer, sizeof buffer), 0u);
    EXPECT_EQ(ruxel::platform::WindowsDirectory(), buffer);
    ruxel::platform::OverrideWindowsDirectory("D:\\fax");
    EXPECT_EQ(ruxel::platform::WindowsDirectory(), "D:\\fax");
    // 300 characters do not fit in MAX_PATH (260), and such an override is passed over in favour
    // of the system's directory.
    ruxel::platform::OverrideWindowsDirectory(std::string(300, 'd'));
    EXPECT_EQ(ruxel::platform::WindowsDirectory(), buffer);
    ruxel::platform::OverrideWindowsDirectory(saved);
}

TEST(Win32Paths, JoinWithABackslashAndNeverTakeATrailByteForOne) {
    // JoinPath takes no code page argument, so the page under which it reads the bytes has to be
    // set around the calls.
    CodePageScope sjis(CodePage::ShiftJis);
    const std::string hyo = "\x95\x5C";  // a character whose trail byte is "\"
    const struct {
        std::string dir, name, joined;
    } cases[] = {
        {"C:\\WINDOWS", "ruxst04a.ini", "C:\\WINDOWS\\ruxst04a.ini"},
        {"C:\\", "ruxst04a.ini", "C:\\ruxst04a.ini"},
        {"C:/fax/", "a.ini", "C:/fax/a.ini"},
        // No directory known: no path at all, never one relative to the
        // current directory.
        {"", "a.ini", ""},
        {"C:\\" + hyo, "a.ini", "C:\\" + hyo + "\\a.ini"},
    };
    // A separator is added only where the directory does not already end in one, and a forward
    // slash counts: "C:/fax/" gets none. In the last case the directory ends in byte 0x5C, but
    // that byte is the second half of a character, so a backslash is still added.
    for (const auto& c : cases) EXPECT_EQ(ruxel::platform::JoinPath(c.dir, c.name), c.joined);
}

TEST(Win32Paths, ABareNameHasNoSeparatorAndNoDrive) {
    const std::string hyo = "\x95\x5C";
    // The two rows with the same bytes, 0x95 0x5C and ".ini", differ only in code page: under
    // Shift-JIS the 0x5C belongs to a character and the name is bare, under a single-byte page it
    // is a separator. "1:a.ini" is bare because a digit is no drive letter.
    const struct {
        std::string path;
        CodePage cp;
        bool bare;
    } cases[] = {
        {"ruxst04a.ini", CodePage::SingleByte, true},
        {"dir\\ruxst04a.ini", CodePage::SingleByte, false},
        {"dir/ruxst04a.ini", CodePage::SingleByte, false},
        {"C:ruxst04a.ini", CodePage::SingleByte, false},
        {"\\\\server\\share\\a.ini", CodePage::SingleByte, false},
        {hyo + ".ini", CodePage::ShiftJis, true},
        {hyo + ".ini", CodePage::SingleByte, false},
        {"1:a.ini", CodePage::SingleByte, true},
    };
    for (const auto& c : cases) {
        CodePageScope scope(c.cp);
        EXPECT_EQ(ruxel::platform::IsBareFileName(c.path), c.bare) << c.path;
    }
}

TEST(Win32Errors, RefusalsGiveTheSystemsCodesAndTheQuestionsKnowThem) {
    TempDir dir;
    ruxel::platform::File f;
    const int32_t missing =
        f.Open((dir / "missing").c_str(), ruxel::platform::FileMode::ReadShared);
    EXPECT_EQ(missing, ERROR_FILE_NOT_FOUND);
    // Here the parent directory is absent too, which Windows reports with a different code from a
    // missing file in an existing directory; IsMissingError has to accept both.
    const int32_t noDir = f.Open((dir / "no\\such").c_str(), ruxel::platform::FileMode::ReadShared);
    EXPECT_EQ(noDir, ERROR_PATH_NOT_FOUND);
    // The value itself is not pinned down, only that IsDirectoryError recognises it further down.
    const int32_t directory = f.Open(dir.path().c_str(), ruxel::platform::FileMode::ReadShared);
    ruxel::test::WriteBytes(dir / "held", "x");
    ruxel::platform::File holder;
    // The holder stays open to the end of the test, so the shared open that follows meets a live
    // conflict.
    ASSERT_EQ(holder.Open((dir / "held").c_str(), ruxel::platform::FileMode::ReadExclusive), 0);
    const int32_t held = f.Open((dir / "held").c_str(), ruxel::platform::FileMode::ReadShared);
    EXPECT_EQ(held, ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(ruxel::platform::IsMissingError(missing));
    EXPECT_TRUE(ruxel::platform::IsMissingError(noDir));
    EXPECT_FALSE(ruxel::platform::IsMissingError(held));
    EXPECT_TRUE(ruxel::platform::IsLockedError(held));
    EXPECT_FALSE(ruxel::platform::IsLockedError(missing));
    EXPECT_TRUE(ruxel::platform::IsDirectoryError(directory));
    // Windows itself answers a plain open of a directory with access denied, the same code as for
    // a protected file. The directory case therefore needs a code of its own, and the bare system
    // code must not be taken for it.
    EXPECT_FALSE(ruxel::platform::IsDirectoryError(ERROR_ACCESS_DENIED));
    EXPECT_EQ(f.Open("NUL", ruxel::platform::FileMode::ReadShared), ERROR_INVALID_PARAMETER);
}

TEST(Win32Files, AReadOnlyFileRefusesTheModesThatWrite) {
    TempDir dir;
    const std::string path = dir / "book";
    ruxel::test::WriteBytes(path, "old");
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    // Under Wine run by the Unix root, the attribute does not stop writers.
    const HANDLE probe = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    // The probe used OPEN_EXISTING, so it neither created nor truncated anything. If it succeeded,
    // the refusal expected below could not happen.
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        GTEST_SKIP() << "this system lets writers open a read-only file";
    }
    ruxel::platform::File f;
    EXPECT_EQ(f.Open(path.c_str(), ruxel::platform::FileMode::ReadWriteExclusive),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(f.Open(path.c_str(), ruxel::platform::FileMode::ReadShared), 0);
    f.Close();
    // Windows refuses to delete a file that is still marked read-only, so the attribute comes off
    // before the directory is cleaned up.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ruxel::test::ReadBytes(path), "old");
}

}  // namespace

// The Windows counterpart of the writer that gives up on a target other
// writers keep replacing between its open and its lock: here the open is
// the hold, and while it lasts nobody can put another file in the target's
// place, so the writer reads and replaces the file it holds.
struct OtherWriter {
    int calls = 0;
    // Stays 0 if the replacement succeeds, so expecting an error code here also proves that the
    // move failed.
    DWORD moveError = 0;
    static void OnHeld(const char* path, void* context) {
        // The hook is a plain function pointer without an object, so the instance travels through
        // the context pointer.
        auto& self = *static_cast<OtherWriter*>(context);
        ++self.calls;
        const std::string next = std::string(path) + ".other";
        ruxel::test::WriteBytes(next, "other\n");
        if (!MoveFileExA(next.c_str(), path, MOVEFILE_REPLACE_EXISTING)) {
            // Read before DeleteFileA runs, since that call can overwrite the thread's last error.
            self.moveError = GetLastError();
        }
        // A refused move leaves the ".other" file behind; removing it lets the test demand that
        // the target is the only entry left.
        DeleteFileA(next.c_str());
    }
};

TEST(Win32Files, NobodyReplacesATargetWhileAWriterHoldsIt) {
    ruxel::test::FileHookScope hooks;
    TempDir dir;
    const std::string path = dir / "ruxst04a.ini";
    ruxel::test::WriteBytes(path, "first\n");
    OtherWriter other;
    // Set before Open because the callback runs inside it: the call count is already 1 when Open
    // returns.
    ruxel::platform::TestHooks().writerLocked = &OtherWriter::OnHeld;
    ruxel::platform::TestHooks().writerLockedContext = &other;
    ruxel::platform::File f;
    ASSERT_EQ(f.Open(path.c_str(), ruxel::platform::FileMode::CreateForWrite), 0);
    ruxel::platform::ClearFileOpFailures();
    EXPECT_EQ(other.calls, 1);
    EXPECT_EQ(other.moveError, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    std::string current;
    // Opening for write has not emptied the target: the old content can still be read through the
    // same object before the new content is written.
    ASSERT_TRUE(f.ReadAll(current));
    EXPECT_EQ(current, "first\n");
    f.Write("mine\n");
    ASSERT_EQ(f.Close(), 0);
    EXPECT_EQ(ruxel::test::ReadBytes(path), "mine\n");
    // Neither writer may leave a temporary file next to the target.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"ruxst04a.ini"});
}
