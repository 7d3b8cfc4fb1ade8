// What the program takes for a book file before the library reads it, so
// that a command never shows another file as an empty book nor replaces it
// by one: an empty file (or blank lines only), or one whose first line that
// is not blank is BEGIN:GROUP or BEGIN:ADDRESS, the lines the library writes
// first, after an optional UTF-8 byte-order mark. A vCard file is not a
// book. Only regular files are judged; the library reports on anything else.
#pragma once

#include <string>

namespace ruxcli {

// Throws a CommandError naming the file when it is a regular file that is
// not a book; a missing file passes.
void RequireBookFile(const std::string& path);

}  // namespace ruxcli
