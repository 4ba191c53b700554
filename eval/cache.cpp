// The evaluation cache: a direct-mapped table of {key check word, score}, allocated at start-up.
#include <sys/mman.h>

#include <cstdint>
#include <cstring>

#include "eval/eval.h"
#include "shell/config.h"

eval_cache_entry *eval_cache;
uint32_t eval_cache_mask;

void advisehugepages(const void *table, size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t PAGE = 4096;
    const uintptr_t first = (uintptr_t(table) + PAGE - 1) & ~(PAGE - 1);
    const uintptr_t last = (uintptr_t(table) + bytes) & ~(PAGE - 1);
    if (table && last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
    (void)table, (void)bytes;
#endif
}

void evalcacheclear() {
    if (!evalcacheon()) return;
    const size_t bytes = (size_t(eval_cache_mask) + 1) * sizeof(eval_cache_entry);
    // Before the first clear touches the table, so that its pages are huge from the start.
    advisehugepages(eval_cache, bytes);
    memset(eval_cache, 0, bytes);
}
