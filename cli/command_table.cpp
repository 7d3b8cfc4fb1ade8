// The table of commands with their help texts.
#include <cstdint>
#include <iomanip>

#include "commands.h"
#include "records.h"

namespace ruxcli {

namespace {

constexpr OptionDef kJson{"json", false, false};

constexpr OptionDef kCommon[] = {
    {"help", false, false},
    {"settings-file", true, false},
    {"verbose", false, false},
};

std::vector<OptionDef> AddOptions() {
    std::vector<OptionDef> options;
    for (const TextField& field : AddressFields()) options.push_back({field.option, true, false});
    options.push_back({"mode", true, false});
    options.push_back({"long-call", true, false});
    return options;
}

const std::vector<Command>& Table() {
    static const std::vector<Command> table = {
        {"list",
         "BOOK [--json]",
         "list the addresses and groups of a book",
         "Prints every address (position, name, fax number, e-mail and device address, send\n"
         "mode) and every group (position, name, member positions). Positions are what the\n"
         "other commands take.",
         {kJson},
         1,
         1,
         RunList},
        {"show",
         "BOOK N [--json]",
         "show every field of address N",
         "Prints each field of address N that is set, its send mode and its long-call value.",
         {kJson},
         2,
         2,
         RunShow},
        {"add", "BOOK --name NAME [--fax NUMBER] [--email ADDRESS] [FIELD OPTIONS]",
         "add an address to a book (the file is created when missing)",
         "Field options: --name, --honorific, --company, --department, --title, --street,\n"
         "--city, --state, --postal-code, --country, --work-phone, --home-phone, --fax,\n"
         "--mobile, --email, --device (a value longer than its field is refused).\n"
         "--mode fax|email|device|none sets how the address is sent to (default fax);\n"
         "--long-call N is kept with the address. The book file is saved; the saved\n"
         "select-dial list is left as it is.",
         AddOptions(), 1, 1, RunAdd},
        {"set", "BOOK N [FIELD OPTIONS] [--mode fax|email|device|none] [--long-call N]",
         "change fields of address N in place",
         "Changes the fields given of address N and keeps the others; an empty value\n"
         "empties a field. Field options are those of 'add'. The address keeps its\n"
         "position and nothing is renumbered: the book file is saved, the saved\n"
         "select-dial list and the speed-dial slots are left as they are.",
         AddOptions(), 2, 2, RunSet},
        {"delete",
         "BOOK N",
         "delete address N",
         "Deletes address N. Later addresses move down by one position; groups and the saved\n"
         "select-dial list follow, and a group left without members is removed. Saves the\n"
         "book file and the select-dial list in the settings file.",
         {},
         2,
         2,
         RunDelete},
        {"group add",
         "BOOK NAME N...",
         "add a group of the addresses N...",
         "Adds a group named NAME whose members are the addresses at positions N... (at\n"
         "most 50). Saves the book file.",
         {},
         3,
         SIZE_MAX,
         RunGroupAdd},
        {"group delete",
         "BOOK G",
         "delete group G",
         "Deletes group G; later groups move down by one position. Saves the book file and\n"
         "the select-dial list in the settings file.",
         {},
         2,
         2,
         RunGroupDelete},
        {"group list",
         "BOOK [--json]",
         "list the groups of a book",
         "Prints every group with its position, name and member positions.",
         {kJson},
         1,
         1,
         RunGroupList},
        {"import",
         "BOOK --from vcard-dir|desktop [DIR...] [--plugin FILE]",
         "add every entry of a contacts source through a provider",
         "Loads a whole contacts source through the library's provider interface\n"
         "(ruxelLoadWAB) and copies its addresses and groups into the book, after the\n"
         "addresses it holds, then saves the book file.\n"
         "  --from vcard-dir  the vCard-directory provider: the directories DIR... when\n"
         "                    given, else the directories the provider finds itself\n"
         "  --from desktop    the desktop's address book (Evolution Data Server)\n"
         "  --plugin FILE     the provider plug-in to use instead of the installed one\n"
         "Prints the count and what was passed over; shows progress on a terminal.",
         {{"from", true, false}, {"plugin", true, false}},
         1,
         SIZE_MAX,
         RunImport},
        {"import-vcard",
         "BOOK FILE... [--literal]",
         "add every card of vCard files",
         "Reads every card of each FILE as the vCard-directory provider does (vCard 2.1,\n"
         "3.0 and 4.0) and adds the addresses its mapping gives: a person with a business\n"
         "and a home fax number gives one address for each, named by the card's FN; a\n"
         "person without a fax number gives one address with its e-mail address and\n"
         "phone numbers. Group cards and cards that cannot be read are passed over and\n"
         "named. Then saves the book file. When any file cannot be read, or holds no\n"
         "card, nothing is added.\n"
         "  --literal  read only the first card of each file, literally, as the library's\n"
         "             own vCard reader does (for files the library wrote)",
         {{"literal", false, false}},
         2,
         SIZE_MAX,
         RunImportVcard},
        {"export-vcard",
         "BOOK N FILE [--vcard-version 2.1|3.0|4.0]",
         "write address N as a vCard file",
         "Writes address N to FILE as a vCard file, replacing FILE.\n"
         "  --vcard-version 2.1  the library's own form (ruxelSaveVCard), the default\n"
         "  --vcard-version 3.0  RFC 2426, UTF-8, with UID, FN, N, ORG, TITLE, ADR, TEL\n"
         "                       with TYPE= words and EMAIL, as address books read it\n"
         "  --vcard-version 4.0  the same as RFC 6350",
         {{"vcard-version", true, false}},
         3,
         3,
         RunExportVcard},
        {"send",
         "BOOK (--to N | --to-group G)... [--mode MODE] [--save] [--json]",
         "choose the destinations of a send, list them and check them",
         "Makes the select-dial list from the --to (address) and --to-group (group) options,\n"
         "in the order given, and prints the addresses the send reaches (the member list).\n"
         "Then checks each destination and prints in words what cannot be used.\n"
         "  --mode fax     every address with a fax number; the check tests fax numbers\n"
         "                 (the default)\n"
         "  --mode email   the addresses that send by e-mail and have an e-mail address;\n"
         "                 the check tests those\n"
         "  --mode device  the same for device addresses\n"
         "  --mode each    each address by its own send mode\n"
         "  --prefix-length N  characters added to each fax number's length in the check\n"
         "  --max N        most destinations a check lets pass (default 50)\n"
         "  --save         write the select-dial list and the destinations to the settings\n"
         "                 file for the sending component (the book file is not rewritten)",
         {{"to", true, true},
          {"to-group", true, true},
          {"mode", true, false},
          {"prefix-length", true, false},
          {"max", true, false},
          {"save", false, false},
          kJson},
         1,
         1,
         RunSend},
        {"speed-dial list",
         "[--json]",
         "list the ten speed-dial slots",
         "Reads the speed-dial file and prints what each slot holds. A missing file reads as\n"
         "ten empty slots.",
         {kJson},
         0,
         0,
         RunSpeedDialList},
        {"speed-dial set",
         "BOOK SLOT (--to N | --to-group G)",
         "fill a speed-dial slot from an address or a group",
         "Copies address N, or the members of group G, of BOOK into slot SLOT (0 to 9) and\n"
         "saves the speed-dial file. The slot keeps its copies when the book changes later.",
         {{"to", true, false}, {"to-group", true, false}},
         2,
         2,
         RunSpeedDialSet},
        {"speed-dial clear",
         "SLOT",
         "empty a speed-dial slot",
         "Empties slot SLOT (0 to 9) and saves the speed-dial file.",
         {},
         1,
         1,
         RunSpeedDialClear},
        {"settings show",
         "[--json]",
         "show where the files are and what they hold",
         "Prints the directory of the settings and speed-dial files and how it was chosen,\n"
         "the settings file with its saved select-dial list and the destinations handed to\n"
         "the sending component, and the speed-dial slots.",
         {kJson},
         0,
         0,
         RunSettingsShow},
    };
    return table;
}

}  // namespace

std::span<const Command> Commands() { return Table(); }

std::span<const OptionDef> CommonOptions() { return kCommon; }

void PrintProgramHelp(std::ostream& out) {
    out << "usage: ruxelab [--settings-file FILE] [--verbose] COMMAND [ARGUMENTS]\n"
           "       ruxelab --help | -h | --version | help [COMMAND]\n"
           "\n"
           "Works on a fax address book file (BOOK) through the ruxelab library.\n"
           "Addresses and groups are named by their positions, from 0 (see 'list').\n"
           "\n"
           "commands:\n";
    for (const Command& command : Commands()) {
        out << "  " << std::left << std::setw(18) << command.name << command.summary << "\n";
    }
    out << "\n"
           "--settings-file FILE uses FILE as the settings file instead of the library's\n"
           "default (see 'settings show'). --json gives every listing as one JSON document\n"
           "(docs/cli.md). --verbose adds the library's sentence and the system error\n"
           "number to an error message. Control characters of the data are shown as\n"
           "escapes (\\u001b); a file that is not a book is refused and left as it was.\n"
           "\n"
           "exit codes: 0 success, 1 the command failed (a library status is printed with\n"
           "its name and text), 2 usage error.\n";
}

void PrintFamilyHelp(std::ostream& out, std::string_view family) {
    for (const Command& command : Commands()) {
        if (command.name.starts_with(std::string(family) + " ")) PrintCommandHelp(out, command);
    }
}

void PrintCommandHelp(std::ostream& out, const Command& command) {
    out << "usage: ruxelab " << command.name << " " << command.usage << "\n\n"
        << command.summary << (command.summary.ends_with('.') ? "\n" : ".\n") << command.details
        << "\n";
}

}  // namespace ruxcli
