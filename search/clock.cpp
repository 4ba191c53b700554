// Search clock: the stop test paced by time and its check interval.
#include "core/options.h"
#include "search/input.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/timeman.h"

int time_budget;
uint32_t search_start;
uint64_t node_limit;

// The deadline is search_start + search_limit; measuring the elapsed time keeps the comparison
// right when the 32-bit clock wraps during a thinking.
static inline int timeup(uint64_t now_us) {
    return uint32_t(now_us / 1000u) - search_start >= search_limit;
}

// Input during a thinking goes to the driver's handler; without one, only a ponder search
// looks at standard input, and any line waiting there ends it.
static inline int inputstop() {
    if (inputhandled()) return pollinput();
    return cfg::thinking_on_opponent_time && searcher.pondering && inputready();
}

static inline int stop() {
    searcher.stop_search = 1;
    return 1;
}

uint32_t nextcheckmask(uint32_t mask, uint64_t gap_us) {
    if (gap_us > CHECK_GAP_MAX_US) return mask >> 1;
    if (gap_us < CHECK_GAP_MIN_US && mask < POLL_INTERVAL - 1) return mask << 1 | 1;
    return mask;
}

void checkeverynode() {
    searcher.check_mask = 0;
    searcher.check_us = clock_us();
    searcher.longest_gap_us = 0;
}

// The clock read at this check, the interval paced by the gap since the last one.
static uint64_t pacechecks() {
    const uint64_t now = clock_us();
    const uint64_t gap = now - searcher.check_us;
    searcher.check_mask = nextcheckmask(searcher.check_mask, gap);
    searcher.longest_gap_us = gap > searcher.longest_gap_us ? gap : searcher.longest_gap_us;
    searcher.check_us = now;
    return now;
}

int stopdue() {
    const uint64_t now = pacechecks();
    // A helper answers to the main searcher alone, which keeps the clock and reads the input.
    if (searcher.index) return helperstopdue() ? stop() : 0;
    const bool polled = (searcher.nodes & (POLL_INTERVAL - 1)) == 0;
    if ((polled || searcher.pondering) && inputstop()) return stop();
    if (timeup(now)) return stop();
    if (polled && node_limit && searcher.nodes + helpernodes() >= node_limit) return stop();
    return 0;
}
