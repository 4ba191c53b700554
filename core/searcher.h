// PER_SEARCHER marks what a search changes: each search thread has its own copy.
#pragma once

// A searcher's three records (its Position, its search_worker, its eval_scratch) live in thread
// storage, so that several searches run at once while the search reaches its own by name; the
// position's and the evaluation's functions are handed them. C-style thread storage, since none of
// them needs a constructor: an access is one segment-relative load, with no initialisation check.
#define PER_SEARCHER __thread

// The most searchers the engine runs, the main one included.
constexpr int MAX_THREADS = 256;
