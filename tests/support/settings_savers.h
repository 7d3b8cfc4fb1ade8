// The two savers of the race between processes that save different keys of
// one settings file: one saves only the select-dial list (flag 2), a new
// list each time, the other only the destinations (flag 4), under a new name
// each time. Run in a child process (fork, or file_holder on Windows); the
// test checks that the file ends with the last save of each.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ruxelab.h"

namespace ruxel::test {

// Addresses in the book the savers load.
inline constexpr int kSaverBookSize = 10;

// The list of the dial-list saver's save number i (0 to 999): the digits of
// 1000 + i as address positions, so every save stores another list of four.
inline std::vector<SelectDialData> DialListOfSave(int i) {
    const std::string digits = std::to_string(1000 + i);
    std::vector<SelectDialData> list;
    for (const char d : digits)
        list.push_back({static_cast<uint32_t>(d - '0'), RUXEL_KIND_ADDRESS});
    return list;
}

// The name the destination saver gives its one destination at save number i.
inline std::string MemberNameOfSave(int i) { return "Member " + std::to_string(i); }

inline long long SaverClockNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Saves `saves` times with RUXEL_SAVE_DIAL_LIST (dialList) or
// RUXEL_SAVE_MEMBERS alone, then writes the clock readings just before and
// just after its last save to stampPath. Returns 0, or 1 when a call failed.
inline int RunSettingsSaver(bool dialList, const char* bookPath, const char* settingsPath,
                            int saves, const char* stampPath) {
    ruxelSetSettingFile(settingsPath);
    AddrBook* book = nullptr;
    if (ruxelInitAddrBook(&book) != RUXEL_OK) return 1;
    int failed = ruxelLoadAddrBookEx(book, bookPath, 0) != RUXEL_OK ? 1 : 0;
    if (!dialList) {
        // One destination: the first address, renamed before each save.
        const SelectDialData first{0, RUXEL_KIND_ADDRESS};
        int32_t count = 0;
        while (ruxelGetSelectDialDataNum(book, &count) == RUXEL_OK && count > 0) {
            ruxelDeleteSelectDialData(book, 0);
        }
        if (ruxelAddSelectDialData(book, &first) != RUXEL_OK ||
            ruxelSetSendMode(book, RUXEL_FILTER_FAX) != RUXEL_OK) {
            failed = 1;
        }
    }
    long long lastStart = 0;
    long long lastEnd = 0;
    for (int i = 0; i < saves && failed == 0; ++i) {
        if (dialList) {
            int32_t count = 0;
            while (ruxelGetSelectDialDataNum(book, &count) == RUXEL_OK && count > 0) {
                ruxelDeleteSelectDialData(book, 0);
            }
            for (const SelectDialData& e : DialListOfSave(i)) ruxelAddSelectDialData(book, &e);
        } else {
            AddrData address{};
            ruxelGetAddrData(book, 0, &address);
            std::snprintf(address.Name, sizeof address.Name, "%s", MemberNameOfSave(i).c_str());
            if (ruxelSetAddrData(book, 0, &address) != RUXEL_OK) failed = 1;
        }
        lastStart = SaverClockNanos();
        const uint32_t flags = dialList ? RUXEL_SAVE_DIAL_LIST : RUXEL_SAVE_MEMBERS;
        if (ruxelSaveAddrBookEx(book, bookPath, flags) != RUXEL_OK) failed = 1;
        lastEnd = SaverClockNanos();
    }
    ruxelExitAddrBook(book);
    if (FILE* stamp = std::fopen(stampPath, "w")) {
        std::fprintf(stamp, "%lld %lld\n", lastStart, lastEnd);
        std::fclose(stamp);
    } else {
        failed = 1;
    }
    return failed;
}

}  // namespace ruxel::test
