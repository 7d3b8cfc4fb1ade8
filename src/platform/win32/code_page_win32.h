// Windows half: the system's number of a code page.
#pragma once

#include "platform/platform.h"

namespace ruxel::platform {

// 65001, 932, 936, 949 or 950; for SingleByte the system's ANSI code page,
// or 1252 while a test forces SingleByte.
unsigned CodePageNumber(CodePage cp);

}  // namespace ruxel::platform
