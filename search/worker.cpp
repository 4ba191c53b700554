// The worker of each searcher.
#include "search/worker.h"

PER_SEARCHER search_worker searcher = {};
