// The two ways a command fails: a usage error (exit code 2) and a failure
// of the work itself (exit code 1), which carries the library's status when
// a library call reported it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace ruxcli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

class UsageError : public std::runtime_error {
 public:
    explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

class CommandError : public std::runtime_error {
 public:
    // status 0: the command failed without a library status (a file that
    // is missing, an address the book does not hold). file: the file the
    // failure is about, which leads the message; empty for none.
    explicit CommandError(const std::string& message, int32_t status = 0, int32_t systemError = 0,
                          std::string file = {})
        : std::runtime_error(message),
          status_(status),
          systemError_(systemError),
          file_(std::move(file)) {}
    int32_t Status() const { return status_; }
    int32_t SystemError() const { return systemError_; }
    const std::string& File() const { return file_; }

 private:
    int32_t status_;
    int32_t systemError_;
    std::string file_;
};

// Throws a CommandError for a failure status of a library call; what says
// what was being done ("cannot load"), file the file it was done to, if
// any. The system error of a file failure is taken from ruxelGetLastError.
void CheckStatus(int32_t status, const std::string& what, const std::string& file = {});

// The one line for stderr: "FILE: what: reason (NAME value)", the reason
// being the system's when there is one, else the library's sentence for the
// status. verbose adds the library's sentence and the system error number.
std::string DescribeFailure(const CommandError& error, bool verbose);

}  // namespace ruxcli
