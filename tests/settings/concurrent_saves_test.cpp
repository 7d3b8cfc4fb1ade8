// Two processes save different keys of one settings file at the same time
// while a third loads: no save may put back the other's keys as they were
// before, and no load may see a file half written.
#include <gtest/gtest.h>

#ifdef _WIN32
#include "support/child_process_win32.h"
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "settings/ini_document.h"
#include "settings/settings_env.h"
#include "support/book_fixture.h"
#include "support/settings_savers.h"

namespace ruxel::test {
namespace {

constexpr int kSaves = 500;

// A saver running in a process of its own.
class Saver {
 public:
    Saver(bool dialList, const std::string& bookPath, const std::string& settingsPath,
          const std::string& stampPath)
#ifdef _WIN32
        : child_("settings-saves " + std::string(dialList ? "dial" : "members") + " \"" + bookPath +
                 "\" \"" + settingsPath + "\" " + std::to_string(kSaves) + " \"" + stampPath + "\"")
#endif
    {
#ifndef _WIN32
        pid_ = fork();
        if (pid_ == 0) {
            _exit(RunSettingsSaver(dialList, bookPath.c_str(), settingsPath.c_str(), kSaves,
                                   stampPath.c_str()));
        }
#endif
    }
    Saver(const Saver&) = delete;
    Saver& operator=(const Saver&) = delete;

    bool Started() const {
#ifdef _WIN32
        return child_.Started();
#else
        return pid_ > 0;
#endif
    }
    // Whether it still runs; once it has ended, its exit code is in *code.
    bool Running(int* code) {
#ifdef _WIN32
        const DWORD status = child_.Wait(0);
        if (status == STILL_ACTIVE) return true;
        *code = static_cast<int>(status);
        return false;
#else
        if (exited_) {
            *code = code_;
            return false;
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == 0) return true;
        exited_ = true;
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 99;
        *code = code_;
        return false;
#endif
    }

 private:
#ifdef _WIN32
    Child child_;
#else
    pid_t pid_ = -1;
    bool exited_ = false;
    int code_ = 0;
#endif
};

// The clock readings around a saver's last save.
struct LastSave {
    long long start = 0;
    long long end = 0;
};

LastSave ReadStamp(const std::string& path) {
    LastSave s;
    std::ifstream in(path);
    in >> s.start >> s.end;
    return s;
}

std::string Encoded(const std::vector<SelectDialData>& list) {
    std::string text;
    for (const SelectDialData& e : list) {
        if (!text.empty()) text += ';';
        text += std::to_string(e.Index);
    }
    return text;
}

// Whether a loaded list is one that the dial-list saver stored whole.
bool IsASavedList(const std::vector<SelectDialData>& list) {
    if (list.size() != 4 || list[0].Index != 1) return false;
    int n = 0;
    for (const SelectDialData& e : list) {
        if (e.Index > 9 || e.Kind != RUXEL_KIND_ADDRESS) return false;
        n = n * 10 + static_cast<int>(e.Index);
    }
    return n >= 1000 && n < 1000 + kSaves;
}

TEST(ConcurrentSettingsSaves, TwoSaversOfDifferentKeysKeepEachOthersLastChange) {
    TempWindir windir;
    const std::string bookPath = windir.Path("book.txt");
    const std::string settingsPath = windir.SettingsPath();
    {
        BookHandle book;
        for (int i = 0; i < kSaverBookSize; ++i) {
            const AddrData a =
                MakeAddress("Name " + std::to_string(i), "0301 " + std::to_string(i));
            ASSERT_EQ(ruxelAddAddrData(book, &a), RUXEL_OK);
        }
        ASSERT_EQ(ruxelSaveAddrBookEx(book, bookPath.c_str(), RUXEL_SAVE_BOOK), RUXEL_OK);
    }
    Saver dialSaver(true, bookPath, settingsPath, windir.Path("dial.stamp"));
    Saver memberSaver(false, bookPath, settingsPath, windir.Path("members.stamp"));
    ASSERT_TRUE(dialSaver.Started());
    ASSERT_TRUE(memberSaver.Started());

    // The third process (this one) loads until both have ended, for a
    // bounded time.
    ruxelSetSettingFile(settingsPath.c_str());
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    int dialCode = -1;
    int memberCode = -1;
    int loads = 0;
    int seen = 0;
    int torn = 0;
    bool dialRunning = true;
    bool memberRunning = true;
    while ((dialRunning || memberRunning) && std::chrono::steady_clock::now() < giveUp) {
        BookHandle reader;
        const int32_t status = ruxelLoadAddrBook(reader, bookPath.c_str());
        const std::vector<SelectDialData> list = SelectDial(reader);
        ++loads;
        if (status != RUXEL_OK || (!list.empty() && !IsASavedList(list))) ++torn;
        if (!list.empty()) ++seen;
        dialRunning = dialSaver.Running(&dialCode);
        memberRunning = memberSaver.Running(&memberCode);
#ifdef _WIN32
        Sleep(1);
#else
        usleep(1000);
#endif
    }
    ASSERT_FALSE(dialRunning || memberRunning) << "the savers did not end in time";
    EXPECT_EQ(dialCode, 0);
    EXPECT_EQ(memberCode, 0);
    EXPECT_EQ(torn, 0) << "of " << loads << " loads";
    EXPECT_GT(seen, 0) << "no load ran while the lists were saved";

    const IniDocument doc = IniDocument::Parse(ReadBytes(settingsPath), platform::CodePage::Utf8);
    EXPECT_EQ(doc.Get("DIALLIST", "LIST"), Encoded(DialListOfSave(kSaves - 1)));
    EXPECT_EQ(doc.Get("1", "NAME"), MemberNameOfSave(kSaves - 1));
    // A dial-list save replaces the whole section and so drops the count
    // of destinations; a destination save writes it again.
    const LastSave dial = ReadStamp(windir.Path("dial.stamp"));
    const LastSave members = ReadStamp(windir.Path("members.stamp"));
    ASSERT_GT(dial.end, 0);
    ASSERT_GT(members.end, 0);
    if (members.start > dial.end) {
        EXPECT_EQ(doc.Get("DIALLIST", "Num"), "1");
    } else if (dial.start > members.end) {
        EXPECT_EQ(doc.Get("DIALLIST", "Num"), std::nullopt);
    }
}

}  // namespace
}  // namespace ruxel::test
