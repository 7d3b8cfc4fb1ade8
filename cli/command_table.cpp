// The table of commands with their help texts.
#include <cstdint>
#include <iomanip>

#include "commands.h"
#include "records.h"

namespace ruxcli {

namespace {

// Kept apart from the rows because several commands take it, so that they all show the same help
// line. It takes no value, so "--json=x" is a usage error.
constexpr OptionDef kJson{"json", false, false, {}, "print one JSON document (see docs/cli.md)"};

// PrintCommandHelp adds these after a command's own options, and CommonOptions hands them to
// callers outside. They do not appear in the rows of the table, so a row that listed one too would
// show it twice in its help.
constexpr OptionDef kCommon[] = {
    {"help", false, false, {}, "print this help"},
    {"settings-file", true, false, "FILE", "use FILE as the settings file"},
    {"verbose", false, false, {}, "add the library's sentence and system error number"},
};

// The field options of add and set, with --mode and --long-call.
std::vector<OptionDef> FieldOptions() {
    std::vector<OptionDef> options;
    // Goes over the same AddressFields list that ApplyFieldOptions reads, so a field added there
    // becomes an option of add and set, with its help line, without a change here. The list's
    // order is the order in the help.
    for (const TextField& field : AddressFields()) {
        // OptionDef holds string_views, not copies. The field's option and label texts therefore
        // have to live as long as the table, which is until the program ends.
        options.push_back({field.option, true, false, "TEXT", field.label});
    }
    // These words are only shown in the help. ParseSendMode decides what is accepted, so the two
    // have to be changed together.
    options.push_back({"mode", true, false, "fax|email|device|none",
                       "how the address is sent to (add: fax when not given)"});
    options.push_back({"long-call", true, false, "N", "the long-call value kept with it"});
    return options;
}

// Each row gives name, usage, summary, details, options, the least and the most positionals, and
// the function to run. The Run functions index the positionals by these counts: RunShow reads [0]
// and [1], so its row says 2 and 2. Lowering a minimum without changing the function would make it
// read past the end. SIZE_MAX leaves the number open, as for the members of "group add".
const std::vector<Command>& Table() {
    // Built on the first call, because FieldOptions fills vectors at run time, and kept for the
    // rest of the program. The order of the rows is the order of the listing in the program help.
    // A name with a space, such as "group add", belongs to the family before the space.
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
         "Adds an address with the fields given; a value longer than its field is\n"
         "refused. The book file is saved; the saved select-dial list is left as it is.",
         FieldOptions(), 1, 1, RunAdd},
        {"set", "BOOK N [FIELD OPTIONS] [--mode fax|email|device|none] [--long-call N]",
         "change fields of address N in place",
         "Changes the fields given of address N and keeps the others; an empty value\n"
         "empties a field. The address keeps its\n"
         "position and nothing is renumbered: the book file is saved, the saved\n"
         "select-dial list and the speed-dial slots are left as they are.",
         FieldOptions(), 2, 2, RunSet},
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
         "addresses it holds, then saves the book file. --from vcard-dir reads the\n"
         "directories DIR... when given, else those the provider finds itself; --from\n"
         "desktop reads the desktop's address book (Evolution Data Server). Prints the\n"
         "count and what was passed over; shows progress on a terminal.",
         {{"from", true, false, "vcard-dir|desktop", "the contacts source"},
          {"plugin", true, false, "FILE", "the provider plug-in instead of the installed one"}},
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
         "card, nothing is added.",
         {{"literal", false, false, {}, "only the first card, read literally as the library does"}},
         2,
         SIZE_MAX,
         RunImportVcard},
        {"export-vcard",
         "BOOK N FILE [--vcard-version 2.1|3.0|4.0]",
         "write address N as a vCard file",
         "Writes address N to FILE as a vCard file, replacing FILE. 2.1 is the library's\n"
         "own form (ruxelSaveVCard); 3.0 (RFC 2426) and 4.0 (RFC 6350) are UTF-8 with UID,\n"
         "FN, N, ORG, TITLE, ADR, TEL with TYPE= words and EMAIL, as address books read\n"
         "them.",
         {{"vcard-version", true, false, "2.1|3.0|4.0", "the vCard version (default 2.1)"}},
         3,
         3,
         RunExportVcard},
        {"send",
         "BOOK (--to N | --to-group G)... [--mode MODE] [--prefix-length N] [--max N] [--save] "
         "[--json]",
         "choose the destinations of a send, list them and check them",
         "Makes the select-dial list from the --to (address) and --to-group (group) options,\n"
         "in the order given, and prints the addresses the send reaches (the member list).\n"
         "Then checks each destination and prints in words what cannot be used. Mode fax\n"
         "(the default) reaches every address with a fax number and checks fax numbers;\n"
         "email the addresses that send by e-mail and have an e-mail address; device the\n"
         "same for device addresses; each every address by its own send mode. With\n"
         "--save the book file is not rewritten.",
         {{"to", true, true, "N", "send to address N (repeatable)"},
          {"to-group", true, true, "G", "send to group G (repeatable)"},
          {"mode", true, false, "fax|email|device|each", "what the send reaches and checks"},
          {"prefix-length", true, false, "N", "characters added to each fax number's length"},
          {"max", true, false, "N", "most destinations a check lets pass (default 50)"},
          {"save", false, false, {}, "save the select-dial list and destinations for sending"},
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
         {{"to", true, false, "N", "copy address N"},
          {"to-group", true, false, "G", "copy the members of group G"}},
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

// The span points into the static vector, so it and the commands in it stay valid after the
// return.
std::span<const Command> Commands() { return Table(); }

std::span<const OptionDef> CommonOptions() { return kCommon; }

// Only the command list in the middle comes from the table. The usage lines and the closing text
// are fixed, so a new program-wide option has to be added to them by hand as well as to kCommon.
void PrintProgramHelp(std::ostream& out) {
    out << "usage: ruxelab [--settings-file FILE] [--verbose] COMMAND [ARGUMENTS]\n"
           "       ruxelab --help | -h | --version | help [COMMAND]\n"
           "\n"
           "Works on a fax address book file (BOOK) through the ruxelab library.\n"
           "Addresses and groups are named by their positions, from 0 (see 'list').\n"
           "\n"
           "commands:\n";
    for (const Command& command : Commands()) {
        // The width counts for the next item only, so it is set again for each row, while left
        // alignment stays set on the stream. The longest name, "speed-dial clear", has 16
        // characters and leaves two spaces; a name of 18 or more would run into its summary.
        out << "  " << std::left << std::setw(18) << command.name << command.summary << "\n";
    }
    // The doubled backslash prints as a single one, so the reader sees the escape as it appears in
    // the output.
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

// Prints the full help of each command in a family, one after the other in table order: "group"
// gives add, delete and list. A word that is no family prints nothing, and the caller is not told.
void PrintFamilyHelp(std::ostream& out, std::string_view family) {
    for (const Command& command : Commands()) {
        // The added space makes the match end at a whole word: "import" does not pick up
        // "import-vcard", and a command named exactly like the family is not matched either.
        if (command.name.starts_with(std::string(family) + " ")) PrintCommandHelp(out, command);
    }
}

// Builds the whole text from the command's row and kCommon, so a change to a row shows here
// without further work. Details are printed with the line breaks they have in the table; nothing
// is wrapped.
void PrintCommandHelp(std::ostream& out, const Command& command) {
    // Summaries stand in the table without a full stop, for the one-line listing, and get it here:
    // "delete group G" becomes "delete group G." One that already ends in a full stop does not get
    // a second.
    out << "usage: ruxelab " << command.name << " " << command.usage << "\n\n"
        << command.summary << (command.summary.ends_with('.') ? "\n" : ".\n") << command.details
        << "\n\noptions:\n";
    // Works on a copy, since the command is const and the common options must not end up in the
    // table itself.
    std::vector<OptionDef> options(command.options.begin(), command.options.end());
    // Appended at the end, so a command's own options come first and --help, --settings-file and
    // --verbose close every list.
    options.insert(options.end(), std::begin(kCommon), std::end(kCommon));
    // One line per option: its words in a column of 26, then its help (on
    // the next line when the words are longer).
    for (const OptionDef& option : options) {
        // Help alone has a short form, the "-h" that Arguments accepts. It is recognised by its
        // name, so renaming the option in kCommon would drop "-h" from this line.
        std::string words = option.name == "help" ? "-h, --help" : "--" + std::string(option.name);
        // A flag has an empty value word, so adding it without this test would leave a stray space
        // at the end of the words.
        if (option.takesValue) words += " " + std::string(option.value);
        out << "  " << words;
        // "--settings-file FILE" has 20 characters and gets 6 spaces. "--mode
        // fax|email|device|none" has 28 and sends its help to the next line. At 25 one space is
        // still left; at 26 there would be none, hence "less than".
        if (words.size() < 26) {
            out << std::string(26 - words.size(), ' ');
        } else {
            // 28 is the indent of 2 plus the column of 26, so help on its own line starts right
            // under the help of the shorter options. A change of the column width has to be made
            // in all of these numbers.
            out << "\n" << std::string(28, ' ');
        }
        out << option.help << "\n";
    }
}

}  // namespace ruxcli
