// The worker and the evaluation scratch of each searcher.
#include "search/worker.h"

PER_SEARCHER search_worker searcher = {};
PER_SEARCHER eval_scratch scratch = {};
