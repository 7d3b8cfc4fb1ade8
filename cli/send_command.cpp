// send: the select-dial list of one send, its member list and the
// destination check, and on request the settings file for the sending
// component.
#include <cstring>
#include <vector>

#include "book_session.h"
#include "commands.h"
#include "errors.h"
#include "file_locations.h"
#include "records.h"
#include "visible_text.h"

namespace ruxcli {

namespace {

// One value of --mode. filter is set on the book and useSendMode goes into the options of each
// check, and the two must agree: the entries with RUXEL_FILTER_PER_ADDRESS have 1, plain fax has
// 0.
struct SendModeChoice {
    std::string_view name;
    uint32_t filter;       // RUXEL_FILTER_* for ruxelSetSendMode
    uint32_t useSendMode;  // CheckOptions.UseSendMode
};

constexpr SendModeChoice kModes[] = {
    {"fax", RUXEL_FILTER_FAX, 0},
    {"email", RUXEL_FILTER_PER_ADDRESS | RUXEL_FILTER_EMAIL, 1},
    {"device", RUXEL_FILTER_PER_ADDRESS | RUXEL_FILTER_DEVICE, 1},
    {"each", RUXEL_FILTER_PER_ADDRESS | RUXEL_FILTER_FAX | RUXEL_FILTER_EMAIL | RUXEL_FILTER_DEVICE,
     1},
};

const SendModeChoice& ParseMode(const std::optional<std::string>& text) {
    // No --mode means fax, so that entry must stay first. The returned reference points into the
    // static table and stays valid.
    if (!text) return kModes[0];
    for (const SendModeChoice& mode : kModes) {
        if (mode.name == *text) return mode;
    }
    throw UsageError("--mode must be fax, email, device or each, not \"" + *text + "\"");
}

// One list of a check: its type, its summary size and its words.
struct CheckList {
    uint32_t type;
    // A pointer to member lets one loop fetch each list's size with summary.*list.size.
    uint32_t CheckSummary::*size;
    std::string_view json;
    std::string_view faxWords;   // a check of fax numbers
    std::string_view eachWords;  // a check by each address's send mode
};

// Each type here also indexes CheckResult::labels, so the type of a further list has to fit its
// four slots or the array has to grow.
constexpr CheckList kLists[] = {
    {RUXEL_LIST_BAD_ADDRESS, &CheckSummary::BadAddressSize, "bad_address",
     "not a usable fax number", "not a usable number or address for its send mode"},
    {RUXEL_LIST_MISSING_ADDRESS, &CheckSummary::MissingAddressSize, "missing_address",
     "no fax number", "no number or address for its send mode"},
    {RUXEL_LIST_TOO_LONG, &CheckSummary::TooLongSize, "too_long",
     "fax number too long, or cut when imported",
     "number or address too long, or cut when imported"},
    {RUXEL_LIST_BAD_GROUP_NAME, &CheckSummary::BadGroupNameSize, "bad_group_name",
     "group name holds \"[\", \"]\" or \";\"", "group name holds \"[\", \"]\" or \";\""},
};

// A chosen entry in the library's own form, with its name kept beside it for messages and output.
struct Destination {
    SelectDialData entry;
    std::string name;
};

// The outcome for one destination. RunSend keeps these in the order of the destinations, so equal
// indexes belong together.
struct CheckResult {
    CheckSummary summary;
    std::vector<std::string> labels[4];  // by list type
};

std::string Describe(const Destination& d) {
    return std::string(d.entry.Kind == RUXEL_KIND_GROUP ? "group [" : "address [") +
           std::to_string(d.entry.Index) + "] " + Visible(d.name);
}

std::vector<std::string> FetchList(AddrBook* book, uint32_t type, uint32_t size) {
    std::vector<std::string> labels;
    // A size of 1 has room for a closing zero byte only, so there is no label to fetch.
    if (size <= 1) return labels;
    std::vector<char> buffer(size);
    CheckStatus(ruxelGetIllegalMember(book, type, buffer.data(), size),
                "cannot read a list of the check");
    // Labels one after another, each ending in a zero byte.
    for (size_t pos = 0; pos < size && buffer[pos] != '\0';) {
        // With the 8 bytes "Ann", 0, "Bo", 0, 0 the walk takes 3 characters at 0, moves to 4,
        // takes 2 and moves to 7, where a zero byte ends it. The limit of size - pos keeps strnlen
        // inside the buffer if the last label has no terminator.
        const size_t length = strnlen(buffer.data() + pos, size - pos);
        labels.emplace_back(buffer.data() + pos, length);
        pos += length + 1;
    }
    return labels;
}

// Takes the options as Ordered() yields them, so --to and --to-group can be mixed, and an index
// given twice is entered twice. The Require call comes before the record is read.
std::vector<Destination> ChosenDestinations(const Arguments& args, const BookSession& book) {
    std::vector<Destination> chosen;
    for (const auto& [option, value] : args.Ordered()) {
        if (option != "to" && option != "to-group") continue;
        Destination d{};
        d.entry.Index = ParseNumber(value, "--" + option);
        if (option == "to") {
            // The library drops entries that name nothing without a word.
            book.RequireAddress(d.entry.Index);
            d.entry.Kind = RUXEL_KIND_ADDRESS;
            const AddrData address = book.Address(d.entry.Index);
            // FieldText gives a view into the local address; the assignment copies the text before
            // that record goes away.
            d.name = address.Name[0] != '\0' ? FieldText(address, AddressFields()[0]) : "(no name)";
        } else {
            book.RequireGroup(d.entry.Index);
            d.entry.Kind = RUXEL_KIND_GROUP;
            d.name = GroupName(book.Group(d.entry.Index));
        }
        chosen.push_back(d);
    }
    return chosen;
}

void PrintCheck(std::ostream& out, const Destination& d, const CheckResult& result,
                const SendModeChoice& mode, const CheckOptions& options) {
    out << "  " << Describe(d) << ":";
    // Without flags the entry ends on its own line. Otherwise each list that has labels gets a
    // line below it.
    if (result.summary.Flags == 0) {
        out << " can be used\n";
        return;
    }
    out << "\n";
    for (const CheckList& list : kLists) {
        const std::vector<std::string>& labels = result.labels[list.type];
        if (labels.empty()) continue;
        out << "    " << (mode.useSendMode == 0 ? list.faxWords : list.eachWords) << ": ";
        for (size_t i = 0; i < labels.size(); ++i) {
            out << (i > 0 ? ", " : "") << (labels[i].empty() ? "(no name)" : Visible(labels[i]));
        }
        out << "\n";
    }
    // This flag has no list of labels, so the loop above cannot report it.
    if (result.summary.Flags & RUXEL_SUMMARY_TOO_MANY) {
        out << "    too many destinations: more than " << options.MaxDestinations
            << " pass the check\n";
    }
}

// Writes the whole result as one object. results[i] must belong to chosen[i], and a null
// settingsFile, meaning that nothing was saved, becomes a JSON null.
void WriteJson(std::ostream& out, const std::string& path, const SendModeChoice& mode,
               const std::vector<Destination>& chosen, const BookSession& book,
               const std::vector<uint32_t>& members, const std::vector<CheckResult>& results,
               const std::string* settingsFile) {
    Json json = Json::object();
    json["schema"] = 1;
    PutText(json, "book", path);
    json["mode"] = mode.name;
    json["send_filter"] = mode.filter;
    json["use_send_mode"] = mode.useSendMode;
    Json destinations = Json::array();
    for (const Destination& d : chosen) {
        Json entry = Json::object();
        entry["kind"] = d.entry.Kind == RUXEL_KIND_GROUP ? "group" : "address";
        entry["index"] = d.entry.Index;
        PutText(entry, "name", d.name);
        destinations.push_back(std::move(entry));
    }
    json["destinations"] = std::move(destinations);
    Json memberList = Json::array();
    for (const uint32_t a : members) memberList.push_back(AddressJson(a, book.Address(a)));
    json["members"] = std::move(memberList);
    Json checks = Json::array();
    for (size_t i = 0; i < chosen.size(); ++i) {
        Json check = Json::object();
        check["kind"] = chosen[i].entry.Kind == RUXEL_KIND_GROUP ? "group" : "address";
        check["index"] = chosen[i].entry.Index;
        check["flags"] = results[i].summary.Flags;
        // Each list gets its key even when it is empty, while the text output leaves empty lists
        // out.
        for (const CheckList& list : kLists) {
            Json labels = Json::array();
            for (const std::string& label : results[i].labels[list.type]) {
                labels.push_back(TextValue(label));
            }
            check[std::string(list.json)] = std::move(labels);
        }
        check["too_many"] = (results[i].summary.Flags & RUXEL_SUMMARY_TOO_MANY) != 0;
        checks.push_back(std::move(check));
    }
    json["checks"] = std::move(checks);
    json["settings_file"] = settingsFile != nullptr ? TextValue(*settingsFile) : Json(nullptr);
    PrintJson(out, json);
}

}  // namespace

// Checks the mode, the limits and that a destination is given before the book is opened. After
// that the old list is emptied, the filter set, the destinations added, the members read and each
// destination checked; saving and printing come last.
int RunSend(const Arguments& args, std::ostream& out) {
    const std::string& path = args.Positionals()[0];
    const SendModeChoice& mode = ParseMode(args.Value("mode"));
    // The first value is the structure's own size. The prefix length starts at 0 and the limit at
    // RUXEL_MAX_GROUP_MEMBERS until the options below replace them.
    CheckOptions options{sizeof(CheckOptions), mode.useSendMode, 0, RUXEL_MAX_GROUP_MEMBERS};
    if (const auto prefix = args.Value("prefix-length")) {
        options.PrefixLength = ParseNumber(*prefix, "--prefix-length");
    }
    if (const auto max = args.Value("max")) options.MaxDestinations = ParseNumber(*max, "--max");
    if (!args.Has("to") && !args.Has("to-group")) {
        throw UsageError("send needs at least one --to or --to-group");
    }

    BookSession book;
    book.Load(path, true);
    const std::vector<Destination> chosen = ChosenDestinations(args, book);
    AddrBook* handle = book.Handle();

    // This send starts afresh: the list saved by an earlier one is dropped.
    int32_t saved = 0;
    CheckStatus(ruxelGetSelectDialDataNum(handle, &saved), "cannot count the select-dial list");
    // Deletes entry 0 once for each entry counted, relying on the rest to move down. A rising
    // index would skip entries as the list shrinks.
    for (int32_t i = 0; i < saved; ++i) {
        CheckStatus(ruxelDeleteSelectDialData(handle, 0), "cannot empty the select-dial list");
    }
    CheckStatus(ruxelSetSendMode(handle, mode.filter), "cannot set the send mode");
    for (const Destination& d : chosen) {
        CheckStatus(ruxelAddSelectDialData(handle, &d.entry), "cannot choose " + Describe(d));
    }

    int32_t memberCount = 0;
    CheckStatus(ruxelGetSelectMemberDataNum(handle, &memberCount), "cannot count the members");
    std::vector<uint32_t> members;
    for (int32_t i = 0; i < memberCount; ++i) {
        SelectMemberData member{};
        CheckStatus(ruxelGetSelectMemberData(handle, static_cast<uint32_t>(i), &member),
                    "cannot read the member list");
        // Only the index is kept; the address itself is read from the book when it is printed.
        members.push_back(member.AddrIndex);
    }

    std::vector<CheckResult> results(chosen.size());
    for (size_t i = 0; i < chosen.size(); ++i) {
        CheckStatus(
            ruxelCheckSelectDialData(handle, &chosen[i].entry, &options, &results[i].summary),
            "cannot check " + Describe(chosen[i]));
        // ruxelGetIllegalMember is given the book and a list type but no destination, so the lists
        // are fetched before the next check runs.
        for (const CheckList& list : kLists) {
            results[i].labels[list.type] =
                FetchList(handle, list.type, results[i].summary.*list.size);
        }
    }

    std::string settingsFile;
    // What the checks found is only reported: it neither prevents the save nor changes the exit
    // code.
    if (args.Has("save")) {
        book.Save(path, RUXEL_SAVE_DIAL_LIST | RUXEL_SAVE_MEMBERS);
        settingsFile = SettingsFilePath();
    }

    // JSON replaces the text output entirely. Without --save the pointer is null, so no path is
    // reported.
    if (args.Has("json")) {
        WriteJson(out, path, mode, chosen, book, members, results,
                  args.Has("save") ? &settingsFile : nullptr);
        return kExitSuccess;
    }
    out << "destinations (" << chosen.size() << "):";
    for (size_t i = 0; i < chosen.size(); ++i) out << (i > 0 ? ", " : " ") << Describe(chosen[i]);
    out << "\nsend mode " << mode.name << "\n";
    out << "the send reaches " << members.size()
        << (members.size() == 1 ? " address" : " addresses") << (members.empty() ? "\n" : ":\n");
    for (const uint32_t a : members) PrintAddressLine(out, a, book.Address(a));
    out << "check of " << (mode.useSendMode == 0 ? "the fax numbers" : "each address's send mode")
        << ":\n";
    for (size_t i = 0; i < chosen.size(); ++i)
        PrintCheck(out, chosen[i], results[i], mode, options);
    if (args.Has("save")) {
        out << "saved the select-dial list and " << members.size()
            << (members.size() == 1 ? " destination" : " destinations") << " to "
            << Visible(settingsFile) << "\n";
    }
    return kExitSuccess;
}

}  // namespace ruxcli
