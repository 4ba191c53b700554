// The large tables' allocation: zeroed, and offered to the kernel as transparent huge pages.
#include "core/memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

void *calloctable(size_t n, size_t size) {
    void *table = calloc(n, size);
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t PAGE = 4096;
    const uintptr_t first = (uintptr_t(table) + PAGE - 1) & ~(PAGE - 1);
    const uintptr_t last = (uintptr_t(table) + n * size) & ~(PAGE - 1);
    if (table && last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#endif
    return table;
}
