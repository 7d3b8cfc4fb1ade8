// What the fuzz targets share: a private scratch directory for the targets
// that go through real files, and a check that aborts (a finding) when a
// promise of the library does not hold.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "common/text.h"
#include "platform/platform.h"
#include "ruxelab.h"

namespace ruxel::fuzz {

// The stack trace of the abort names the check.
inline void Require(bool condition, const char* what = "a checked promise") {
    if (!condition) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

// Text as the writers store it: each CR LF, lone CR or lone LF as one blank.
inline std::string Blanked(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool crlf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        out.push_back(text[i] == '\r' || text[i] == '\n' ? ' ' : text[i]);
        if (crlf) ++i;
    }
    return out;
}

inline bool Plain(std::string_view field) {
    return field.find_first_of(":;") == std::string_view::npos;
}

// A name that the N line carries exactly: at most three single blanks
// between words, none at either end.
inline bool PlainName(std::string_view name) {
    if (!Plain(name) || name.empty()) return false;
    if (name.front() == ' ' || name.back() == ' ') return false;
    if (name.find("  ") != std::string_view::npos) return false;
    std::size_t blanks = 0;
    for (char c : name) blanks += c == ' ';
    return blanks <= 3;
}

// A field of the second record is the first's as written: its line ends
// as blanks.
template <std::size_t N>
inline bool Same(const char (&a)[N], const char (&b)[N]) {
    return ruxel::FieldText(b) == Blanked(ruxel::FieldText(a));
}

// The fields of a card that a save and a second read must give back
// (with their line ends as blanks): those that hold none of the separators
// the format does not escape. In the address-book file's card form the
// device address, the long-call value and a send mode other than 0 (which
// reads back as fax) travel too.
inline void CheckCardRoundTrip(const AddrData& first, const AddrData& second, bool inBook) {
    auto plain = [](const auto& field) { return Plain(ruxel::FieldText(field)); };
    const bool plainName = PlainName(Blanked(ruxel::FieldText(first.Name)));
    if (plainName) Require(Same(first.Name, second.Name), "name kept");
    if (plainName && plain(first.Honorific)) {
        Require(Same(first.Honorific, second.Honorific), "honorific kept");
    }
    if (plain(first.Company) && plain(first.Department)) {
        Require(Same(first.Company, second.Company), "company kept");
        Require(Same(first.Department, second.Department), "department kept");
    }
    if (plain(first.Title)) Require(Same(first.Title, second.Title), "title kept");
    if (plain(first.Street) && plain(first.City) && plain(first.State) && plain(first.PostalCode) &&
        plain(first.Country)) {
        Require(Same(first.Street, second.Street) && Same(first.City, second.City) &&
                    Same(first.State, second.State) && Same(first.PostalCode, second.PostalCode) &&
                    Same(first.Country, second.Country),
                "address kept");
    }
    if (plain(first.WorkPhone)) Require(Same(first.WorkPhone, second.WorkPhone), "work phone kept");
    if (plain(first.HomePhone)) Require(Same(first.HomePhone, second.HomePhone), "home phone kept");
    if (plain(first.FaxNumber)) Require(Same(first.FaxNumber, second.FaxNumber), "fax kept");
    if (plain(first.MobilePhone)) {
        Require(Same(first.MobilePhone, second.MobilePhone), "mobile kept");
    }
    if (plain(first.Email)) Require(Same(first.Email, second.Email), "e-mail kept");
    if (inBook) {
        if (plain(first.DeviceAddress)) {
            Require(Same(first.DeviceAddress, second.DeviceAddress), "device kept");
        }
        Require(first.LongCall == second.LongCall, "long call kept");
        if (first.SendMode != 0) Require(first.SendMode == second.SendMode, "send mode kept");
    }
}

// Runs check on the input under UTF-8 (full: true) and under Shift-JIS
// (full: false). In double-byte text separators are searched by characters,
// and a lead byte at the end of a field may swallow the separator the
// writer puts after it, so there the fields are not compared.
template <typename Check>
inline int CheckUnderBothCodePages(const uint8_t* data, size_t size, Check check) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ruxel::platform::OverrideCodePage(ruxel::platform::CodePage::Utf8);
    check(bytes, true);
    ruxel::platform::OverrideCodePage(ruxel::platform::CodePage::ShiftJis);
    check(bytes, false);
    ruxel::platform::ClearCodePageOverride();
    return 0;
}

// A name with its ASCII letters in lower case, as INI names are compared.
inline std::string Folded(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// One directory per process, made at first use and removed at exit. It lies
// in $TMPDIR when set, else in /dev/shm, else in /tmp. WINDIR points into
// it, so nothing of the user is reached. Its files are scratch: the file
// layer skips its syncs to the disk from then on.
class Scratch {
 public:
    static Scratch& Get() {
        static Scratch scratch;
        return scratch;
    }
    const std::string& dir() const { return dir_; }
    std::string Path(std::string_view name) const { return dir_ + "/" + std::string(name); }

    // Replaces a file with exactly these bytes.
    void Put(const std::string& path, std::string_view bytes) const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        Require(static_cast<bool>(out), "scratch file written");
    }
    std::string Take(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

 private:
    Scratch() {
        std::string base = "/tmp";
        const char* tmp = std::getenv("TMPDIR");
        if (tmp != nullptr && *tmp != '\0') {
            base = tmp;
        } else if (::access("/dev/shm", W_OK) == 0) {
            base = "/dev/shm";
        }
        std::string pattern = base + "/ruxelab-fuzz-XXXXXX";
        Require(::mkdtemp(pattern.data()) != nullptr, "scratch directory made");
        dir_ = pattern;
        ::setenv("WINDIR", dir_.c_str(), 1);
        ruxel::platform::SkipDiskSyncs(true);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::string dir_;
};

}  // namespace ruxel::fuzz
