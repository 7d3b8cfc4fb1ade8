// The recipient dialog in a terminal: a numbered list of the provider's
// contacts and lists (sorted by name, narrowed by a search), the wells with
// what they hold, and a prompt. At the prompt:
//   <number>   choose that entry; then the well is asked (Enter: the first)
//   -<number>  take that recipient out of the wells
//   <text>     search the names, e-mail addresses and companies
//   (Enter)    show the whole list again
//   ok         confirm;  q  cancel (also the end of the input)
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pick.h"

namespace ruxelpick {

class TerminalPicker {
 public:
    TerminalPicker(int in, int out) : in_(in), out_(out) {}

    // The confirmed picks, or nullopt when cancelled.
    PickResult Run(const PickRequest& request);

    // Whether the process's standard input and output are a terminal.
    static bool Available();

 private:
    bool ReadLine(std::string& line);
    void Write(const std::string& text);
    void ShowList(const PickRequest& request, const std::vector<std::size_t>& order,
                  const std::string& search);
    void ShowWells(const PickRequest& request, const std::vector<Pick>& picks);
    std::string Describe(const PickRequest& request, std::size_t entry) const;

    int in_;
    int out_;
};

}  // namespace ruxelpick
