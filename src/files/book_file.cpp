// The address-book file: a GROUP container of GRP blocks and an ADDRESS
// container of cards in the book form.
#include <algorithm>
#include <new>

#include "common/text.h"
#include "files/card_file.h"
#include "files/line_split.h"
#include "files/text_out.h"

namespace ruxel {

int32_t CardFile::OpenBookForRead(const char* path, uint32_t loadFlags) {
    if (!FileExists(path) && Open(path, OpenMode::CreateIfMissing) != RUXEL_OK) {
        return RUXEL_E_FILE_OPEN;
    }
    // Learn before loading that a later save could not write the file.
    if ((loadFlags & 1u) != 0 && Open(path, OpenMode::ReadWriteExclusive) != RUXEL_OK) {
        return RUXEL_E_FILE_OPEN;
    }
    return Open(path, OpenMode::ReadShared);
}

int32_t CardFile::OpenBookForWrite(const char* path) {
    const int32_t status = Open(path, OpenMode::CreateForWrite);
    if (status == RUXEL_OK) awaitingBook_ = true;
    return status;
}

int32_t CardFile::ReadCount(std::string_view property) {
    if (IsOpen == 0) return 0;
    Rewind();
    int32_t count = 0;
    Line line;
    if (NextLineNamed(property, line)) count = ParseDecimal(line.value);
    Rewind();
    return count;
}

int32_t CardFile::ReadAddressCount() { return ReadCount("ANUM"); }

int32_t CardFile::ReadGroupCount() { return ReadCount("GNUM"); }

int32_t CardFile::ReadNextAddress(AddrData& record) {
    if (!SkipToBegin("VCARD")) return RUXEL_E_NO_CARD;
    return ReadCardBody(record);
}

int32_t CardFile::ReadNextGroup(GroupData& group) {
    if (!SkipToBegin("GRP")) return RUXEL_E_NO_GROUP;
    return ReadGroupBody(group);
}

int32_t CardFile::ReadGroupBody(GroupData& group) {
    const platform::CodePage cp = cp_;
    // The numbers of the last MEMBER line, read as the line comes (the
    // line itself does not outlive the next read); only the first 50 can
    // ever be members.
    uint32_t numbers[RUXEL_MAX_GROUP_MEMBERS];
    uint32_t numberCount = 0;
    bool haveMembers = false;
    Line line;
    while (NextLine(line) == RUXEL_OK) {
        if (line.name == "END" && line.value == "GRP") break;
        if (line.name == "GN") {
            BoundedCopy(group.Name, line.value, 64, cp);
        } else if (line.name == "MEMNUM") {
            group.MemberCount = static_cast<uint32_t>(ParseDecimal(line.value));
        } else if (line.name == "MEMBER") {
            haveMembers = true;  // the last MEMBER line wins
            numberCount = 0;
            std::string_view rest = line.value;
            for (bool more = true; more && numberCount < RUXEL_MAX_GROUP_MEMBERS;) {
                const std::size_t semicolon = FindChar(rest, ';', 0, cp);
                numbers[numberCount++] =
                    static_cast<uint32_t>(ParseDecimal(rest.substr(0, semicolon)));
                if (semicolon == std::string_view::npos) {
                    more = false;
                } else {
                    rest.remove_prefix(semicolon + 1);
                }
            }
        }
    }
    // Taken as unsigned, so a negative count is cut as well.
    group.MemberCount = std::min<uint32_t>(group.MemberCount, RUXEL_MAX_GROUP_MEMBERS);
    if (haveMembers) {
        // A missing field reads as 0.
        for (uint32_t k = 0; k < group.MemberCount; ++k) {
            group.Members[k] = k < numberCount ? numbers[k] : 0;
        }
    }
    return RUXEL_OK;
}

int32_t CardFile::WriteGroup(const GroupData& group) {
    // Room for the longest block: the name, 50 numbers of at most 11 bytes
    // with their separators, and the fixed lines.
    constexpr std::size_t kGroupBound = sizeof group.Name + RUXEL_MAX_GROUP_MEMBERS * 12 + 128;
    char* space = file_.WriteSpace(kGroupBound);
    if (space == nullptr) return RUXEL_OK;  // writes are dropped: the failure is kept
    TextOut out(space);
    out.Line("BEGIN:GRP");
    out.Put("GN:").Field(group.Name).EndLine();
    out.Put("MEMNUM:").Decimal(static_cast<int32_t>(group.MemberCount)).EndLine();
    const uint32_t slots = std::min<uint32_t>(group.MemberCount, RUXEL_MAX_GROUP_MEMBERS);
    if (slots > 0) {
        // One line however many members: "%s:%d", then ";%d" for each further.
        out.Put("MEMBER:").Decimal(static_cast<int32_t>(group.Members[0]));
        for (uint32_t k = 1; k < slots; ++k) {
            out.Put(';').Decimal(static_cast<int32_t>(group.Members[k]));
        }
        out.EndLine();
    }
    out.Line("END:GRP");
    file_.Wrote(static_cast<std::size_t>(out.End() - space));
    return RUXEL_OK;
}

int32_t CardFile::WriteBook(uint32_t addrCount, uint32_t groupCount, const AddrData* addresses,
                            const GroupData* groups) {
    if (IsOpen == 0 || !file_.IsWriting()) return RUXEL_E_WRITE_NOT_OPEN;
    if (addresses == nullptr) addrCount = 0;
    if (groups == nullptr) groupCount = 0;
    int32_t status = RUXEL_OK;
    try {
        WriteFormatted("%s:%s\n", {"BEGIN", "GROUP"});
        WriteFormatted("%s:%d\n", {"GNUM", static_cast<int32_t>(groupCount)});
        for (uint32_t j = 0; j < groupCount && status >= 0; ++j) status = WriteGroup(groups[j]);
        WriteFormatted("%s:%s\n", {"END", "GROUP"});
        WriteFormatted("%s:%s\n", {"BEGIN", "ADDRESS"});
        WriteFormatted("%s:%d\n", {"ANUM", static_cast<int32_t>(addrCount)});
        for (uint32_t i = 0; i < addrCount && status >= 0; ++i) {
            status = WriteCard(addresses[i], CardMode::InBook);
        }
        WriteFormatted("%s:%s\n", {"END", "ADDRESS"});
    } catch (const std::bad_alloc&) {
        file_.FailWriting(platform::kNoMemoryError);
    }
    if (const int32_t error = file_.WriteError()) return ReportFailure(RUXEL_E_FILE_WRITE, error);
    // The book is whole: the close may now replace the file.
    awaitingBook_ = false;
    return status;
}

}  // namespace ruxel
