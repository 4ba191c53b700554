// The large tables' memory: the page writes that back a table, in parts, and a sized table's pages.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/memory.h"
#include "core/options.h"
#include "search/search.h"
#include "search/threads.h"
#include "shell/shell.h"
#include "support/support.h"

namespace {

constexpr size_t PAGE = 4096, HUGE_PAGE = size_t(2) << 20;

struct touch_case {
    size_t offset, bytes; // the table's start past a huge-page boundary, and its length
};

// Every part's writes together land on the table's first byte and on the first byte of each
// page that starts inside it, and nowhere else: not before it, not after it, however the table
// lies against the pages and into however many parts it is cut. The table is filled with ones
// here, so that each write shows as a zero.
TEST(Memory, PartsTogetherWriteOnceIntoEveryPageOfTheTableAndNowhereElse) {
    const touch_case cases[] = {{0, 1},
                                {16, 100},
                                {PAGE - 1, 2},
                                {16, PAGE},
                                {0, 3 * HUGE_PAGE},
                                {16, 3 * HUGE_PAGE + 123},
                                {HUGE_PAGE - 16, HUGE_PAGE + 32}};
    for (const touch_case &c : cases)
        for (int parts : {1, 2, 3, 7}) {
            SCOPED_TRACE(testing::Message() << c.offset << "+" << c.bytes << " in " << parts);
            // A huge page of margin before the table and at least one after it, whole huge pages
            // as aligned_alloc wants them.
            const size_t span = (c.offset + c.bytes + 3 * HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
            char *buffer = static_cast<char *>(aligned_alloc(HUGE_PAGE, span));
            ASSERT_NE(buffer, nullptr);
            memset(buffer, 0xFF, span);
            char *table = buffer + HUGE_PAGE + c.offset;
            for (int part = 0; part < parts; ++part) touchpages(table, c.bytes, part, parts);
            size_t wrong = 0;
            for (char *p = buffer; p < buffer + span; ++p) {
                const bool inside = p >= table && p < table + c.bytes;
                const bool first = p == table || uintptr_t(p) % PAGE == 0;
                wrong += (*p == 0) != (inside && first);
            }
            EXPECT_EQ(wrong, 0u);
            free(buffer);
        }
}

// A table of zero bytes, or none, is left alone.
TEST(Memory, NoTableOrAnEmptyOneIsLeftAlone) {
    char cell = 1;
    touchpages(&cell, 0, 0, 1);
    EXPECT_EQ(cell, 1);
    touchpages(nullptr, PAGE, 0, 1);
}

// Sizing the table backs every page of it at once, on one searcher or several, so that no
// search meets a page fault there.
TEST(Memory, ASizedTableHasEveryPageInMemory) {
    engine_setup();
    for (int searchers : {1, 3}) {
        SCOPED_TRACE(searchers);
        setthreads(searchers);
        ASSERT_EQ(resizetranspositiontable(16), 1);
        const uintptr_t begin = uintptr_t(transposition_table);
        const uintptr_t first = (begin + PAGE - 1) & ~(PAGE - 1);
        const uintptr_t last = (begin + size_t(tt_buckets) * sizeof(tt_bucket)) & ~(PAGE - 1);
        std::vector<unsigned char> resident((last - first) / PAGE);
        ASSERT_EQ(mincore(reinterpret_cast<void *>(first), last - first, resident.data()), 0);
        size_t absent = 0;
        for (unsigned char r : resident) absent += !(r & 1);
        EXPECT_EQ(absent, 0u) << resident.size();
    }
    setthreads(1);
    resizetranspositiontable(1);
}

} // namespace
