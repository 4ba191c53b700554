// The evaluation cache: a direct-mapped table of {key check word, score}, allocated at start-up.
#include <cstring>

#include "core/options.h"
#include "eval/eval.h"

void evalcacheclear(eval_scratch &scratch) {
    if (!evalcacheon(scratch)) return;
    memset(scratch.eval_cache, 0, (size_t(scratch.eval_cache_mask) + 1) * sizeof(eval_cache_entry));
}
