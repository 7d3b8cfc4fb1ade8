// The card file channel: open, close, rewind and the line reader and writer.
#include "files/card_file.h"

#include <cstring>

#include "frame/library_state.h"
#include "frame/text.h"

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
    BoundedCopy(Path, path, RUXEL_PATH_SIZE - 1);
    IsOpen = 1;
    return RUXEL_OK;
}

int32_t CardFile::OpenBytes(std::string_view bytes) {
    CloseIfOpen();
    file_.OpenBytes(bytes);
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
    std::memset(Path, 0, sizeof Path);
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

int32_t CardFile::NextLine(Line& out) {
    if (IsOpen == 0) return RUXEL_E_READ_NOT_OPEN;
    // A file open for writing has been emptied: nothing to read.
    if (file_.IsWriting() || !file_.ReadLine(line_)) return RUXEL_E_END_OF_FILE;
    const platform::CodePage cp = platform::SystemCodePage();
    const std::string_view line(line_);
    const std::string_view head = GetField(line, ':', 0, cp);
    out.value = GetField(line, ':', 1, cp);
    out.types = ParseTypes(head, cp);
    out.name = GetField(head, ';', 0, cp);
    return RUXEL_OK;
}

int32_t CardFile::ReadLine(std::string& name, uint32_t& types, std::string& value) {
    Line line;
    const int32_t status = NextLine(line);
    if (status != RUXEL_OK) return status;
    name.assign(line.name);
    types = line.types;
    value.assign(line.value);
    return RUXEL_OK;
}

void CardFile::WriteLine(std::string_view line) { file_.WriteText(line); }

void CardFile::WriteFormatted(std::string_view fmt, std::initializer_list<FormatArg> args) {
    out_.clear();
    AppendFormat(out_, fmt, args);
    WriteLine(out_);
}

bool CardFile::SkipToBegin(std::string_view value) {
    Line line;
    while (NextLine(line) == RUXEL_OK) {
        if (line.name == "BEGIN" && line.value == value) return true;
    }
    return false;
}

uint32_t ParseTypes(std::string_view text) { return ParseTypes(text, platform::SystemCodePage()); }

uint32_t ParseTypes(std::string_view text, platform::CodePage cp) {
    struct Word {
        std::string_view text;
        uint32_t bit;
    };
    static constexpr Word kWords[] = {
        {"HOME", type_bits::kHome},         {"CELL", type_bits::kCell},
        {"WORK", type_bits::kWork},         {"FAX", type_bits::kFax},
        {"PREF", type_bits::kPref},         {"BBS", type_bits::kBbs},
        {"CAR", type_bits::kCar},           {"VIDEO", type_bits::kVideo},
        {"ISDN", type_bits::kIsdn},         {"PCS", type_bits::kPcs},
        {"PAGER", type_bits::kPager},       {"MSG", type_bits::kMsg},
        {"MODEM", type_bits::kModem},       {"POSTAL", type_bits::kPostal},
        {"PARCEL", type_bits::kParcel},     {"DOM", type_bits::kDom},
        {"INTERNET", type_bits::kInternet}, {"VOICE", type_bits::kVoice},
    };
    uint32_t bits = 0;
    if (cp == platform::CodePage::Utf8 || cp == platform::CodePage::SingleByte) {
        // No byte of a word is ever part of another character here.
        for (const Word& w : kWords) {
            if (text.find(w.text) != std::string_view::npos) bits |= w.bit;
        }
        return bits;
    }
    // Double-byte code pages: a word counts only where it starts a
    // character; its other bytes, being below 0x80, are characters too.
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte >= 'A' && byte <= 'Z') {
            for (const Word& w : kWords) {
                if (w.text[0] == text[i] && text.substr(i, w.text.size()) == w.text) bits |= w.bit;
            }
        }
        i += platform::CharLength(cp, byte);
    }
    return bits;
}

bool FileExists(const char* path) { return platform::PathExists(path); }

}  // namespace ruxel
