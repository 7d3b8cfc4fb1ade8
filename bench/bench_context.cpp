/*
 * Sets up a scratch directory and fills it on demand with generated books and card files, all held
 * by one process-wide context. Init has to succeed before data is asked for, since the paths are
 * built from dir_. Data writes a book's files once and can rebuild its records in memory after
 * KeepOnly has dropped them. FillBook copies such records straight into a library book, and Fatal
 * removes the directory before it ends the program.
 */
#include "bench_context.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "book/addr_book.h"
#include "physical_limits.h"
#include "realistic_cards.h"
#include "ruxelab.h"

namespace ruxel::bench {

BenchContext& BenchContext::Get() {
    static BenchContext context;
    return context;
}

bool BenchContext::Init(std::string& error) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/ruxelab-bench-XXXXXX";
    // mkdtemp replaces the X's in place, so on success pattern holds the real directory name. On
    // failure dir_ stays empty, which makes Cleanup do nothing.
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = "cannot create a scratch directory from " + pattern;
        return false;
    }
    dir_ = pattern;
    // The library's default files (settings, speed dial) land here too.
    ::setenv("WINDIR", dir_.c_str(), 1);
    return true;
}

void BenchContext::Cleanup() {
    if (dir_.empty()) return;
    std::error_code ec;
    // The error_code overload does not throw on a file system error, so Fatal still reaches its
    // exit.
    std::filesystem::remove_all(dir_, ec);
    dir_.clear();
}

Dataset& BenchContext::Data(uint32_t n) {
    std::unique_ptr<Dataset>& slot = data_[n];
    // A size mismatch means KeepOnly emptied the records: the slot keeps its paths and only the
    // book is generated again.
    if (slot && slot->book.addresses.size() == n) return *slot;
    if (!slot) {
        slot = std::make_unique<Dataset>();
        slot->n = n;
        slot->bookPath = dir_ + "/book-" + std::to_string(n) + ".txt";
        slot->settingsPath = dir_ + "/settings-" + std::to_string(n) + ".ini";
    }
    std::fprintf(stderr, "generating a book of %u addresses\n", n);
    slot->book = generator_.Book(n);
    std::string error;
    // A rebuilt book finds its files already there and skips the writing. They still match,
    // because the generator gives the same book for the same n.
    if (FileSize(slot->bookPath) < 0) {
        if (!WriteBookFile(slot->book, slot->bookPath, error) ||
            !WriteSettingsFile(slot->book, slot->settingsPath, error)) {
            Fatal(error);
        }
    }
    slot->fileBytes = FileSize(slot->bookPath);
    return *slot;
}

void BenchContext::KeepOnly(uint32_t n) {
    for (auto& [size, data] : data_) {
        // Swapping with an empty vector gives the memory back, where clear() would keep the
        // capacity. Groups, the select-dial list and the paths stay. KeepOnly(0), as called before
        // the memory probes, spares no real size.
        if (size != n && data) std::vector<AddrData>().swap(data->book.addresses);
    }
}

const std::string& BenchContext::CardDir() {
    // Called for its side effect: cardDir_ is empty until the first CardFiles() call sets it.
    CardFiles();
    return cardDir_;
}

namespace {

// kCardFiles card files card-NNNN.vcf in dir, each written by write(i, path).
template <typename Write>
std::vector<std::string> WriteCardFiles(const std::string& dir, Write write) {
    std::filesystem::create_directories(dir);
    std::vector<std::string> paths;
    for (uint32_t i = 0; i < BenchContext::kCardFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/card-%04u.vcf", i);
        paths.push_back(dir + name);
        if (!write(i, paths.back())) Fatal("cannot write " + paths.back());
    }
    return paths;
}

}  // namespace

const std::vector<std::string>& BenchContext::CardFiles() {
    if (cardFiles_.empty()) {
        cardDir_ = dir_ + "/cards";
        cardFiles_ = WriteCardFiles(cardDir_, [](uint32_t i, const std::string& path) {
            return WriteFileBytes(path, RealisticCard(i));
        });
    }
    return cardFiles_;
}

const std::string& BenchContext::PlainCardDir() {
    PlainCardFiles();
    return plainCardDir_;
}

const std::vector<std::string>& BenchContext::PlainCardFiles() {
    if (plainCardFiles_.empty()) {
        plainCardDir_ = dir_ + "/plain-cards";
        plainCardFiles_ = WriteCardFiles(plainCardDir_, [&](uint32_t i, const std::string& path) {
            // Address(i) does not depend on a book size, so no Dataset has to be built for these
            // cards.
            const AddrData a = generator_.Address(i);
            return ruxelSaveVCard(path.c_str(), &a) == RUXEL_OK;
        });
    }
    return plainCardFiles_;
}

void FillBook(AddrBook& book, const GeneratedBook& data,
              const std::vector<SelectDialData>* selectDial) {
    book.Reset();
    const auto n = static_cast<uint32_t>(data.addresses.size());
    const auto g = static_cast<uint32_t>(data.groups.size());
    if (!book.Addresses.Resize(n) || !book.Groups.Resize(g)) Fatal("out of memory");
    // The records are copied as raw bytes into arrays already resized to n and g. The counts are
    // then set by hand, before Reconcile goes over the filled book.
    std::memcpy(static_cast<void*>(book.Addresses.Data()), data.addresses.data(),
                n * sizeof(AddrData));
    std::memcpy(static_cast<void*>(book.Groups.Data()), data.groups.data(), g * sizeof(GroupData));
    book.AddrCount = n;
    book.GroupCount = g;
    if (selectDial != nullptr && !selectDial->empty()) {
        const auto s = static_cast<uint32_t>(selectDial->size());
        if (!book.SelectDial.Resize(s)) Fatal("out of memory");
        std::memcpy(static_cast<void*>(book.SelectDial.Data()), selectDial->data(),
                    s * sizeof(SelectDialData));
        book.SelectDialCount = s;
    }
    if (book.Reconcile() != RUXEL_OK) Fatal("reconcile failed");
}

void Fatal(const std::string& message) {
    std::fprintf(stderr, "ruxelab_bench: %s\n", message.c_str());
    // std::exit would leave the directory behind, as BenchContext has no destructor that removes
    // it. Before Init this call does nothing.
    BenchContext::Get().Cleanup();
    std::exit(1);
}

}  // namespace ruxel::bench
