// The commands of ruxelab: their names, help texts and options
// (command_table.cpp) and the functions that run them (*_commands.cpp).
#pragma once

#include <cstddef>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

#include "arguments.h"

namespace ruxcli {

// Runs a command whose arguments were checked against its table entry;
// returns the exit code.
using CommandRun = int (*)(const Arguments& args, std::ostream& out);

struct Command {
    std::string_view name;     // "list", "group add"
    std::string_view usage;    // what follows the name: "BOOK [--json]"
    std::string_view summary;  // one line for the program's help
    std::string_view details;  // the rest of the command's help
    std::vector<OptionDef> options;
    size_t minPositionals;
    size_t maxPositionals;  // SIZE_MAX: any number
    CommandRun run;
};

std::span<const Command> Commands();

// Options every command takes besides its own.
std::span<const OptionDef> CommonOptions();

void PrintProgramHelp(std::ostream& out);
void PrintCommandHelp(std::ostream& out, const Command& command);
// Every command of a family ("group", "speed-dial").
void PrintFamilyHelp(std::ostream& out, std::string_view family);

int RunList(const Arguments& args, std::ostream& out);
int RunShow(const Arguments& args, std::ostream& out);
int RunAdd(const Arguments& args, std::ostream& out);
int RunSet(const Arguments& args, std::ostream& out);
int RunDelete(const Arguments& args, std::ostream& out);
int RunGroupAdd(const Arguments& args, std::ostream& out);
int RunGroupDelete(const Arguments& args, std::ostream& out);
int RunGroupList(const Arguments& args, std::ostream& out);
int RunImport(const Arguments& args, std::ostream& out);
int RunImportVcard(const Arguments& args, std::ostream& out);
int RunExportVcard(const Arguments& args, std::ostream& out);
int RunSend(const Arguments& args, std::ostream& out);
int RunSpeedDialList(const Arguments& args, std::ostream& out);
int RunSpeedDialSet(const Arguments& args, std::ostream& out);
int RunSpeedDialClear(const Arguments& args, std::ostream& out);
int RunSettingsShow(const Arguments& args, std::ostream& out);

}  // namespace ruxcli
