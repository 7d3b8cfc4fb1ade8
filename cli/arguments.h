// The words after a command's name: positional arguments and options
// ("--name VALUE", "--name=VALUE", or a flag such as "--json"). "--" ends
// the options. Every misuse is a UsageError.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ruxcli {

struct OptionDef {
    std::string_view name;  // without the leading "--"
    bool takesValue;
    bool repeatable;
    std::string_view value = {};  // the value's word in help: "FILE", "N"
    std::string_view help = {};   // one line for the option list
};

class Arguments {
 public:
    Arguments(const std::vector<std::string>& words, std::span<const OptionDef> options);

    const std::vector<std::string>& Positionals() const { return positionals_; }
    bool Has(std::string_view name) const;
    // The value of an option given once, if it was given.
    std::optional<std::string> Value(std::string_view name) const;
    // Every option with a value in the order given (for --to and --to-group).
    const std::vector<std::pair<std::string, std::string>>& Ordered() const { return given_; }

 private:
    std::vector<std::string> positionals_;
    std::vector<std::pair<std::string, std::string>> given_;
};

// A decimal number from 0 to max for what ("address", "--max").
uint32_t ParseNumber(const std::string& text, std::string_view what, uint32_t max = UINT32_MAX);

}  // namespace ruxcli
