/*
 * Splits a command's words in one left-to-right pass into positionals and name/value pairs,
 * checking each option against the command's own table as it is met. Has and Value then search
 * those pairs by name, and ParseNumber turns a word or an option's value into a bounded number.
 * Misuse throws UsageError, so a finished Arguments object holds only known options in the right
 * form. How many positionals there are is not judged here.
 */
#include "arguments.h"

#include <algorithm>

#include "errors.h"

namespace ruxcli {

namespace {

const OptionDef* FindOption(std::span<const OptionDef> options, std::string_view name) {
    for (const OptionDef& option : options) {
        if (option.name == name) return &option;
    }
    return nullptr;
}

}  // namespace

Arguments::Arguments(const std::vector<std::string>& words, std::span<const OptionDef> options) {
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // "-h" is the one short option: help.
        if (!optionsEnded && word == "-h" && FindOption(options, "help") != nullptr) {
            given_.emplace_back("help", "");
            continue;
        }
        // A lone "-" or a word such as "-x" is a positional, and so is every word after "--".
        if (optionsEnded || word.size() < 2 || word.compare(0, 2, "--") != 0) {
            positionals_.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = word.substr(2);
        std::optional<std::string> value;
        // "--name=" gives a present but empty value, so no further word is taken for it. Only the
        // first "=" splits the word.
        if (const size_t eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        const OptionDef* def = FindOption(options, name);
        if (def == nullptr) throw UsageError("unknown option --" + name);
        if (def->takesValue && !value) {
            if (i + 1 >= words.size()) throw UsageError("--" + name + " needs a value");
            // The next word is taken as it stands, even when it begins with "--".
            value = words[++i];
        }
        if (!def->takesValue && value) throw UsageError("--" + name + " takes no value");
        if (!def->repeatable && Has(name)) throw UsageError("--" + name + " is given twice");
        given_.emplace_back(name, value.value_or(""));
    }
}

bool Arguments::Has(std::string_view name) const {
    return std::any_of(given_.begin(), given_.end(),
                       [&](const auto& option) { return option.first == name; });
}

std::optional<std::string> Arguments::Value(std::string_view name) const {
    for (const auto& option : given_) {
        if (option.first == name) return option.second;
    }
    return std::nullopt;
}

uint32_t ParseNumber(const std::string& text, std::string_view what, uint32_t max) {
    uint64_t value = 0;
    // Ten digits are enough for UINT32_MAX (4294967295) and cannot overflow the 64-bit sum. Longer
    // text is refused, even when the extra digits are leading zeros.
    bool ok = !text.empty() && text.size() <= 10;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            ok = false;
            break;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (!ok || value > max) {
        throw UsageError(std::string(what) + " must be a number from 0 to " + std::to_string(max) +
                         ", not \"" + text + "\"");
    }
    return static_cast<uint32_t>(value);
}

}  // namespace ruxcli
