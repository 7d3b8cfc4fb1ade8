// A second process for the Windows sharing and crash tests.
//   file_holder hold MODE PATH READY RELEASE
//     opens PATH in MODE (the FileMode number), creates READY (holding the
//     open's result), and keeps the file open until RELEASE exists.
//   file_holder save-loop PATH READY
//     replaces PATH again and again with complete generations of content
//     (see GenerationContent), creating READY after the first one.
//   file_holder list-saves BOOK SETTINGS READY
//     loads the book file BOOK and saves its select-dial list to the
//     settings file SETTINGS again and again, in turn five entries (1 to 5)
//     and one (7), creating READY after the first save; stops after 20 s.
//   file_holder settings-saves dial|members BOOK SETTINGS COUNT STAMP
//     one of the two savers of RunSettingsSaver (support/settings_savers.h).
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/win32/generation_content.h"
#include "ruxelab.h"
#include "support/settings_savers.h"

namespace {

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Makes `path` appear with its whole content at once: the parent waits for
// the name, then reads it.
void Signal(const std::string& path, const std::string& content) {
    const std::string temp = path + ".part";
    { std::ofstream(temp, std::ios::binary) << content; }
    MoveFileA(temp.c_str(), path.c_str());
}

int Hold(ruxel::platform::FileMode mode, const char* path, const std::string& ready,
         const std::string& release) {
    ruxel::platform::File file;
    const int32_t error = file.Open(path, mode);
    Signal(ready, std::to_string(error));
    for (int waited = 0; !Exists(release) && waited < 60000; waited += 5) Sleep(5);
    if (mode == ruxel::platform::FileMode::CreateForWrite) file.WriteText("held\n");
    return file.Close() == 0 && error == 0 ? 0 : 1;
}

int SaveLoop(const char* path, const std::string& ready) {
    for (unsigned generation = 1;; ++generation) {
        ruxel::platform::File file;
        if (file.Open(path, ruxel::platform::FileMode::CreateForWrite) != 0) continue;
        file.Write(ruxel::test::GenerationContent(generation));
        if (file.Close() == 0 && generation == 1) Signal(ready, "1");
    }
}

int ListSaves(const char* bookPath, const char* settingsPath, const std::string& ready) {
    ruxelSetSettingFile(settingsPath);
    AddrBook* book = nullptr;
    if (ruxelInitAddrBook(&book) != RUXEL_OK) return 1;
    if (ruxelLoadAddrBookEx(book, bookPath, 0) != RUXEL_OK) return 1;
    const std::vector<SelectDialData> lists[] = {
        {{1, RUXEL_KIND_ADDRESS},
         {2, RUXEL_KIND_ADDRESS},
         {3, RUXEL_KIND_ADDRESS},
         {4, RUXEL_KIND_ADDRESS},
         {5, RUXEL_KIND_ADDRESS}},
        {{7, RUXEL_KIND_ADDRESS}},
    };
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0; std::chrono::steady_clock::now() < giveUp; ++i) {
        int32_t count = 0;
        while (ruxelGetSelectDialDataNum(book, &count) == RUXEL_OK && count > 0) {
            ruxelDeleteSelectDialData(book, 0);
        }
        for (const SelectDialData& e : lists[i % 2]) ruxelAddSelectDialData(book, &e);
        if (ruxelSaveAddrBookEx(book, bookPath, RUXEL_SAVE_DIAL_LIST) != RUXEL_OK) return 1;
        if (i == 0) Signal(ready, "1");
    }
    ruxelExitAddrBook(book);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "hold" && argc == 6) {
        return Hold(static_cast<ruxel::platform::FileMode>(std::atoi(argv[2])), argv[3], argv[4],
                    argv[5]);
    }
    if (command == "save-loop" && argc == 4) return SaveLoop(argv[2], argv[3]);
    if (command == "list-saves" && argc == 5) return ListSaves(argv[2], argv[3], argv[4]);
    if (command == "settings-saves" && argc == 7) {
        return ruxel::test::RunSettingsSaver(std::string(argv[2]) == "dial", argv[3], argv[4],
                                             std::atoi(argv[5]), argv[6]);
    }
    return 2;
}
