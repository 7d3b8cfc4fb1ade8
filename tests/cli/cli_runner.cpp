/*
 * Starts the program at RUXELAB_CLI_PATH in a forked child, waits for it and returns its exit code
 * and text. Both runners go through Spawn, which sends stdout to a file in dir and stderr to a
 * second file or to a terminal descriptor. Files need no reader while the child runs, so the
 * parent can wait first and read afterwards.
 */
#include "cli/cli_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace ruxel::test {

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

// terminal >= 0: stderr goes to that pseudo-terminal instead of a file.
CliRun Spawn(const std::vector<std::string>& args, const std::string& dir, int terminal) {
    const std::string outPath = dir + "/cli.out";
    const std::string errPath = dir + "/cli.err";
    std::vector<std::string> words{RUXELAB_CLI_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers reach into the strings of words, so words must not change between here and
    // execv; the closing null ends the list.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    CliRun run;
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err =
            terminal >= 0 ? terminal : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The files are opened before chdir, because a relative dir would otherwise be resolved
        // from inside itself. Code 127 marks a child that never became the program.
        if (out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(127);
        dup2(out, 1);
        dup2(err, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) return run;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return run;
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.out = ReadWholeFile(outPath);
    if (terminal < 0) run.err = ReadWholeFile(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return run;
}

}  // namespace

CliRun RunCli(const std::vector<std::string>& args, const std::string& dir) {
    return Spawn(args, dir, -1);
}

CliRun RunCliOnTerminal(const std::vector<std::string>& args, const std::string& dir) {
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {};
    CliRun run = Spawn(args, dir, slave);
    close(slave);
    // What the program wrote is waiting on the master side.
    char buffer[4096];
    pollfd ready{master, POLLIN, 0};
    // A pause of 100 ms without input, or a hang-up with nothing left to read, ends the loop.
    while (poll(&ready, 1, 100) > 0 && (ready.revents & POLLIN) != 0) {
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) break;
        run.err.append(buffer, static_cast<size_t>(got));
    }
    close(master);
    return run;
}

}  // namespace ruxel::test
