// list, show, add and delete: the addresses of a book.
#include <cstring>

#include "book_session.h"
#include "commands.h"
#include "errors.h"
#include "records.h"
#include "visible_text.h"

namespace ruxcli {

namespace {

// Matches the exact lower-case words, so "Fax" is a usage error just like an unknown mode.
uint16_t ParseSendMode(const std::string& text) {
    if (text == "fax") return RUXEL_SEND_FAX;
    if (text == "email") return RUXEL_SEND_EMAIL;
    if (text == "device") return RUXEL_SEND_DEVICE;
    if (text == "none") return RUXEL_SEND_NONE;
    throw UsageError("--mode must be fax, email, device or none, not \"" + text + "\"");
}

// Serves both list and group list. With withAddresses false the document has no "addresses" key at
// all, rather than an empty list.
void WriteBookJson(std::ostream& out, const std::string& path, const BookSession& book,
                   bool withAddresses) {
    Json json = Json::object();
    json["schema"] = 1;
    PutText(json, "book", path);
    if (withAddresses) {
        // Made as an array before the loop, so a book without addresses still gives an empty list.
        Json addresses = Json::array();
        for (uint32_t i = 0; i < book.AddressCount(); ++i) {
            addresses.push_back(AddressJson(i, book.Address(i)));
        }
        json["addresses"] = std::move(addresses);
    }
    Json groups = Json::array();
    for (uint32_t g = 0; g < book.GroupCount(); ++g) groups.push_back(GroupJson(g, book.Group(g)));
    json["groups"] = std::move(groups);
    PrintJson(out, json);
}

// The colon is written only when group lines follow: "0 groups", "1 group:", "2 groups:".
void PrintGroups(std::ostream& out, const BookSession& book) {
    const uint32_t groups = book.GroupCount();
    out << groups << (groups == 1 ? " group" : " groups") << (groups > 0 ? ":\n" : "\n");
    for (uint32_t g = 0; g < groups; ++g) PrintGroupLine(out, g, book.Group(g));
}

// The field options, --mode and --long-call of add and set, over address.
void ApplyFieldOptions(const Arguments& args, AddrData& address) {
    // Value returns nothing for an option that was not given, so that field stays as the caller
    // left it: zeroed for add, the stored text for set.
    for (const TextField& field : AddressFields()) {
        if (const auto value = args.Value(field.option)) SetField(address, field, *value);
    }
    if (const auto mode = args.Value("mode")) address.SendMode = ParseSendMode(*mode);
    if (const auto longCall = args.Value("long-call")) {
        // 65535 is the most a uint16_t holds, so the cast loses nothing; 65536 is already refused
        // by ParseNumber.
        address.LongCall = static_cast<uint16_t>(ParseNumber(*longCall, "--long-call", 65535));
    }
}

}  // namespace

// The positionals are indexed without a check here and in the other Run functions. They rely on
// the counts in their rows of the command table.
int RunList(const Arguments& args, std::ostream& out) {
    const std::string& path = args.Positionals()[0];
    BookSession book;
    book.Load(path, true);
    if (args.Has("json")) {
        WriteBookJson(out, path, book, true);
        return kExitSuccess;
    }
    const uint32_t addresses = book.AddressCount();
    out << Visible(path) << ": " << addresses << (addresses == 1 ? " address" : " addresses")
        << (addresses > 0 ? ":\n" : "\n");
    for (uint32_t i = 0; i < addresses; ++i) PrintAddressLine(out, i, book.Address(i));
    PrintGroups(out, book);
    return kExitSuccess;
}

// In the text form the path and the group count share one line, because PrintGroups starts with
// the count and not with a line of its own.
int RunGroupList(const Arguments& args, std::ostream& out) {
    const std::string& path = args.Positionals()[0];
    BookSession book;
    book.Load(path, true);
    if (args.Has("json")) {
        WriteBookJson(out, path, book, false);
    } else {
        out << Visible(path) << ": ";
        PrintGroups(out, book);
    }
    return kExitSuccess;
}

// The position is parsed before the book is opened, so a malformed number is reported without
// touching the file. A well-formed one is left for the library to judge when Address asks for the
// record.
int RunShow(const Arguments& args, std::ostream& out) {
    const std::string& path = args.Positionals()[0];
    const uint32_t index = ParseNumber(args.Positionals()[1], "the address position");
    BookSession book;
    book.Load(path, true);
    const AddrData address = book.Address(index);
    if (args.Has("json")) {
        Json json = Json::object();
        json["schema"] = 1;
        PutText(json, "book", path);
        json["address"] = AddressJson(index, address);
        PrintJson(out, json);
    } else {
        PrintAddressDetails(out, index, address);
    }
    return kExitSuccess;
}

int RunAdd(const Arguments& args, std::ostream& out) {
    const std::string& path = args.Positionals()[0];
    if (!args.Has("name")) throw UsageError("add needs --name");
    AddrData address;
    // Clears the whole record, so every field without an option goes to the library as empty text
    // or zero.
    std::memset(&address, 0, sizeof address);
    // Set before the options are applied, so that --mode can still replace it.
    address.SendMode = RUXEL_SEND_FAX;
    ApplyFieldOptions(args, address);

    BookSession book;
    // Among the commands here only add passes false: it may start a new book.
    book.Load(path, false);
    CheckStatus(ruxelAddAddrData(book.Handle(), &address), "cannot add the address");
    // Adding renumbers nothing: the select-dial list in the settings file
    // stays valid and is left alone.
    book.Save(path, RUXEL_SAVE_BOOK);
    // Counts on the library appending: when the book holds 4 addresses after the add, the new one
    // is at position 3.
    const uint32_t index = book.AddressCount() - 1;
    out << "added address [" << index << "] " << ShownName(address) << " to " << Visible(path)
        << "\n";
    return kExitSuccess;
}

// Reads the stored record, lays the given options over it and writes the whole record back, which
// is how fields not named survive.
int RunSet(const Arguments& args, std::ostream& out) {
    const std::string& path = args.Positionals()[0];
    const uint32_t index = ParseNumber(args.Positionals()[1], "the address position");
    // Presence decides, not the value: an option given with an empty value counts as a change. The
    // check comes before the book is opened.
    bool changes = args.Has("mode") || args.Has("long-call");
    for (const TextField& field : AddressFields()) changes = changes || args.Has(field.option);
    if (!changes) throw UsageError("set needs at least one field option, --mode or --long-call");

    BookSession book;
    book.Load(path, true);
    // Checked ahead of Address so that the error tells how many addresses the book holds.
    book.RequireAddress(index);
    AddrData address = book.Address(index);
    // An empty value empties the field; fields not named keep their text.
    ApplyFieldOptions(args, address);
    CheckStatus(ruxelSetAddrData(book.Handle(), index, &address),
                "cannot change address " + std::to_string(index));
    // The address keeps its position: nothing is renumbered.
    book.Save(path, RUXEL_SAVE_BOOK);
    out << "changed address [" << index << "] " << ShownName(address) << " in " << Visible(path)
        << "\n";
    return kExitSuccess;
}

// The name has to be read before the delete, because afterwards the position belongs to the next
// address. With five addresses, deleting 2 moves 3 and 4 to 2 and 3.
int RunDelete(const Arguments& args, std::ostream& out) {
    const std::string& path = args.Positionals()[0];
    const uint32_t index = ParseNumber(args.Positionals()[1], "the address position");
    BookSession book;
    book.Load(path, true);
    // The library judges the position; the name is only there to be shown.
    const std::string name = index < book.AddressCount() ? ShownName(book.Address(index)) : "";
    CheckStatus(ruxelDeleteAddrData(book.Handle(), index),
                "cannot delete address " + std::to_string(index));
    // Later positions moved down: the saved select-dial list is saved with
    // the book so that it still names the same destinations.
    book.Save(path, RUXEL_SAVE_BOOK | RUXEL_SAVE_DIAL_LIST);
    out << "deleted address [" << index << "] " << name << " from " << path << "\n";
    return kExitSuccess;
}

// Name, member count and numbers are checked before the book is opened, and the members' existence
// before the group is added, so a refused command saves nothing.
int RunGroupAdd(const Arguments& args, std::ostream& out) {
    const std::vector<std::string>& words = args.Positionals();
    const std::string& path = words[0];
    const std::string& name = words[1];
    GroupData group;
    std::memset(&group, 0, sizeof group);
    // One byte of Name stays free for the closing NUL, which the memset above has already put
    // there. A NUL inside the name would end it early for whoever reads it as a C string.
    if (name.empty() || name.size() >= sizeof group.Name || name.find('\0') != std::string::npos) {
        throw UsageError("a group name holds 1 to " + std::to_string(sizeof group.Name - 1) +
                         " bytes");
    }
    std::memcpy(group.Name, name.data(), name.size());
    // Takes off the book and the name. With fewer than two words the unsigned result would wrap;
    // the table row asks for at least three. This limit also bounds the copy into Members below.
    if (words.size() - 2 > RUXEL_MAX_GROUP_MEMBERS) {
        throw UsageError("a group holds at most " + std::to_string(RUXEL_MAX_GROUP_MEMBERS) +
                         " addresses");
    }
    std::vector<uint32_t> members;
    for (size_t i = 2; i < words.size(); ++i) {
        members.push_back(ParseNumber(words[i], "an address position"));
    }

    BookSession book;
    book.Load(path, true);
    // The library drops members that name no address without a word: say so.
    for (const uint32_t member : members) book.RequireAddress(member);
    group.MemberCount = static_cast<uint32_t>(members.size());
    // Members keep the order typed, and repeats are not removed here: "3 1 3" is handed to the
    // library as three members.
    for (size_t m = 0; m < members.size(); ++m) group.Members[m] = members[m];
    CheckStatus(ruxelAddGroupData(book.Handle(), &group), "cannot add the group");
    book.Save(path, RUXEL_SAVE_BOOK);
    out << "added group [" << book.GroupCount() - 1 << "] " << Visible(name) << " with "
        << members.size() << (members.size() == 1 ? " address" : " addresses") << " to " << path
        << "\n";
    return kExitSuccess;
}

// Works like RunDelete. The dial list is saved too because later groups move: after group 1 is
// deleted, group 3 is group 2.
int RunGroupDelete(const Arguments& args, std::ostream& out) {
    const std::string& path = args.Positionals()[0];
    const uint32_t index = ParseNumber(args.Positionals()[1], "the group position");
    BookSession book;
    book.Load(path, true);
    // A position past the end skips Group, which would throw a read error, and goes on to the
    // delete call, whose status gives the fitting message.
    const std::string name = index < book.GroupCount() ? Visible(GroupName(book.Group(index))) : "";
    CheckStatus(ruxelDeleteGroupData(book.Handle(), index),
                "cannot delete group " + std::to_string(index));
    book.Save(path, RUXEL_SAVE_BOOK | RUXEL_SAVE_DIAL_LIST);
    out << "deleted group [" << index << "] " << name << " from " << path << "\n";
    return kExitSuccess;
}

}  // namespace ruxcli
