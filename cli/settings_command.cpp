// settings show: where the settings and speed-dial files are and what they
// hold.
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "book_session.h"
#include "commands.h"
#include "directory_discovery.h"
#include "errors.h"
#include "file_locations.h"
#include "ini_reader.h"
#include "speed_dial_view.h"
#include "visible_text.h"

namespace ruxcli {

namespace {

// Bit 28 is worth 268435456, so an index has to stay below that value to be told apart from the
// mark.
constexpr uint32_t kGroupBit = 0x10000000;  // a group entry in the saved list

// The keys of one destination section, in the order they are written.
constexpr std::string_view kDestinationKeys[][2] = {
    {"NAME", "name"},  {"FAX", "fax"},     {"COMP", "company"}, {"DEPT", "department"},
    {"NDV", "device"}, {"EMAIL", "email"}, {"SEND", "send"},
};

// What ReadSettings found. ini stays with it because the destination sections are looked up only
// at output. An unset destinationCount means that the file or its Num is missing, which is not the
// same as a Num of 0.
struct SettingsView {
    std::string path;
    bool exists = false;
    std::vector<SelectDialData> selectDial;
    std::optional<uint32_t> destinationCount;
    IniReader ini;
};

// The saved list as the library reads it: numbers joined by ";", bit 28
// marking a group.
std::vector<SelectDialData> DecodeList(const std::string& value) {
    std::vector<SelectDialData> entries;
    // Without this test an empty value would go through the loop once, and strtol, finding no
    // digits, would add address 0.
    if (value.empty()) return entries;
    size_t start = 0;
    while (true) {
        const size_t end = value.find(';', start);
        // For the last piece end is npos, and substr cuts the oversized count to what is left.
        const std::string piece = value.substr(start, end - start);
        const auto number = static_cast<uint32_t>(std::strtol(piece.c_str(), nullptr, 10));
        // With "3;268435457" the first piece gives address 3. The second is 268435456 + 1, so the
        // mark is set and clearing it leaves group 1.
        entries.push_back({number & ~kGroupBit, (number & kGroupBit) != 0
                                                    ? uint32_t{RUXEL_KIND_GROUP}
                                                    : uint32_t{RUXEL_KIND_ADDRESS}});
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return entries;
}

SettingsView ReadSettings() {
    SettingsView view;
    view.path = SettingsFilePath();
    std::error_code ec;
    // The ec overload returns false instead of throwing, so a path that cannot be examined counts
    // as not there, as does a directory of that name.
    view.exists = std::filesystem::is_regular_file(view.path, ec);
    // A missing file is a normal state that leaves the list empty and the count unset; one that is
    // there but cannot be read is an error.
    if (!view.exists) return view;
    if (!view.ini.Read(view.path)) throw CommandError("cannot read", 0, 0, view.path);
    view.selectDial = DecodeList(view.ini.Value("DIALLIST", "LIST").value_or(""));
    if (const auto num = view.ini.Value("DIALLIST", "Num")) {
        view.destinationCount = static_cast<uint32_t>(std::strtoul(num->c_str(), nullptr, 10));
    }
    return view;
}

void PrintSettings(std::ostream& out, const SettingsView& view) {
    out << "settings file " << view.path << (view.exists ? ":\n" : " (not there yet)\n");
    if (!view.exists) return;
    out << "  saved select-dial list:";
    if (view.selectDial.empty()) out << " empty";
    for (size_t i = 0; i < view.selectDial.size(); ++i) {
        const SelectDialData& e = view.selectDial[i];
        out << (i > 0 ? ", " : " ") << (e.Kind == RUXEL_KIND_GROUP ? "group " : "address ")
            << e.Index;
    }
    out << "\n  destinations for the sending component: ";
    // A missing Num is shown as "none written", a Num of 0 as the number.
    if (!view.destinationCount) {
        out << "none written\n";
        return;
    }
    out << *view.destinationCount << "\n";
    // Sections are named by number from 1, so a count of 2 looks up "1" and "2".
    for (uint32_t n = 1; n <= *view.destinationCount; ++n) {
        out << "    " << n << ":";
        const char* separator = " ";
        for (const auto& key : kDestinationKeys) {
            const auto value = view.ini.Value(std::to_string(n), std::string(key[0]));
            // An absent key leaves the separator as it was, so the first key shown never follows a
            // comma.
            if (!value) continue;
            out << separator << key[1] << " " << Visible(*value);
            separator = ", ";
        }
        out << "\n";
    }
}

Json SettingsJson(const SettingsView& view) {
    Json json = Json::object();
    PutText(json, "path", view.path);
    json["exists"] = view.exists;
    Json selectDial = Json::array();
    for (const SelectDialData& e : view.selectDial) {
        selectDial.push_back(
            {{"kind", e.Kind == RUXEL_KIND_GROUP ? "group" : "address"}, {"index", e.Index}});
    }
    json["select_dial"] = std::move(selectDial);
    // An unset count becomes null. Both arms are spelled as Json because the conditional needs a
    // common type.
    json["destination_count"] =
        view.destinationCount ? Json(*view.destinationCount) : Json(nullptr);
    Json destinations = Json::array();
    // An unset count counts as 0 here and gives an empty array.
    for (uint32_t n = 1; n <= view.destinationCount.value_or(0); ++n) {
        Json destination = Json::object();
        destination["section"] = n;
        // Each key is passed on, with empty text for an absent one, where the text output skips
        // it.
        for (const auto& key : kDestinationKeys) {
            PutText(destination, key[1],
                    view.ini.Value(std::to_string(n), std::string(key[0])).value_or(""));
        }
        destinations.push_back(std::move(destination));
    }
    json["destinations"] = std::move(destinations);
    return json;
}

// The card directories the vCard-directory provider would read, and what
// keeps it from reading them.
struct CardDirectoriesView {
    vcarddir::DirectoryList list;
    std::optional<vcarddir::DirectoryFailure> failure;
};

CardDirectoriesView ReadCardDirectories() {
    CardDirectoriesView view;
    view.list = vcarddir::DiscoverDirectories();
    // Checks the list just found, so the directories and the failure describe the same discovery.
    view.failure = vcarddir::CheckDirectories(view.list);
    return view;
}

void PrintCardDirectories(std::ostream& out, const CardDirectoriesView& view) {
    out << "vCard directories (read by the vCard-directory provider):";
    // With a failure the word "none" is left out, since the reason printed below accounts for the
    // empty list.
    if (view.list.directories.empty() && !view.failure) out << " none";
    out << "\n";
    for (const vcarddir::CardDirectory& d : view.list.directories) {
        // An entry without a path is shown as it was written, marked as not usable.
        out << "  " << Visible(d.path.empty() ? d.written + " (not usable)" : d.path) << " ("
            << vcarddir::SourceName(d.source);
        // The origin is added only when it differs from the source's name.
        if (!d.origin.empty() && d.origin != vcarddir::SourceName(d.source)) {
            out << ", " << Visible(d.origin);
        }
        out << ")\n";
    }
    if (view.failure) {
        out << "  a load fails: " << Visible(view.failure->reason) << "\n";
    }
}

Json CardDirectoriesJson(const CardDirectoriesView& view) {
    Json json = Json::object();
    Json directories = Json::array();
    for (const vcarddir::CardDirectory& d : view.list.directories) {
        Json entry = Json::object();
        // Path and written text stay separate here, so an entry that is not usable shows by its
        // empty path.
        PutText(entry, "path", d.path);
        PutText(entry, "written", d.written);
        entry["source"] = vcarddir::SourceName(d.source);
        PutText(entry, "origin", d.origin);
        directories.push_back(std::move(entry));
    }
    json["directories"] = std::move(directories);
    if (view.failure) {
        Json failure = Json::object();
        PutText(failure, "path", view.failure->path);
        failure["error"] = view.failure->error;
        PutText(failure, "reason", view.failure->reason);
        json["failure"] = std::move(failure);
    } else {
        // The key is present either way, so a reader can test it for null.
        json["failure"] = nullptr;
    }
    return json;
}

}  // namespace

// Gathers its data before the first output, so a settings file that cannot be read ends the
// command with nothing printed. Both formats then draw on the same values.
int RunSettingsShow(const Arguments& args, std::ostream& out) {
    const DataDirectory dir = LibraryDirectory();
    const ProviderChoice provider = ConfiguredProvider();
    const SettingsView settings = ReadSettings();
    const CardDirectoriesView cardDirectories = ReadCardDirectories();
    // This function uses the session only for speed-dial data and loads no address book into it.
    // The slots must be read after LoadSpeedDialFile, and they are shown even when the file does
    // not exist.
    BookSession book;
    const bool speedDialExists = LoadSpeedDialFile(book.Handle());
    const std::vector<SpeedDialSlot> slots = ReadSpeedDialSlots(book.Handle());

    if (args.Has("json")) {
        Json json = Json::object();
        json["schema"] = 1;
        json["directory"] = Json::object();
        PutText(json["directory"], "path", dir.path);
        json["directory"]["chosen_by"] = dir.chosenBy;
        json["settings_file"] = SettingsJson(settings);
        Json speedDial = Json::object();
        PutText(speedDial, "path", SpeedDialFilePath());
        speedDial["exists"] = speedDialExists;
        speedDial["slots"] = SpeedDialSlotsJson(slots);
        json["speed_dial_file"] = std::move(speedDial);
        Json providerJson = Json::object();
        PutText(providerJson, "setting", provider.settingPath);
        providerJson["state"] = provider.state;
        // An empty library name stands for the fallback. The text output marks it as such, while
        // JSON gives just the name, with the state beside it.
        PutText(providerJson, "library", provider.library.empty() ? "WAB32.DLL" : provider.library);
        json["provider"] = std::move(providerJson);
        json["vcard_directories"] = CardDirectoriesJson(cardDirectories);
        PrintJson(out, json);
        return kExitSuccess;
    }
    out << "directory " << dir.path << " (chosen by " << dir.chosenBy << ")\n";
    out << "provider "
        << (provider.library.empty() ? "WAB32.DLL (the fallback name)" : provider.library)
        << " (setting " << provider.settingPath << ": " << provider.state << ")\n";
    PrintCardDirectories(out, cardDirectories);
    PrintSettings(out, settings);
    out << "speed-dial file " << SpeedDialFilePath()
        << (speedDialExists ? ":\n" : " (not there yet):\n");
    PrintSpeedDialSlots(out, slots);
    return kExitSuccess;
}

}  // namespace ruxcli
