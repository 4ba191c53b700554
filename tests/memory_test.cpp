// The large tables' allocation: zeroed and mapped before the call returns.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "core/memory.h"

namespace {

// Resident bytes of this process, from /proc/self/statm.
long long residentbytes() {
    FILE *f = fopen("/proc/self/statm", "r");
    long long size = 0, resident = 0;
    if (!f) return -1;
    const int read = fscanf(f, "%lld %lld", &size, &resident);
    fclose(f);
    return read == 2 ? resident * 4096 : -1;
}

// Left to the first touch, each page would be zeroed by the kernel inside a search.
TEST(Memory, ATableIsResidentAndZeroBeforeItsFirstUse) {
    constexpr size_t BYTES = size_t(64) << 20;
    const long long before = residentbytes();
    ASSERT_GE(before, 0);
    unsigned char *table = static_cast<unsigned char *>(calloctable(BYTES / 64, 64));
    ASSERT_NE(table, nullptr);
    EXPECT_GE(residentbytes() - before, (long long)(BYTES - BYTES / 16));
    for (size_t at = 0; at < BYTES; at += 4093) ASSERT_EQ(table[at], 0) << at;
    free(table);
}

} // namespace
