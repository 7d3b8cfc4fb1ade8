// The card file channel: open, close, rewind and the line reader and writer.
#include "files/card_file.h"

#include <bit>
#include <cstring>

#include "common/library_state.h"
#include "common/text.h"
#include "files/line_split.h"

namespace ruxel {

namespace {

platform::FileMode ToFileMode(OpenMode mode) {
    switch (mode) {
        case OpenMode::ReadShared:
            return platform::FileMode::ReadShared;
        case OpenMode::CreateForWrite:
            return platform::FileMode::CreateForWrite;
        case OpenMode::CreateIfMissing:
            return platform::FileMode::CreateIfMissing;
        case OpenMode::ReadWriteExclusive:
            return platform::FileMode::ReadWriteExclusive;
    }
    return platform::FileMode::ReadShared;
}

}  // namespace

CardFile::~CardFile() { CloseIfOpen(); }

int32_t CardFile::ReportFailure(int32_t status, int32_t error) {
    SetLastError(error);
    return status;
}

int32_t CardFile::Open(const char* path, OpenMode mode) {
    CloseIfOpen();
    // The file layer refuses a path longer than Path can hold before it
    // touches anything, so the copy below always fits.
    if (const int32_t error = file_.Open(path, ToFileMode(mode))) {
        return ReportFailure(RUXEL_E_FILE_OPEN, error);
    }
    static_assert(platform::kMaxPathBytes < RUXEL_PATH_SIZE);
    // Path is all zero while closed: the path's own bytes are all there is
    // to copy, and all there is to clear at the close.
    pathLength_ = std::strlen(path);
    std::memcpy(Path, path, pathLength_);
    cp_ = platform::SystemCodePage();
    IsOpen = 1;
    return RUXEL_OK;
}

int32_t CardFile::OpenBytes(std::string_view bytes) {
    CloseIfOpen();
    file_.OpenBytes(bytes);
    cp_ = platform::SystemCodePage();
    IsOpen = 1;
    return RUXEL_OK;
}

int32_t CardFile::Finish() {
    int32_t status = RUXEL_OK;
    if (IsOpen != 0) {
        int32_t error = 0;
        if (awaitingBook_ && file_.WriteError() == 0) {
            // The book was never written: keep the file as it was.
            file_.Abort();
        } else {
            error = file_.Close();
        }
        IsOpen = 0;
        if (error != 0) status = ReportFailure(RUXEL_E_FILE_WRITE, error);
    }
    awaitingBook_ = false;
    std::memset(Path, 0, pathLength_);
    pathLength_ = 0;
    return status;
}

void CardFile::CloseIfOpen() { (void)Finish(); }

int32_t CardFile::Close() {
    if (IsOpen == 0) return RUXEL_E_CLOSE_NOT_OPEN;
    return Finish();
}

int32_t CardFile::Rewind() {
    if (IsOpen == 0) return RUXEL_E_REWIND_NOT_OPEN;
    // A failed rewind ends reading (ReadError), so no wrong line follows.
    if (!file_.IsWriting()) (void)file_.Rewind();
    return RUXEL_OK;
}

int32_t CardFile::ReadLine(std::string& name, uint32_t& types, std::string& value) {
    Line line;
    const int32_t status = NextLine(line);
    if (status != RUXEL_OK) return status;
    name.assign(line.name);
    types = ParseTypes(line.head, cp_);
    value.assign(line.value);
    return RUXEL_OK;
}

void CardFile::WriteLine(std::string_view line) { file_.WriteText(line); }

void CardFile::WriteFormatted(std::string_view fmt, std::initializer_list<FormatArg> args) {
    line_.clear();
    AppendFormat(line_, fmt, args);
    WriteLine(line_);
}

int32_t CardFile::ReadAndSplitLine(Line& out) {
    if (IsOpen == 0) return RUXEL_E_READ_NOT_OPEN;
    // A file open for writing has been emptied: nothing to read.
    std::string_view line;
    if (file_.IsWriting() || !file_.ReadLineView(line)) return RUXEL_E_END_OF_FILE;
    SplitLine(line, out);
    return RUXEL_OK;
}

#if defined(__SSE2__)
std::size_t CardFile::SplitBufferedLonger(std::string_view at, uint64_t colons, uint64_t semicolons,
                                          uint64_t nuls, Line& out) {
    // The second 64 bytes, as the first were.
    if (at.size() < 128) return 0;
    const char* const start = at.data();
    uint64_t lf = 0, colons2 = 0, semicolons2 = 0, nuls2 = 0;
    for (std::size_t b = 0; b < 4; ++b) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + 64 + 16 * b));
        auto bits = [&](char c) {
            return static_cast<uint64_t>(static_cast<uint32_t>(
                       _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c)))))
                   << (16 * b);
        };
        lf |= bits('\n');
        colons2 |= bits(':');
        semicolons2 |= bits(';');
        nuls2 |= bits('\0');
        if (lf != 0) break;
    }
    if (lf == 0) return 0;
    const auto lfAt = static_cast<unsigned>(std::countr_zero(lf));  // of the second half
    const unsigned end = start[64 + lfAt - 1] == '\r' ? 64 + lfAt - 1 : 64 + lfAt;
    const uint64_t inLine = (uint64_t{1} << lfAt) - 1;
    colons2 &= inLine;
    semicolons2 &= inLine;
    nuls2 &= inLine;
    out.scanned = true;
    out.hasNul = false;
    out.semicolonCount = 0;
    if (colons == 0) {
        // A head that ends in the second half is left to the usual way.
        if (colons2 != 0) return 0;
        // No colon: all of the line is the head, and there is no value.
        out.head = std::string_view(start, end);
        out.name = std::string_view(
            start, semicolons != 0    ? static_cast<std::size_t>(std::countr_zero(semicolons))
                   : semicolons2 != 0 ? 64 + static_cast<std::size_t>(std::countr_zero(semicolons2))
                                      : end);
        out.value = {};
        return 64 + lfAt + 1;
    }
    const auto headEnd = static_cast<unsigned>(std::countr_zero(colons));
    const uint64_t nameStops = semicolons & ((uint64_t{1} << headEnd) - 1);
    out.head = std::string_view(start, headEnd);
    out.name = std::string_view(
        start, nameStops != 0 ? static_cast<std::size_t>(std::countr_zero(nameStops)) : headEnd);
    const uint64_t second = colons & (colons - 1);
    const unsigned valueEnd = second != 0    ? static_cast<unsigned>(std::countr_zero(second))
                              : colons2 != 0 ? 64 + static_cast<unsigned>(std::countr_zero(colons2))
                                             : end;
    // The value's bytes in each half (headEnd <= 63: a shift by 64 never
    // happens; 2 << 63 is 0, which leaves nothing of the first half).
    const uint64_t after = ~((uint64_t{2} << headEnd) - 1);
    const uint64_t in1 = valueEnd < 64 ? after & ((uint64_t{1} << valueEnd) - 1) : after;
    const uint64_t in2 = valueEnd < 64 ? 0 : (uint64_t{1} << (valueEnd - 64)) - 1;
    out.value = std::string_view(start + headEnd + 1, valueEnd - headEnd - 1);
    out.hasNul = (nuls & in1) != 0 || (nuls2 & in2) != 0;
    uint32_t count = 0;
    for (uint64_t m = semicolons & in1; m != 0 && count < kSemicolons; m &= m - 1) {
        out.semicolons[count++] = static_cast<uint32_t>(std::countr_zero(m)) - (headEnd + 1);
    }
    for (uint64_t m = semicolons2 & in2; m != 0 && count < kSemicolons; m &= m - 1) {
        out.semicolons[count++] = 64 + static_cast<uint32_t>(std::countr_zero(m)) - (headEnd + 1);
    }
    out.semicolonCount = count;
    return 64 + lfAt + 1;
}
#endif

bool CardFile::NextLineNamed(std::string_view name, Line& out) {
    if (IsOpen == 0 || file_.IsWriting()) return false;
    std::string_view line;
    while (file_.ReadLineView(line)) {
        // The property name ends at the first ':' or ';' (or with the
        // line), and the name asked for is plain ASCII: only a line that
        // starts with it and a stop there can carry it, in every code page.
        if (line.size() < name.size() || line.compare(0, name.size(), name) != 0) continue;
        if (line.size() > name.size() && line[name.size()] != ':' && line[name.size()] != ';') {
            continue;
        }
        SplitLine(line, out);
        if (out.name == name) return true;
    }
    return false;
}

void CardFile::SplitLine(std::string_view line, Line& out) const {
    using namespace line_split;
    // head: up to the first colon (all of a line without one); name: the
    // head up to its first semicolon; value: from the colon to the second
    // colon or the end.
    if (cp_ != platform::CodePage::Utf8 && cp_ != platform::CodePage::SingleByte) {
        // A trail byte may look like a separator: walk character by character.
        std::string_view head = line;
        out.value = {};
        const std::size_t colon = FindChar(line, ':', 0, cp_);
        if (colon != std::string_view::npos) {
            head = line.substr(0, colon);
            const std::size_t second = FindChar(line, ':', colon + 1, cp_);
            out.value =
                line.substr(colon + 1, second == std::string_view::npos ? std::string_view::npos
                                                                        : second - colon - 1);
        }
        out.head = head;
        out.name = head.substr(0, FindChar(head, ';', 0, cp_));
        out.scanned = false;
        return;
    }
    // One pass that visits every ':', ';' and NUL in order, 64 bytes of
    // the line at a time, each found with a 16- or 8-byte compare: the
    // head's first semicolon and its colon, then the value's semicolons and
    // NULs up to the second colon.
    const char* const start = line.data();
    const char* const end = start + line.size();
    const char* nameEnd = nullptr;
    const char* headEnd = end;
    const char* valueEnd = end;
    out.scanned = true;
    out.hasNul = false;
    out.semicolonCount = 0;
    bool inValue = false;
    for (const char* base = start; base < end; base += 64) {
        const std::size_t n =
            static_cast<std::size_t>(end - base) < 64 ? static_cast<std::size_t>(end - base) : 64;
        bool done = false;
        for (uint64_t mask = StopMask(base, n); mask != 0; mask &= mask - 1) {
            const char* at = base + std::countr_zero(mask);
            const char c = *at;
            if (!inValue) {
                if (c == ':') {
                    headEnd = at;
                    inValue = true;
                } else if (c == ';' && nameEnd == nullptr) {
                    nameEnd = at;
                }
            } else if (c == ';') {
                if (out.semicolonCount < kSemicolons) {
                    out.semicolons[out.semicolonCount++] =
                        static_cast<uint32_t>(at - (headEnd + 1));
                }
            } else if (c == '\0') {
                out.hasNul = true;
            } else {
                valueEnd = at;
                done = true;
                break;
            }
        }
        if (done) break;
    }
    out.head = std::string_view(start, static_cast<std::size_t>(headEnd - start));
    out.name = std::string_view(
        start, static_cast<std::size_t>((nameEnd != nullptr ? nameEnd : headEnd) - start));
    out.value =
        inValue ? std::string_view(headEnd + 1, static_cast<std::size_t>(valueEnd - headEnd - 1))
                : std::string_view();
}

bool CardFile::SkipToBegin(std::string_view value) {
    Line line;
    // Most often the block starts on the next line.
    if (NextLine(line) != RUXEL_OK) return false;
    if (line.name == "BEGIN" && line.value == value) return true;
    while (NextLineNamed("BEGIN", line)) {
        if (line.value == value) return true;
    }
    return false;
}

uint32_t ParseTypes(std::string_view text) { return ParseTypes(text, platform::SystemCodePage()); }

namespace {

// True when text at p (left bytes remain) starts with word.
template <std::size_t N>
bool StartsWith(const char* p, std::size_t left, const char (&word)[N]) {
    return left >= N - 1 && std::memcmp(p, word, N - 1) == 0;
}

// The bits of the type words that start at p.
uint32_t WordsAt(const char* p, std::size_t left) {
    using namespace type_bits;
    switch (p[0]) {
        case 'B':
            return StartsWith(p, left, "BBS") ? kBbs : 0;
        case 'C':
            return (StartsWith(p, left, "CELL") ? kCell : 0) |
                   (StartsWith(p, left, "CAR") ? kCar : 0);
        case 'D':
            return StartsWith(p, left, "DOM") ? kDom : 0;
        case 'F':
            return StartsWith(p, left, "FAX") ? kFax : 0;
        case 'H':
            return StartsWith(p, left, "HOME") ? kHome : 0;
        case 'I':
            return (StartsWith(p, left, "ISDN") ? kIsdn : 0) |
                   (StartsWith(p, left, "INTERNET") ? kInternet : 0);
        case 'M':
            return (StartsWith(p, left, "MSG") ? kMsg : 0) |
                   (StartsWith(p, left, "MODEM") ? kModem : 0);
        case 'P':
            return (StartsWith(p, left, "PREF") ? kPref : 0) |
                   (StartsWith(p, left, "PCS") ? kPcs : 0) |
                   (StartsWith(p, left, "PAGER") ? kPager : 0) |
                   (StartsWith(p, left, "POSTAL") ? kPostal : 0) |
                   (StartsWith(p, left, "PARCEL") ? kParcel : 0);
        case 'V':
            return (StartsWith(p, left, "VIDEO") ? kVideo : 0) |
                   (StartsWith(p, left, "VOICE") ? kVoice : 0);
        case 'W':
            return StartsWith(p, left, "WORK") ? kWork : 0;
        default:
            return 0;
    }
}

}  // namespace

uint32_t ParseTypes(std::string_view text, platform::CodePage cp) {
    // One pass: at every place where a word may start, the words that begin
    // with the byte there. A word is found wherever it stands (no word
    // boundaries). In UTF-8 and single-byte code pages every byte below
    // 0x80 is a character of its own, so every place counts; in a
    // double-byte code page only the start of a character does (the word's
    // other bytes, being below 0x80, are characters too).
    const bool everyByte = cp == platform::CodePage::Utf8 || cp == platform::CodePage::SingleByte;
    const char* p = text.data();
    const std::size_t size = text.size();
    uint32_t bits = 0;
    for (std::size_t i = 0; i < size;) {
        const unsigned char byte = static_cast<unsigned char>(p[i]);
        if (byte >= 'B' && byte <= 'W') bits |= WordsAt(p + i, size - i);
        i += everyByte ? 1 : platform::CharLength(cp, byte);
    }
    return bits;
}

bool FileExists(const char* path) { return platform::PathExists(path); }

}  // namespace ruxel
