// The large tables' allocation: zeroed, offered to the kernel as transparent huge pages, faulted
// in.
#include "core/memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

constexpr uintptr_t PAGE = 4096;

// Every page of the table mapped now: left to the first touch, the kernel would zero each one
// (2 MB for a huge page) inside the search, on the clock of the move that meets it.
static void faultin(char *table, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    const uintptr_t first = uintptr_t(table) & ~(PAGE - 1);
    if (madvise(reinterpret_cast<void *>(first), uintptr_t(table) + bytes - first,
                MADV_POPULATE_WRITE) == 0)
        return;
#endif
    // A zero written into each page: the table is zero already, so only the mapping changes.
    for (size_t at = 0; at < bytes; at += PAGE) reinterpret_cast<volatile char *>(table)[at] = 0;
}

void *calloctable(size_t n, size_t size) {
    void *table = calloc(n, size);
    if (!table) return nullptr;
#ifdef MADV_HUGEPAGE
    const uintptr_t first = (uintptr_t(table) + PAGE - 1) & ~(PAGE - 1);
    const uintptr_t last = (uintptr_t(table) + n * size) & ~(PAGE - 1);
    if (last > first) madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#endif
    faultin(static_cast<char *>(table), n * size);
    return table;
}
