// What every benchmark shares: a scratch directory, the generated books of
// each size with their address-book and settings files, and the stand-alone
// card files. Everything is made on first use and removed at exit.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "book_generator.h"

struct AddrBook;

namespace ruxel::bench {

struct Dataset {
    uint32_t n = 0;
    GeneratedBook book;
    std::string bookPath;      // the address-book file of the book
    std::string settingsPath;  // a settings file holding its select-dial list
    int64_t fileBytes = 0;
};

class BenchContext {
 public:
    static BenchContext& Get();

    // Creates the scratch directory (under $TMPDIR or /tmp) and points
    // WINDIR at it. Returns false when that fails.
    bool Init(std::string& error);
    // Removes the scratch directory.
    void Cleanup();

    const std::string& Dir() const { return dir_; }
    // The book of n addresses and its files (made on first use).
    Dataset& Data(uint32_t n);
    // Drops the in-memory records of every book but n's.
    void KeepOnly(uint32_t n);
    // Directory of the stand-alone card files (made on first use) and their
    // paths: realistic cards as other programs export them
    // (realistic_cards.h).
    const std::vector<std::string>& CardFiles();
    const std::string& CardDir();
    // The same for cards written by ruxelSaveVCard from the first addresses
    // of a book (python3-vobject reads these: it cannot read the soft line
    // breaks of the realistic cards' quoted-printable notes).
    const std::vector<std::string>& PlainCardFiles();
    const std::string& PlainCardDir();

    static constexpr uint32_t kCardFiles = 1000;

 private:
    std::string dir_;
    std::string cardDir_;
    std::vector<std::string> cardFiles_;
    std::string plainCardDir_;
    std::vector<std::string> plainCardFiles_;
    std::map<uint32_t, std::unique_ptr<Dataset>> data_;
    BookGenerator generator_;
};

// Replaces the book's contents with the generated book (addresses, groups
// and, when selectDial is given, that select-dial list), then reconciles
// once: the fast way to a book of n entries without n adds.
void FillBook(AddrBook& book, const GeneratedBook& data,
              const std::vector<SelectDialData>* selectDial);

// Aborts the program with a message (benchmark set-up that cannot go on).
[[noreturn]] void Fatal(const std::string& message);

}  // namespace ruxel::bench
