// Runs the ruxelab program as a child process and collects what it wrote.
#pragma once

#include <string>
#include <vector>

namespace ruxel::test {

struct CliRun {
    int exitCode = -1;  // -1: the program did not exit normally
    std::string out;
    std::string err;
};

// Runs the program with the given arguments in the directory dir; its
// output goes through files there.
CliRun RunCli(const std::vector<std::string>& args, const std::string& dir);

// The same with stderr on a pseudo-terminal: err is what the terminal got.
CliRun RunCliOnTerminal(const std::vector<std::string>& args, const std::string& dir);

std::string ReadWholeFile(const std::string& path);

}  // namespace ruxel::test
