// Search clock: the millisecond clock, the per-node stop test and the input readiness poll.
#include <sys/select.h>
#include <time.h>

#include "core/options.h"
#include "search/input.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/timeman.h"

PER_SEARCHER uint64_t nodes;
int time_budget;
PER_SEARCHER int time_mode;
PER_SEARCHER int stop_search;
PER_SEARCHER int pondering;
uint32_t search_start;
uint64_t node_limit;
PER_SEARCHER int sel_depth;

uint32_t clock_ms() {
    // Monotonic, so that a change of the system time never ends or stretches a thinking.
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(ts.tv_sec) * 1000u + uint32_t(ts.tv_nsec / 1000000);
}

int inputready() {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(0, &readable);
    timeval zero{0, 0};
    return select(16, &readable, nullptr, nullptr, &zero) > 0 && FD_ISSET(0, &readable);
}

// The deadline is search_start + search_limit; measuring the elapsed time keeps the comparison
// right when the 32-bit clock wraps during a thinking.
static inline int timeup() {
    return clock_ms() - search_start >= search_limit;
}

// Input during a thinking goes to the driver's handler; without one, only a ponder search
// looks at standard input, and any line waiting there ends it.
static inline int inputstop() {
    if (inputhandled()) return pollinput();
    return cfg::thinking_on_opponent_time && pondering && inputready();
}

static inline int stop() {
    stop_search = 1;
    return 1;
}

int stopdue() {
    // A helper answers to the main searcher alone, which keeps the clock and reads the input.
    if (searcher_index) return helperstopdue() ? stop() : 0;
    if (time_mode == TIME_PER_MOVE && timeup()) return stop();
    if ((pondering || (nodes & 1023) == 0) && inputstop()) return stop();
    if ((nodes & 1023) == 0 && (timeup() || (node_limit && nodes + helpernodes() >= node_limit)))
        return stop();
    return 0;
}
