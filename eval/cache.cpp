// The evaluation cache: a direct-mapped table of {key check word, score}, allocated at start-up.
#include <cstring>

#include "core/options.h"
#include "eval/eval.h"

PER_SEARCHER eval_cache_entry *eval_cache;
PER_SEARCHER uint32_t eval_cache_mask;

void evalcacheclear() {
    if (!evalcacheon()) return;
    memset(eval_cache, 0, (size_t(eval_cache_mask) + 1) * sizeof(eval_cache_entry));
}
