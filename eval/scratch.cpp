// The evaluation scratch of each searcher.
#include "eval/scratch.h"

PER_SEARCHER eval_scratch scratch = {};
