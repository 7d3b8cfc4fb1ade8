#include "settings/settings_file.h"

#include <cstring>
#include <new>
#include <optional>

#include "common/addr_fields.h"
#include "common/library_state.h"
#include "common/text.h"
#include "platform/platform.h"
#include "settings/settings_store.h"

namespace ruxel {

namespace {

constexpr const char* kDialListSection = "DIALLIST";
constexpr const char* kListKey = "LIST";
constexpr const char* kCountKey = "Num";

// The channel a destination is sent on, by its SendMode.
const char* SendWord(uint16_t sendMode) {
    switch (sendMode) {
        case RUXEL_SEND_EMAIL:
            return "EMAIL";
        case RUXEL_SEND_DEVICE:
            return "NDV";
        default:
            return "FAX";
    }
}

}  // namespace

SettingsFile::SettingsFile() {
    const std::string configured = SettingsPath();
    std::string resolved;
    if (configured.empty()) {
        resolved = platform::JoinPath(platform::WindowsDirectory(), kFileName);
    } else if (platform::IsBareFileName(configured)) {
        // A bare file name names a file in the Windows directory, as the
        // profile functions resolve it.
        resolved = platform::JoinPath(platform::WindowsDirectory(), std::string(configured));
    } else {
        resolved = configured;
    }
    // A cut path would name another file: a path that does not fit is not
    // used at all.
    if (resolved.size() < RUXEL_PATH_SIZE) StoreText(path_, resolved);
}

std::string SettingsFile::ReadValue(std::string_view section, std::string_view key,
                                    std::size_t bufferSize) const {
    // Running out of memory here throws: a value that could not be read for
    // want of memory must not pass for a missing one (a load would drop the
    // saved select-dial list and report success).
    if (path_[0] == '\0' || bufferSize == 0) return {};
    int32_t error = 0;
    std::optional<std::string> value = settings_store::ReadValue(path_, section, key, &error);
    if (error != 0 && readError_ == 0) readError_ = error;
    if (!value) return {};
    value->resize(CharSafePrefix(*value, bufferSize - 1, platform::SystemCodePage()));
    return std::move(*value);
}

std::string SettingsFile::ReadListValue() const {
    // One byte more than the limit tells whether the value was cut.
    std::string value = ReadValue(kDialListSection, kListKey, kListValueLimit + 2);
    const std::size_t keep = CharSafePrefix(value, kListValueLimit);
    if (keep < value.size()) {
        // An entry that the limit cuts in two would read as another
        // destination: only whole entries are kept.
        std::size_t end = keep;
        if (value[keep] != ';') {
            const std::size_t lastSeparator = value.rfind(';', keep);
            end = lastSeparator == std::string::npos ? 0 : lastSeparator;
        }
        value.resize(end);
    }
    return value;
}

uint32_t SettingsFile::CountEntries(std::string_view listValue) {
    if (listValue.empty()) return 0;
    uint32_t count = 1;
    for (const char c : listValue) {
        if (c == ';') ++count;
    }
    return count;
}

void SettingsFile::DecodeEntries(std::string_view listValue, SelectDialData* entries,
                                 uint32_t count) {
    std::size_t pos = 0;
    for (uint32_t i = 0; i < count; ++i) {
        std::string_view piece;
        if (pos <= listValue.size()) {
            const std::size_t end = std::min(listValue.find(';', pos), listValue.size());
            piece = listValue.substr(pos, end - pos);
            pos = end + 1;
        }
        entries[i] = DecodeEntry(ParseDecimal(piece));
    }
}

uint32_t SettingsFile::CountDialList() const { return CountEntries(ReadListValue()); }

void SettingsFile::ReadDialList(SelectDialData* entries, uint32_t count) const {
    DecodeEntries(ReadListValue(), entries, count);
}

int32_t SettingsFile::EncodeEntry(const SelectDialData& entry) {
    uint32_t number = entry.Index;
    if (entry.Kind == RUXEL_KIND_GROUP) number |= kGroupBit;
    return static_cast<int32_t>(number);
}

SelectDialData SettingsFile::DecodeEntry(int32_t number) {
    const auto bits = static_cast<uint32_t>(number);
    SelectDialData entry;
    entry.Index = bits & ~kGroupBit;
    entry.Kind = (bits & kGroupBit) != 0 ? RUXEL_KIND_GROUP : RUXEL_KIND_ADDRESS;
    return entry;
}

void SettingsFile::WriteValue(std::string_view section, const char* key, const char* value) {
    try {
        if (key == nullptr) {
            changes_.RemoveSection(section);
        } else {
            changes_.WriteValue(section, key, value == nullptr ? "" : value);
        }
    } catch (const std::bad_alloc&) {
        changesLost_ = true;
    }
}

void SettingsFile::WriteDialList(const SelectDialData* entries, uint32_t count) {
    WriteValue(kDialListSection, nullptr, nullptr);
    try {
        std::string list;
        for (uint32_t i = 0; i < count; ++i) {
            if (i > 0) list += ';';
            AppendDecimal(list, EncodeEntry(entries[i]));
        }
        WriteValue(kDialListSection, kListKey, list.c_str());
    } catch (const std::bad_alloc&) {
        changesLost_ = true;
    }
}

void SettingsFile::WriteMemberCount(uint32_t count) {
    try {
        std::string number;
        AppendDecimal(number, static_cast<int32_t>(count));
        WriteValue(kDialListSection, kCountKey, number.c_str());
    } catch (const std::bad_alloc&) {
        changesLost_ = true;
    }
}

void SettingsFile::WriteMember(uint32_t position, const AddrData& address) {
    try {
        std::string section;
        AppendDecimal(section, int64_t{position} + 1);
        // The sending component reads the keys in this order; names come
        // from the field table.
        for (const AddrField f :
             {AddrField::Name, AddrField::FaxNumber, AddrField::Company, AddrField::Department,
              AddrField::DeviceAddress, AddrField::Email}) {
            const AddrFieldInfo& field = FieldInfo(f);
            const char* text = TextOf(address, f);
            changes_.WriteValue(section, field.settingsKey,
                                std::string_view(text, strnlen(text, field.size)));
        }
        changes_.WriteValue(section, "SEND", SendWord(address.SendMode));
    } catch (const std::bad_alloc&) {
        changesLost_ = true;
    }
}

int32_t SettingsFile::Save() {
    if (const int32_t status = Prepare()) return status;
    return Commit();
}

int32_t SettingsFile::Prepare() {
    update_.Abort();
    const bool lost = changesLost_;
    changesLost_ = false;
    if (changes_.Empty() && !lost) return RUXEL_OK;
    int32_t status = RUXEL_OK;
    if (lost) {
        SetLastError(platform::kNoMemoryError);
        status = RUXEL_E_FILE_WRITE;
    } else if (path_[0] == '\0') {
        SetLastError(platform::kNameTooLongError);
        status = RUXEL_E_FILE_WRITE;
    } else if (const int32_t error = platform::PrepareDirectoryFor(path_)) {
        SetLastError(error);
        status = RUXEL_E_FILE_WRITE;
    } else {
        status = update_.Prepare(path_, changes_);
    }
    changes_.Clear();
    return status;
}

int32_t SettingsFile::Commit() { return update_.Commit(); }

void SettingsFile::Abort() { update_.Abort(); }

}  // namespace ruxel
