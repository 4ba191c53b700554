// The time manager: its limits for each kind of clock, the soft-limit scaling, and which limit
// a thinking gets, all checked where they are set.
#include <gtest/gtest.h>

#include <string>

#include "core/options.h"
#include "search/search.h"
#include "search/timeman.h"
#include "support/support.h"

namespace {

constexpr int32_t OVERHEAD = 30;

// Nothing known, as a driver starts.
time_control unknown() {
    timereset();
    return game_clock;
}

time_control with(void (*set)(time_control &)) {
    time_control tc = unknown();
    set(tc);
    return tc;
}

struct limits_case {
    const char *name;
    time_control tc;
    int32_t overhead;
    uint32_t soft, hard;
};

// Each clock, the overhead kept for this move and each later move of the period; the hard
// limit at most four soft limits and a quarter of the usable clock.
const limits_case LIMITS_CASES[] = {
    {"period_first_move_with_time", with([](time_control &t) {
         t.base_time = 300000, t.moves_per_period = 40, t.time_left = 300000;
     }),
     OVERHEAD, 7470, 29880},
    {"period_first_move_without_time",
     with([](time_control &t) { t.base_time = 300000, t.moves_per_period = 40; }), OVERHEAD, 7470,
     29880},
    {"period_halfway_without_time_counts_on_schedule", with([](time_control &t) {
         t.base_time = 300000, t.moves_per_period = 40, t.move_number = 21;
     }),
     OVERHEAD, 7470, 29880},
    {"period_last_move_keeps_three_quarters", with([](time_control &t) {
         t.base_time = 300000, t.moves_per_period = 40, t.move_number = 40, t.time_left = 10000;
     }),
     OVERHEAD, 2492, 2492},
    {"next_period_counts_forty_again", with([](time_control &t) {
         t.base_time = 5000, t.moves_per_period = 40, t.move_number = 41, t.time_left = 5030;
     }),
     OVERHEAD, 95, 380},
    {"moves_to_go_given", with([](time_control &t) { t.moves_to_go = 10, t.time_left = 20000; }),
     OVERHEAD, 1970, 4992},
    {"sudden_death", with([](time_control &t) { t.base_time = 300000, t.time_left = 300000; }),
     OVERHEAD, 9970, 39880},
    {"sudden_death_without_time_takes_the_base",
     with([](time_control &t) { t.base_time = 300000; }), OVERHEAD, 9970, 39880},
    {"increment_one_second",
     with([](time_control &t) { t.base_time = 60000, t.increment = 1000, t.time_left = 60000; }),
     OVERHEAD, 2936, 11744},
    {"increment_tenth_of_a_second",
     with([](time_control &t) { t.base_time = 10000, t.increment = 100, t.time_left = 10000; }),
     OVERHEAD, 400, 1600},
    {"fifty_ms_left_sudden_death_moves_at_once",
     with([](time_control &t) { t.base_time = 60000, t.time_left = 50; }), OVERHEAD, 0, 0},
    {"fifty_ms_left_with_increment_stays_in_the_margin",
     with([](time_control &t) { t.base_time = 10000, t.increment = 100, t.time_left = 50; }),
     OVERHEAD, 5, 5},
    {"clock_inside_the_overhead",
     with([](time_control &t) { t.base_time = 10000, t.increment = 100, t.time_left = 30; }),
     OVERHEAD, 0, 0},
    {"fixed_time_per_move", with([](time_control &t) { t.move_time = 5000; }), OVERHEAD, 4970,
     4970},
    {"fixed_time_per_move_beats_the_clock",
     with([](time_control &t) { t.move_time = 1000, t.time_left = 300000; }), OVERHEAD, 970, 970},
    {"fixed_time_zero", with([](time_control &t) { t.move_time = 0; }), OVERHEAD, 0, 0},
    {"negative_overhead_is_none", with([](time_control &t) { t.move_time = 1000; }), -50, 1000,
     1000},
    {"depth_alone_has_no_time_limit", with([](time_control &t) { t.depth = 4; }), OVERHEAD,
     TIME_UNLIMITED, TIME_UNLIMITED},
    {"depth_with_a_clock_keeps_the_clock",
     with([](time_control &t) { t.depth = 4, t.move_time = 1000; }), OVERHEAD, 970, 970},
    {"infinite", with([](time_control &t) { t.infinite = 1, t.time_left = 1000; }), OVERHEAD,
     TIME_UNLIMITED, TIME_UNLIMITED},
    {"nothing_known_moves_at_once", unknown(), OVERHEAD, 0, 0},
};

class Limits : public testing::TestWithParam<limits_case> {};

TEST_P(Limits, AreSetFromTheClock) {
    const limits_case &c = GetParam();
    const time_limits l = timelimits(c.tc, c.overhead);
    EXPECT_EQ(l.soft, c.soft);
    EXPECT_EQ(l.hard, c.hard);
    EXPECT_LE(l.soft, l.hard);
}

INSTANTIATE_TEST_SUITE_P(Clocks, Limits, testing::ValuesIn(LIMITS_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Limits, NeverReachTheOverheadOfTheClock) {
    for (int32_t left = 0; left <= 400000; left += 997)
        for (int32_t inc : {0, 100, 1000})
            for (int32_t mps : {0, 1, 2, 40}) {
                time_control tc = unknown();
                tc.base_time = 300000;
                tc.time_left = left;
                tc.increment = inc;
                tc.moves_per_period = mps;
                tc.move_number = 40;
                const time_limits l = timelimits(tc, OVERHEAD);
                EXPECT_LE(int64_t(l.hard), std::max<int64_t>(left - OVERHEAD, 0))
                    << left << " " << inc << " " << mps;
            }
}

struct scaling_case {
    const char *name;
    int changed_now, changed_before, drop, share, stable;
    uint32_t scaled;
};

const scaling_case SCALING_CASES[] = {
    {"steady", 0, 0, 0, 500, 5, 1000},
    {"best_move_changed", 1, 0, 0, 500, 0, 1600},
    {"best_move_changed_before", 0, 1, 0, 500, 1, 1300},
    {"changed_now_wins_over_before", 1, 1, 0, 500, 0, 1600},
    {"score_fell", 0, 0, 50, 500, 5, 1500},
    {"score_fell_far_is_bounded", 0, 0, 900, 500, 5, 1800},
    {"score_rose", 0, 0, -70, 500, 5, 1000},
    {"changed_and_fell", 1, 0, 30, 500, 0, 1900},
    {"far_ahead", 0, 0, 0, 950, 3, 500},
    {"far_ahead_not_yet_stable", 0, 0, 0, 950, 2, 1000},
    {"far_ahead_share_too_small", 0, 0, 0, 899, 9, 1000},
    {"far_ahead_but_falling", 0, 0, 10, 950, 9, 1100},
};

class Scaling : public testing::TestWithParam<scaling_case> {};

TEST_P(Scaling, FollowsWhatTheIterationShowed) {
    const scaling_case &c = GetParam();
    EXPECT_EQ(softscaled(1000, c.changed_now, c.changed_before, c.drop, c.share, c.stable),
              c.scaled);
}

INSTANTIATE_TEST_SUITE_P(Iterations, Scaling, testing::ValuesIn(SCALING_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

struct lagged_case {
    const char *name;
    uint32_t lost, soft, hard;
};

// Limits of 100 ms soft and 200 ms hard.
const lagged_case LAGGED_CASES[] = {
    {"no_lag", 0, 100, 200},
    {"lag_below_the_gap", 60, 100, 140},
    {"lag_into_the_soft_limit", 150, 50, 50},
    {"lag_of_the_whole_limit_moves_at_once", 200, 0, 0},
    {"lag_past_the_limit_moves_at_once", 900, 0, 0},
};

class Lagged : public testing::TestWithParam<lagged_case> {};

TEST_P(Lagged, TakesTheLagOffTheHardLimit) {
    const lagged_case &c = GetParam();
    const time_limits l = lagged({100, 200}, c.lost);
    EXPECT_EQ(l.soft, c.soft);
    EXPECT_EQ(l.hard, c.hard);
}

INSTANTIATE_TEST_SUITE_P(Clocks, Lagged, testing::ValuesIn(LAGGED_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// A long gap is kept at once; quieter thinkings let it go by halves.
TEST(Lag, FollowsTheLongestGapAndHalvesAfterShorterOnes) {
    time_lag = 0;
    const uint32_t gaps[] = {80, 0, 10, 30, 1, 300};
    const uint32_t lags[] = {80, 40, 20, 30, 15, 300};
    for (int i = 0; i < 6; ++i) {
        timefinished(gaps[i]);
        EXPECT_EQ(time_lag, lags[i]) << i;
    }
    time_lag = 0;
}

struct outside_case {
    const char *name;
    int32_t left_before;
    uint32_t spent;
    int32_t increment, left_now;
    uint32_t lost;
};

const outside_case OUTSIDE_CASES[] = {
    {"delivered_late", 2000, 100, 0, 1850, 50},
    {"on_time", 2000, 100, 0, 1900, 0},
    {"clock_kinder_than_ours", 2000, 100, 0, 1950, 0},
    {"increment_counts", 2000, 100, 50, 1900, 50},
    {"new_period_is_no_loss", 2000, 100, 0, 5000, 0},
    {"never_more_than_the_clock_held", 2000, 0, 0, -500, 2000},
};

class Outside : public testing::TestWithParam<outside_case> {};

TEST_P(Outside, IsWhatTheClockLostBeyondTheThinking) {
    const outside_case &c = GetParam();
    EXPECT_EQ(lostoutside(c.left_before, c.spent, c.increment, c.left_now), c.lost);
}

INSTANTIATE_TEST_SUITE_P(Clocks, Outside, testing::ValuesIn(OUTSIDE_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- whether another iteration starts ---------------------------------------------------------

struct next_case {
    const char *name;
    uint32_t now, iteration_ms;
    int start_percent;
    bool starts;
};

// Target 1000 ms, hard limit 4000 ms, an iteration taking four times the one before. Percents
// outside 1..100 read 100, the whole target.
const next_case NEXT_CASES[] = {
    {"early_and_short", 100, 50, 0, true},
    {"at_the_target", 1000, 10, 0, false},
    {"would_end_past_the_hard_limit", 900, 800, 0, false},
    {"ends_just_at_the_hard_limit", 800, 800, 0, true},
    {"before_the_start_share", 499, 10, 50, true},
    {"at_the_start_share", 500, 10, 50, false},
    {"start_share_and_hard_limit_both_hold", 400, 1000, 50, false},
    {"hundred_is_the_whole_target", 999, 10, 100, true},
    {"over_hundred_reads_hundred", 999, 10, 250, true},
    {"negative_reads_hundred", 999, 10, -5, true},
};

class Next : public testing::TestWithParam<next_case> {};

TEST_P(Next, StartsOnlyBeforeItsShareOfTheTargetAndWithinTheHardLimit) {
    const next_case &c = GetParam();
    EXPECT_EQ(startsnext(c.now, c.iteration_ms, 1000, 4000, c.start_percent), c.starts);
}

INSTANTIATE_TEST_SUITE_P(Iterations, Next, testing::ValuesIn(NEXT_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- which limit a thinking gets ----------------------------------------------------------------

class Start : public testing::Test {
  protected:
    void SetUp() override {
        engine_setup();
        timereset();
        searcher.pondering = 0;
        time_budget = 1234;
        time_lag = 0;
    }
    void TearDown() override {
        cfg::time_manager = 0;
        cfg::move_overhead = 0;
        searcher.pondering = 0;
        time_lag = 0;
        timereset();
    }
};

// Without the manager the designed budget stands and every iteration up to the depth limit
// starts; with it the hard limit stops the search and a single legal move ends the thinking.
TEST_F(Start, TheSwitchChoosesTheBudgetOrTheManager) {
    struct {
        uint8_t on;
        uint32_t limit;
        int next_with_one_move;
    } cases[] = {{0, 1234, 1}, {1, 39880, 0}};
    for (auto &c : cases) {
        SCOPED_TRACE(int(c.on));
        cfg::time_manager = c.on;
        cfg::move_overhead = OVERHEAD;
        game_clock.time_left = 300000;
        game_clock.base_time = 300000;
        timestart();
        EXPECT_EQ(search_limit, c.limit);
        searcher.root_count = 1;
        EXPECT_EQ(timenext(0, 0), c.next_with_one_move);
    }
}

TEST_F(Start, DepthAloneIsUnlimitedEitherWay) {
    game_clock.depth = 4;
    for (uint8_t on : {0, 1}) {
        cfg::time_manager = on;
        timestart();
        EXPECT_EQ(search_limit, TIME_UNLIMITED) << int(on);
    }
}

TEST_F(Start, PonderingIsUnlimitedWithTheTimeManagerOnly) {
    game_clock.time_left = 300000;
    game_clock.base_time = 300000;
    searcher.pondering = 1;
    timestart();
    EXPECT_EQ(search_limit, 1234u);
    cfg::time_manager = 1;
    timestart();
    EXPECT_EQ(search_limit, TIME_UNLIMITED);
}

TEST_F(Start, InfiniteIsUnlimitedEitherWay) {
    game_clock.infinite = 1;
    game_clock.move_time = 1000;
    for (uint8_t on : {0, 1}) {
        cfg::time_manager = on;
        timestart();
        EXPECT_EQ(search_limit, TIME_UNLIMITED) << int(on);
    }
}

// A fixed time per move is thought whole: its deadline is the move time less the overhead,
// whatever the lag, and every iteration starts, a single legal move's too.
TEST_F(Start, AFixedMoveTimeRunsToItsDeadline) {
    cfg::time_manager = 1;
    cfg::move_overhead = OVERHEAD;
    game_clock.move_time = 1000;
    game_clock.time_left = 300000;
    time_lag = 200;
    timestart();
    EXPECT_EQ(search_limit, 970u);
    for (int moves : {30, 1}) {
        searcher.root_count = moves;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(timenext(0, 0), 1) << moves;
    }
}

// The lag comes off a clock's hard limit only.
TEST_F(Start, AClockKeepsTheLagInReserve) {
    cfg::time_manager = 1;
    cfg::move_overhead = OVERHEAD;
    game_clock.time_left = 300000;
    game_clock.base_time = 300000;
    time_lag = 100;
    timestart();
    EXPECT_EQ(search_limit, 39780u);
}

// The limits count from the command's arrival, for the next thinking only.
TEST_F(Start, TheLimitsCountFromTheArrivalOnce) {
    const uint32_t arrival = clock_ms() - 500;
    thinkingarrived(arrival);
    timestart();
    EXPECT_EQ(search_start, arrival);
    timestart();
    EXPECT_GE(search_start - arrival, 500u);
}

// The next move's clock tells what the last one lost outside the engine: lag for the next
// thinking, read only from the report of the move that follows.
TEST_F(Start, TheClockLostOutsideTheLastMoveIsLag) {
    cfg::time_manager = 1;
    cfg::move_overhead = OVERHEAD;
    for (int32_t next : {2, 3}) {
        SCOPED_TRACE(next);
        time_lag = 0;
        game_clock.base_time = 2000;
        game_clock.time_left = 2000;
        game_clock.move_number = 1;
        timestart();
        timefinished(0);
        game_clock.time_left = 1800;
        game_clock.move_number = next;
        timestart();
        if (next == 2) {
            EXPECT_GE(time_lag, 190u);
            EXPECT_LE(time_lag, 200u);
        } else {
            EXPECT_EQ(time_lag, 0u);
        }
    }
}

} // namespace
