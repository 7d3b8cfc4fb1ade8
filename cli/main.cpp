// ruxelab: the command-line companion of the library. Finds the command,
// checks its arguments and runs it; a usage error exits with 2, a failure
// with 1 (with the library's status in words on stderr).
#include <clocale>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "errors.h"
#include "file_locations.h"
#include "ruxelab.h"
#include "visible_text.h"

#ifndef RUXELAB_VERSION
// The fallback when the build defines no version. A definition must be a string literal, as it is
// streamed as text.
#define RUXELAB_VERSION "unknown"
#endif

namespace ruxcli {
namespace {

// True when the word is the first half of a two-word command: "group" matches "group add", but
// "list" matches nothing. The size test comes first because it keeps name[word.size()] within the
// name.
bool IsFamily(std::string_view word) {
    for (const Command& command : Commands()) {
        const std::string_view name = command.name;
        if (name.size() > word.size() && name.substr(0, word.size()) == word &&
            name[word.size()] == ' ') {
            return true;
        }
    }
    return false;
}

// The pointer leads into the static table, so it stays valid and must not be freed.
const Command* FindCommand(const std::string& name) {
    for (const Command& command : Commands()) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

// The options of a command: its own and the common ones.
std::vector<OptionDef> OptionsOf(const Command& command) {
    std::vector<OptionDef> options(command.options.begin(), command.options.end());
    options.insert(options.end(), CommonOptions().begin(), CommonOptions().end());
    return options;
}

bool IsHelp(const std::string& word) { return word == "--help" || word == "-h"; }

// verbose is set as soon as --verbose is seen, so that a failure after it is
// described in full.
int Run(std::vector<std::string> words, bool& verbose) {
    // Program options before the command.
    while (!words.empty() && words.front().starts_with("-")) {
        const std::string word = words.front();
        if (IsHelp(word)) {
            PrintProgramHelp(std::cout);
            return kExitSuccess;
        }
        if (word == "--version") {
            std::cout << "ruxelab " << RUXELAB_VERSION << "\n";
            return kExitSuccess;
        }
        if (word == "--verbose") {
            verbose = true;
            words.erase(words.begin());
            continue;
        }
        if (word == "--settings-file" && words.size() >= 2) {
            UseSettingsFile(words[1]);
            words.erase(words.begin(), words.begin() + 2);
            continue;
        }
        throw UsageError("unknown option " + word);
    }
    if (words.empty()) throw UsageError("no command given");

    std::string name = words.front();
    words.erase(words.begin());
    if (name == "help") {
        if (words.empty()) {
            PrintProgramHelp(std::cout);
            return kExitSuccess;
        }
        name = words.front();
        words.erase(words.begin());
        if (IsFamily(name) && words.empty()) {
            PrintFamilyHelp(std::cout, name);
            return kExitSuccess;
        }
        if (IsFamily(name)) name += " " + words.front();
        const Command* command = FindCommand(name);
        if (command == nullptr) throw UsageError("no command \"" + name + "\"");
        PrintCommandHelp(std::cout, *command);
        return kExitSuccess;
    }
    if (IsFamily(name)) {
        if (words.empty())
            throw UsageError(name + " needs a subcommand; see 'ruxelab " + name + " --help'");
        if (IsHelp(words.front())) {
            PrintFamilyHelp(std::cout, name);
            return kExitSuccess;
        }
        name += " " + words.front();
        words.erase(words.begin());
    }
    const Command* command = FindCommand(name);
    if (command == nullptr) throw UsageError("no command \"" + name + "\"");

    const std::vector<OptionDef> options = OptionsOf(*command);
    const Arguments args(words, options);
    if (args.Has("verbose")) verbose = true;
    if (args.Has("help")) {
        PrintCommandHelp(std::cout, *command);
        return kExitSuccess;
    }
    if (const auto path = args.Value("settings-file")) UseSettingsFile(*path);
    const size_t n = args.Positionals().size();
    if (n < command->minPositionals || n > command->maxPositionals) {
        throw UsageError(std::string(command->name) + " takes " +
                         std::string(command->usage.empty() ? "no arguments" : command->usage));
    }
    // Plain output is shown line by line through the one output rule, so
    // that no control character of the data reaches the terminal even where
    // a printer missed it; a JSON document is escaped by its own writer.
    std::ostringstream buffer;
    const int code = command->run(args, buffer);
    if (args.Has("json")) {
        std::cout << buffer.str();
        return code;
    }
    std::istringstream lines(buffer.str());
    for (std::string line; std::getline(lines, line);) std::cout << Visible(line) << "\n";
    return code;
}

}  // namespace
}  // namespace ruxcli

int main(int argc, char** argv) {
    // The library's code page is the codeset of the user's locale.
    std::setlocale(LC_CTYPE, "");
    std::vector<std::string> words(argv + 1, argv + argc);
    bool verbose = false;
    try {
        const int code = ruxcli::Run(std::move(words), verbose);
        std::cout.flush();
        return std::cout ? code : ruxcli::kExitFailure;
    } catch (const ruxcli::UsageError& error) {
        std::cout.flush();
        std::cerr << "ruxelab: " << ruxcli::Visible(error.what()) << "\n"
                  << "Try 'ruxelab --help' or 'ruxelab help COMMAND'.\n";
        return ruxcli::kExitUsage;
    } catch (const ruxcli::CommandError& error) {
        std::cout.flush();
        std::cerr << "ruxelab: " << ruxcli::Visible(ruxcli::DescribeFailure(error, verbose))
                  << "\n";
        return ruxcli::kExitFailure;
    } catch (const std::exception& error) {
        std::cout.flush();
        std::cerr << "ruxelab: " << ruxcli::Visible(error.what()) << "\n";
        return ruxcli::kExitFailure;
    }
}
