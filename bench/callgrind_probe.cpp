// ruxelab_probe: the operations whose instruction counts scripts/bench.sh
// --callgrind takes with valgrind's callgrind, each in a process of its own
// so that only the export named in --toggle-collect is counted:
//
//   ruxelab_probe prepare DIR N   writes DIR/book.txt (a generated book of N
//                                 addresses), DIR/settings.ini and 1,000
//                                 realistic stand-alone cards in DIR/cards/
//   ruxelab_probe load DIR        one ruxelLoadAddrBook of DIR/book.txt
//   ruxelab_probe save DIR        that load, then one ruxelSaveAddrBookEx
//                                 (flags 1) to DIR/saved.txt
//   ruxelab_probe vcard DIR       ruxelLoadVCard of every card once
//   ruxelab_probe tight DIR       the tight reader's load of DIR/book.txt
//                                 (counted in TightLoad)
//
// Prints what it did on one line ("addresses 100000", "cards 1000").
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "book_generator.h"
#include "physical_limits.h"
#include "realistic_cards.h"
#include "ruxelab.h"
#include "tight_reader.h"

namespace {

using namespace ruxel::bench;

constexpr int kCards = 1000;

std::string CardPath(const std::string& dir, int i) {
    char name[32];
    std::snprintf(name, sizeof name, "/cards/card-%04d.vcf", i);
    return dir + name;
}

int Prepare(const std::string& dir, uint32_t n) {
    const BookGenerator generator;
    const GeneratedBook book = generator.Book(n);
    std::string error;
    if (!WriteBookFile(book, dir + "/book.txt", error) ||
        !WriteSettingsFile(book, dir + "/settings.ini", error)) {
        std::fprintf(stderr, "ruxelab_probe: %s\n", error.c_str());
        return 1;
    }
    std::filesystem::create_directories(dir + "/cards");
    for (int i = 0; i < kCards; ++i) {
        if (!WriteFileBytes(CardPath(dir, i), RealisticCard(static_cast<uint32_t>(i)))) return 1;
    }
    std::printf("addresses %u cards %d\n", n, kCards);
    return 0;
}

int LoadAndMaybeSave(const std::string& dir, bool save) {
    ruxelSetSettingFile((dir + "/settings.ini").c_str());
    AddrBook* book = nullptr;
    if (ruxelInitAddrBook(&book) != RUXEL_OK) return 1;
    int status = ruxelLoadAddrBook(book, (dir + "/book.txt").c_str());
    if (status == RUXEL_OK && save) {
        status = ruxelSaveAddrBookEx(book, (dir + "/saved.txt").c_str(), RUXEL_SAVE_BOOK);
    }
    int32_t count = 0;
    ruxelGetAddrDataNum(book, &count);
    ruxelExitAddrBook(book);
    std::printf("addresses %d\n", count);
    return status == RUXEL_OK ? 0 : 1;
}

int ImportCards(const std::string& dir) {
    AddrData out;
    for (int i = 0; i < kCards; ++i) {
        if (ruxelLoadVCard(CardPath(dir, i).c_str(), &out) != RUXEL_OK) return 1;
    }
    std::printf("cards %d\n", kCards);
    return 0;
}

int TightLoadOnce(const std::string& dir) {
    TightBook book;
    const bool ok = TightLoad(dir + "/book.txt", book);
    std::printf("addresses %u\n", book.addrCount);
    TightFree(book);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3) {
        const std::string dir = argv[2];
        if (std::strcmp(argv[1], "prepare") == 0 && argc == 4) {
            return Prepare(dir, static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)));
        }
        if (std::strcmp(argv[1], "load") == 0) return LoadAndMaybeSave(dir, false);
        if (std::strcmp(argv[1], "save") == 0) return LoadAndMaybeSave(dir, true);
        if (std::strcmp(argv[1], "vcard") == 0) return ImportCards(dir);
        if (std::strcmp(argv[1], "tight") == 0) return TightLoadOnce(dir);
    }
    std::fprintf(
        stderr,
        "usage: ruxelab_probe prepare DIR N | load DIR | save DIR | vcard DIR | tight DIR\n");
    return 2;
}
