// The time manager: soft and hard limits from the clocks, and the decision between iterations.
#include "search/timeman.h"

#include <algorithm>

#include "core/options.h"
#include "search/search.h"

// Moves a clock with no period end must still last for; a thirtieth, as the design budgets.
constexpr int64_t SUDDEN_DEATH_MOVES = 30;
// The hard limit: at most this many soft limits, and at most this share of the usable clock.
constexpr int64_t HARD_PER_SOFT = 4;
constexpr int64_t HARD_SHARE_PERCENT = 25;
// An iteration takes about this many times its predecessor (two to ten, odd depths costing
// more); one that would end past the hard limit is not started, its work would be lost.
constexpr uint32_t NEXT_ITERATION_FACTOR = 4;
// Soft-limit scaling, in percent of the soft limit.
constexpr int CHANGED_NOW_PERCENT = 60;    // the best move changed in this iteration
constexpr int CHANGED_BEFORE_PERCENT = 30; // ... or in the one before
constexpr int MAX_DROP_PERCENT = 80;       // a fall of d centipawns adds d percent, up to this
constexpr int FAR_AHEAD_SHARE = 900;       // per mille of the nodes under the best move
constexpr int FAR_AHEAD_STABLE = 3;        // iterations the best move has stood
constexpr int FAR_AHEAD_PERCENT = 50;      // what is left of the soft limit then
// A thinking that lost less than the lag leaves the next one this share of it (one in two), so
// that a machine's load is forgotten within a few moves once it is gone.
constexpr uint32_t LAG_KEPT_DIVISOR = 2;

time_control game_clock = {-1, -1, 0, -1, 0, 0, 1, -1, 0, 0};
uint32_t search_limit;

// What the iterations of the current thinking showed, for timenext().
static struct {
    bool timed; // the time manager sets the limits of this thinking
    uint32_t soft, hard;
    uint32_t iteration_end; // milliseconds from search_start
    int iterations;         // completed so far
    move best;
    int score;
    bool changed_before;
    int stable;
} thinking;

// When the command of the next thinking arrived, if its driver said (thinkingarrived()).
static struct {
    bool known;
    uint32_t at;
} arrived;

uint32_t time_lag;

// The engine's clock and move number at the last thinking on a clock, and what that thinking
// spent by its own clock: the next report of the clock tells what was lost outside it.
static struct {
    bool known;
    int32_t left, number;
    uint32_t spent;
} last_move;

uint32_t lostoutside(int32_t left_before, uint32_t spent, int32_t increment, int32_t left_now) {
    const int64_t lost =
        int64_t(left_before) + std::max(increment, 0) - int64_t(spent) - int64_t(left_now);
    return uint32_t(std::clamp<int64_t>(lost, 0, left_before));
}

time_limits lagged(time_limits limits, uint32_t lost) {
    const uint32_t hard = limits.hard > lost ? limits.hard - lost : 0;
    return {std::min(limits.soft, hard), hard};
}

void timefinished(uint32_t longest_gap) {
    time_lag = std::max(longest_gap, time_lag / LAG_KEPT_DIVISOR);
    last_move = {thinking.timed && game_clock.time_left >= 0, game_clock.time_left,
                 game_clock.move_number, clock_ms() - search_start};
}

// The clock as reported now against the last move's: time lost between the engine and its
// opponent or GUI (a command read late, a move delivered late) is lag as well.
static void readlag() {
    if (!last_move.known || game_clock.time_left < 0 ||
        game_clock.move_number != last_move.number + 1)
        return;
    time_lag = std::max(time_lag, lostoutside(last_move.left, last_move.spent, game_clock.increment,
                                              game_clock.time_left));
}

void timereset() {
    game_clock = {-1, -1, 0, -1, 0, 0, 1, -1, 0, 0};
}

bool depthonly(const time_control &tc) {
    return tc.depth > 0 && tc.time_left < 0 && tc.base_time < 0 && tc.move_time < 0;
}

// Moves the time left must last for: to the period's end, or the sudden-death horizon.
static int64_t movesleft(const time_control &tc) {
    if (tc.moves_to_go > 0) return tc.moves_to_go;
    if (tc.moves_per_period > 0) {
        const int64_t played = std::max(tc.move_number - 1, 0);
        return tc.moves_per_period - played % tc.moves_per_period;
    }
    return SUDDEN_DEATH_MOVES;
}

// The engine's clock; without a "time" report, what a period on schedule has left.
static int64_t clockleft(const time_control &tc, int64_t moves) {
    if (tc.time_left >= 0) return tc.time_left;
    if (tc.base_time < 0) return 0;
    if (tc.moves_per_period > 0) return int64_t(tc.base_time) * moves / tc.moves_per_period;
    return tc.base_time;
}

time_limits timelimits(const time_control &tc, int32_t overhead) {
    if (tc.infinite || depthonly(tc)) return {TIME_UNLIMITED, TIME_UNLIMITED};
    const int64_t reserve = std::max(overhead, 0);
    if (tc.move_time >= 0) {
        const uint32_t t = uint32_t(std::max<int64_t>(tc.move_time - reserve, 0));
        return {t, t};
    }
    const int64_t moves = movesleft(tc);
    const int64_t usable = clockleft(tc, moves) - reserve;
    if (usable <= 0) return {0, 0};
    // Every later move of the horizon brings its increment and costs its overhead.
    const int64_t pool =
        std::max(usable + (int64_t(std::max(tc.increment, 0)) - reserve) * (moves - 1), usable / 2);
    const int64_t hard = std::min(pool / moves * HARD_PER_SOFT, usable * HARD_SHARE_PERCENT / 100);
    const int64_t soft = std::min(pool / moves, hard);
    return {uint32_t(soft), uint32_t(hard)};
}

uint32_t softscaled(uint32_t soft, int changed_now, int changed_before, int drop, int share,
                    int stable) {
    int percent = 100;
    if (changed_now)
        percent += CHANGED_NOW_PERCENT;
    else if (changed_before)
        percent += CHANGED_BEFORE_PERCENT;
    percent += std::clamp(drop, 0, MAX_DROP_PERCENT);
    if (percent == 100 && share >= FAR_AHEAD_SHARE && stable >= FAR_AHEAD_STABLE)
        percent = FAR_AHEAD_PERCENT;
    return uint32_t(uint64_t(soft) * uint32_t(percent) / 100u);
}

void thinkingarrived(uint32_t arrival) {
    arrived = {true, arrival};
}

void timestart() {
    search_start = arrived.known ? arrived.at : clock_ms();
    arrived.known = false;
    thinking = {};
    if (game_clock.infinite || depthonly(game_clock) || (cfg::time_manager && searcher.pondering)) {
        search_limit = TIME_UNLIMITED;
    } else if (!cfg::time_manager) {
        search_limit = uint32_t(time_budget);
    } else {
        readlag();
        const time_limits planned = timelimits(game_clock, cfg::move_overhead);
        const time_limits limits = game_clock.move_time < 0 ? lagged(planned, time_lag) : planned;
        search_limit = limits.hard;
        // A fixed time per move is spent whole: the iterations go on until its deadline.
        thinking.timed = game_clock.move_time < 0;
        thinking.soft = limits.soft;
        thinking.hard = limits.hard;
    }
}

bool startsnext(uint32_t now, uint32_t iteration_ms, uint32_t target, uint32_t hard,
                int start_percent) {
    const int64_t percent = start_percent > 0 && start_percent < 100 ? start_percent : 100;
    if (int64_t(now) * 100 >= int64_t(target) * percent) return false;
    return uint64_t(now) + uint64_t(iteration_ms) * NEXT_ITERATION_FACTOR <= hard;
}

// Per mille of the last iteration's root nodes spent under the best move.
static int bestshare(move best) {
    uint64_t all = 0, under_best = 0;
    for (int i = 0; i < searcher.root_count; ++i) {
        all += searcher.root_moves[i].subtree_nodes;
        if (searcher.root_moves[i].move == best) under_best = searcher.root_moves[i].subtree_nodes;
    }
    return all ? int(under_best * 1000 / all) : 0;
}

int timenext(move best, int score) {
    if (!thinking.timed) return 1;
    const uint32_t now = clock_ms() - search_start;
    const uint32_t iteration_ms = now - thinking.iteration_end;
    thinking.iteration_end = now;
    // A forced move needs no thought; one iteration gives the line to ponder on.
    if (searcher.root_count == 1) return 0;
    // A resumed thinking's first iteration has nothing of this thinking to compare with.
    const bool compared = thinking.iterations++ > 0;
    const bool changed_now = compared && best != thinking.best;
    const int drop = compared ? thinking.score - score : 0;
    thinking.stable = changed_now ? 0 : thinking.stable + 1;
    const uint32_t target = std::min(softscaled(thinking.soft, changed_now, thinking.changed_before,
                                                drop, bestshare(best), thinking.stable),
                                     thinking.hard);
    thinking.best = best;
    thinking.score = score;
    thinking.changed_before = changed_now;
    return startsnext(now, iteration_ms, target, thinking.hard, cfg::time_start_percent);
}
