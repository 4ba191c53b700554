// The time manager: from what a driver knows of the clocks, the limits of one thinking.
//
//   game_clock   the driver's record of the time control and both clocks (milliseconds)
//   soft limit   no iteration starts past it (past time_start_percent of it when set); it
//                grows when the best move changes or the score falls, and shrinks when one
//                move is far ahead
//   hard limit   the stop test ends the thinking there, the move overhead kept in reserve;
//                less the lag: what the recent thinkings lost descheduled between two reads
//                of the clock, since a thinking overruns its deadline by about that much
//   move time    a fixed time per move (xboard "st", UCI movetime) is no budget: every
//                iteration starts, and the stop test ends the thinking at the move time less
//                the overhead
//
// The limits are deadlines counted from when the command to think arrived.
//
// The contract. A driver keeps game_clock up to date (xboard: level, st, sd, time, otim, the
// move number; UCI: go's fields), tells thinkingarrived() when the command came and calls
// think(). think() calls timestart() first, which sets search_start and search_limit (read by
// the stop test), and timenext() after every completed iteration, which answers whether
// another one may start. With [Search]
// time_manager off the designed budget stands: search_limit = time_budget, and every
// iteration up to max_depth starts. Either way a thinking with no time limit (infinite set,
// or a depth limit and no clock at all) has search_limit = TIME_UNLIMITED. A ponder search
// has no limit with the time manager on (it ends when input arrives); after a ponder hit a
// driver clears pondering and calls timestart() again, so that the limits count from then.
#pragma once

#include <cstdint>

#include "position/position.h"

constexpr uint32_t TIME_UNLIMITED = 0xFFFFFFFFu; // 49 days: never reached

struct time_control {
    int32_t time_left;        // the engine's clock, -1 when no one said
    int32_t opponent_time;    // the opponent's clock, -1 when no one said
    int32_t increment;        // added to a clock after each of its moves
    int32_t base_time;        // a period's time (xboard "level"), -1 without a time control
    int32_t moves_per_period; // moves of each period (xboard "level"), 0 for one period only
    int32_t moves_to_go;      // moves to the next control when the driver is told (UCI), else 0
    int32_t move_number;      // the engine's move about to be chosen, 1 for its first
    int32_t move_time;        // fixed time per move (xboard "st", UCI movetime), 0 for none
    int32_t depth;            // depth limit given, 0 for none (think reads max_depth)
    uint8_t infinite;         // search until stopped (analysis, UCI "go infinite")
};

struct time_limits {
    uint32_t soft; // milliseconds from the thinking's start
    uint32_t hard;
};

// What each driver writes and think() reads; -1 and 0 fields as after timereset().
extern time_control game_clock;
// The stop test's deadline, milliseconds from search_start.
extern uint32_t search_limit;
// Milliseconds the recent thinkings went without reading the clock, kept in reserve by the next
// thinking on a clock (see timefinished()); 0 at start-up.
extern uint32_t time_lag;

// game_clock back to "nothing known".
void timereset();
// The limits of one thinking by the time manager, overhead kept in reserve for this and each
// move the period still holds. Pure, so that its cases can be checked as a table.
time_limits timelimits(const time_control &tc, int32_t overhead);
// True when tc gives a depth and nothing at all about time: the depth alone ends the search.
bool depthonly(const time_control &tc);
// The soft limit scaled for what the last iteration showed: best move changed now or one
// iteration ago, how far the score fell (centipawns, 0 when it rose), the per mille of the
// iteration's nodes spent under the best move and for how many iterations it has stood.
uint32_t softscaled(uint32_t soft, int changed_now, int changed_before, int drop, int share,
                    int stable);

// A clock's limits less what the last thinkings lost (milliseconds) between two reads
// of the clock: a thinking that is descheduled past its deadline overruns it by about as much.
time_limits lagged(time_limits limits, uint32_t lost);
// The end of a thinking that went at most longest_gap milliseconds without reading the clock;
// the lag the next ones keep in reserve follows it, and halves with each thinking that lost less.
// The next thinking on a clock adds what the clock lost outside this one (lostoutside()).
void timefinished(uint32_t longest_gap);
// Milliseconds a clock lost beyond what the engine spent by its own clock, from one move's
// report (left_before) to the next (left_now); 0 when it lost no more, at most left_before.
uint32_t lostoutside(int32_t left_before, uint32_t spent, int32_t increment, int32_t left_now);

// Whether the next iteration may start now (milliseconds into the thinking), the last one
// having taken iteration_ms: not at or past start_percent of the target (1..100; any other
// value reads 100), nor when it would likely end past the hard limit.
bool startsnext(uint32_t now, uint32_t iteration_ms, uint32_t target, uint32_t hard,
                int start_percent);

// The command to think arrived at clock_ms() = arrival: the next timestart() counts the limits
// from then rather than from its own time, so that what the driver and think() did before the
// search, and a late read of the command, come out of this move's time. A driver calls it just
// before think(); a thinking without the call counts from its start.
void thinkingarrived(uint32_t arrival);
// Start of a thinking: search_start (the arrival, else now), search_limit and the soft limit
// from game_clock.
void timestart();
// After a completed iteration with its best move and score (root_moves holding its node
// counts): 1 when the next iteration may start.
int timenext(move best, int score);
