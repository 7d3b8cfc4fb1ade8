// Prints docs/status-codes.md from the status list of the public header.
// The test status_codes_doc checks that the committed file is its output;
// `cmake --build <build> --target status_codes_doc` rewrites it.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <cstdio>
#include <iostream>
#include <string>

#include "status/status_list.h"

namespace {

struct Family {
    int32_t high;  // the family holds the values from high down to low
    int32_t low;
    const char* heading;
};

// The families of codes, by their thousands.
const Family kFamilies[] = {
    {1, 0, "Success and results that are not failures"},
    {-1, -9999, "Internal codes of single steps"},
    {-11000, -11999, "-11xxx: a file cannot be opened or written"},
    {-12000, -14999, "-12xxx, -14xxx: reading, and the state of the file channel"},
    {-21100, -21199, "-211xx: memory cannot be allocated"},
    {-22100, -22199, "-221xx: a required handle or pointer was null (one code per function)"},
    {-30100, -30199, "-301xx: a request that the book's state or contents do not allow"},
    {-40100, -40199, "-401xx: a call into the address-book provider failed"},
};

std::string NameCell(const ruxel::test::StatusEntry& entry) {
    std::string cell = "`" + std::string(entry.name) + "`";
    for (const auto& alias : ruxel::test::StatusAliases()) {
        if (alias.name == entry.name) cell += " (also `" + std::string(alias.alias) + "`)";
    }
    return cell;
}

}  // namespace

int main() {
#ifdef _WIN32
    // The document has LF line ends on every system.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::cout
        << "# Status codes\n"
           "\n"
           "<!-- Made by the program tests/status/status_doc.cpp from the list in\n"
           "     include/ruxelab_status.h; do not edit by hand. -->\n"
           "\n"
           "Every function of `ruxelab.h` returns a signed 32-bit status: 0 for success, a\n"
           "negative code for a failure. `ruxelStatusName(code)` and `ruxelStatusText(code)`\n"
           "(header-only, from `ruxelab_status.h`, which `ruxelab.h` includes) give a code's\n"
           "name and the sentence below; for a value that is not a code of this library\n"
           "they give \"" RUXEL_STATUS_UNKNOWN_NAME "\" and \"" RUXEL_STATUS_UNKNOWN_TEXT
           "\"\n"
           "(never a null pointer). A code marked \"Internal\" is returned by a step inside\n"
           "the library but never passed on by a function of the header.\n";
    for (const Family& family : kFamilies) {
        std::cout << "\n## " << family.heading << "\n\n| Code | Name | Meaning |\n|---:|---|---|\n";
        for (const auto& entry : ruxel::test::StatusEntries()) {
            if (entry.value > family.high || entry.value < family.low) continue;
            std::cout << "| " << entry.value << " | " << NameCell(entry) << " | " << entry.text
                      << " |\n";
        }
    }
    return 0;
}
