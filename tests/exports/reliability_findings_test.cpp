// Faults the fuzzers found in the shared helpers, kept as regular tests
// (the inputs themselves are also in the fuzz corpus, which every build
// replays).
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "common/text.h"

namespace {

// An empty view may carry no data pointer at all (a key line without "=",
// a missing field): the bounded copy once handed that null pointer to
// memmove, which is undefined behaviour even for 0 bytes. It must zero-fill
// without touching the source.
TEST(TextFindings, ABoundedCopyOfAnEmptyViewWithoutDataZeroFills) {
    char dst[5];
    std::memset(dst, 0x7F, sizeof dst);
    EXPECT_FALSE(ruxel::BoundedCopy(dst, std::string_view(), 4));
    EXPECT_EQ(std::memcmp(dst, "\0\0\0\0\x7f", 5), 0);
    char field[8];
    std::memset(field, 0x7F, sizeof field);
    EXPECT_FALSE(ruxel::StoreText(field, ruxel::GetField("a", ';', 3)));
    EXPECT_EQ(field[0], 0);
    EXPECT_EQ(field[7], 0);
}

}  // namespace
