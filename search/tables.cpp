// The tables the options ask for (the transposition table, the evaluation and pawn caches) and
// the reset of a fresh game or test position.
#include "search/tables.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "core/memory.h"
#include "core/options.h"
#include "eval/eval.h"
#include "position/current.h"
#include "position/position.h"
#include "search/search.h"
#include "search/threads.h"

constexpr uint32_t MAX_TT_MEGABYTES = 4294; // the budget in bytes must fit in 32 bits

uint32_t cachesizepowerof2(uint32_t n, int *changed) {
    *changed = 0;
    if (n == 0 || (n & (n - 1)) == 0) return n;
    uint64_t lower = 1;
    while (lower * 2 < n) lower *= 2;
    uint64_t upper = n > 0x7FFFFFFFu ? 0x80000000u : lower * 2;
    uint32_t chosen = uint32_t((upper - lower) / 2 >= n - lower ? lower : upper);
    printf("Eval cache size is not a power of two; %u is near your request and it is a power of "
           "two\n",
           chosen);
    *changed = 1;
    return chosen;
}

// No table may take more than 4 GiB, nor more than the machine's physical memory: a larger
// one could not be cleared at a new game without stalling the engine for seconds.
constexpr uint64_t MAX_TABLE_BYTES = uint64_t(4) << 30;

static uint64_t tablelimit() {
    const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page <= 0) return MAX_TABLE_BYTES;
    const uint64_t physical = uint64_t(pages) * uint64_t(page);
    return physical < MAX_TABLE_BYTES ? physical : MAX_TABLE_BYTES;
}

// 1 when a table of this many bytes may be allocated; otherwise says so for the named table.
static int withinlimit(uint64_t bytes, const char *table) {
    const uint64_t limit = tablelimit();
    if (bytes <= limit) return 1;
    printf("%s of %llu bytes is more than the limit of %llu bytes; running without it.\n", table,
           (unsigned long long)bytes, (unsigned long long)limit);
    return 0;
}

int resizetranspositiontable(uint32_t megabytes) {
    free(transposition_table);
    transposition_table = nullptr;
    tt_buckets = 0;
    if (megabytes < 1 || megabytes > MAX_TT_MEGABYTES) {
        printf("Transposition table size must be 1 to %u; running without the table.\n",
               MAX_TT_MEGABYTES);
        return 0;
    }
    uint32_t budget = megabytes * 1000000u;
    tt_buckets = budget / TT_BUCKET_BYTES;
    if (!withinlimit(uint64_t(tt_buckets) * sizeof(tt_bucket), "Transposition table")) {
        tt_buckets = 0;
        return 0;
    }
    transposition_table = static_cast<tt_bucket *>(reservetable(tt_buckets, sizeof(tt_bucket)));
    if (!transposition_table) {
        printf("Insufficient memory available\n");
        tt_buckets = 0;
        return 0;
    }
    // Backed now, by every searcher at once, so that no search pays for it in page faults.
    const size_t bytes = size_t(tt_buckets) * sizeof(tt_bucket);
    eachsearcher(
        [bytes](int part, int parts) { touchpages(transposition_table, bytes, part, parts); });
    if (cfg::verbose)
        printf("Requested %u bytes; allocated %u items of %d bytes (%u bytes)\n", budget,
               tt_buckets, TT_BUCKET_BYTES, tt_buckets * uint32_t(TT_BUCKET_BYTES));
    return 1;
}

// Allocates the evaluation cache, a power of two of entries, or running without it.
static void allocevalcache() {
    if (!cfg::use_evaluation_cache) return;
    if (cfg::evaluation_cache_size < 0) {
        printf("Evaluation cache size must not be negative; running without the cache.\n");
        cfg::use_evaluation_cache = 0;
        return;
    }
    int changed;
    uint32_t n = cachesizepowerof2(uint32_t(cfg::evaluation_cache_size), &changed);
    if (n == 0) {
        printf("Evaluation cache size must be at least 1; running without the cache.\n");
        cfg::use_evaluation_cache = 0;
        return;
    }
    if (!withinlimit(uint64_t(n) * sizeof(eval_cache_entry), "Evaluation cache")) {
        cfg::use_evaluation_cache = 0;
        return;
    }
    cfg::evaluation_cache_size = int32_t(n);
    scratch.eval_cache = static_cast<eval_cache_entry *>(calloctable(n, sizeof(eval_cache_entry)));
    scratch.eval_cache_mask = n - 1;
    if (!scratch.eval_cache) {
        printf("Insufficient memory available\n");
        cfg::use_evaluation_cache = 0;
        return;
    }
    if (cfg::verbose)
        printf("Allocated %llu bytes for evaluation cache\n",
               (unsigned long long)n * sizeof(eval_cache_entry));
}

// Allocates the pawn-structure cache, the size rounded down to a power of two; 0 means none.
static void allocpawncache() {
    const int32_t size = cfg::pawn_cache_size;
    if (size == 0) return;
    if (size < 0) {
        printf("Pawn cache size must not be negative; running without the pawn cache.\n");
        return;
    }
    const uint32_t n = uint32_t(1) << (31 - __builtin_clz(uint32_t(size)));
    if (!withinlimit(uint64_t(n) * sizeof(pawn_entry), "Pawn cache")) return;
    scratch.pawn_cache = static_cast<pawn_entry *>(calloctable(n, sizeof(pawn_entry)));
    if (!scratch.pawn_cache) {
        printf("Insufficient memory available\n");
        return;
    }
    scratch.pawn_cache_mask = n - 1;
    if (cfg::verbose)
        printf("Allocated %llu bytes for pawn cache\n", (unsigned long long)n * sizeof(pawn_entry));
}

void alloctables() {
    if (cfg::use_transposition) resizetranspositiontable(uint32_t(cfg::transposition_tables_size));
    allocevalcache();
    allocpawncache();
}

void freetables() {
    setthreads(1); // the helpers' caches go with them, and none may outlive the table
    free(transposition_table);
    transposition_table = nullptr;
    free(scratch.eval_cache);
    scratch.eval_cache = nullptr;
    free(scratch.pawn_cache);
    scratch.pawn_cache = nullptr;
}

void positionreset() {
    pos.ply = 0;
    pos.first_move[0] = 0;
    pos.hply = 0;
    pos.fifty = 0;
    searcher.nodes = 0;
    searcher.max_depth = MAX_PLY;
    if (cfg::use_transposition && transposition_table) ttclear();
    for (move &m : searcher.last_pv) m = 0;
    evalcacheclear(scratch);
}
