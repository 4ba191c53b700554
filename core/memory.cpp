// The large tables' allocation: zeroed, offered to the kernel as transparent huge pages, backed.
#include "core/memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr uintptr_t PAGE = 4096, HUGE_PAGE = uintptr_t(2) << 20;

} // namespace

void *reservetable(size_t n, size_t size) {
    void *table = calloc(n, size);
#ifdef MADV_HUGEPAGE
    const uintptr_t first = (uintptr_t(table) + PAGE - 1) & ~(PAGE - 1);
    const uintptr_t last = (uintptr_t(table) + n * size) & ~(PAGE - 1);
    if (table && last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#endif
    return table;
}

void touchpages(void *table, size_t bytes, int part, int parts) {
    if (!table || !bytes) return;
    const uintptr_t begin = uintptr_t(table), end = begin + bytes;
    // The huge pages the table overlaps, shared out among the parts, and the part's share of
    // them held to the table.
    const uintptr_t low = begin / HUGE_PAGE, blocks = (end - 1) / HUGE_PAGE + 1 - low;
    const uintptr_t from = std::max(begin, (low + blocks * part / parts) * HUGE_PAGE);
    const uintptr_t to = std::min(end, (low + blocks * (part + 1) / parts) * HUGE_PAGE);
    for (uintptr_t at = from; at < to; at = (at & ~(PAGE - 1)) + PAGE)
        *reinterpret_cast<volatile char *>(at) = 0;
}

void *calloctable(size_t n, size_t size) {
    void *table = reservetable(n, size);
    touchpages(table, n * size, 0, 1);
    return table;
}
