// The strength limit: the profile by rating, the choice among lines, searches under the limit,
// and its two options through option.ini, UCI and xboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/options.h"
#include "eval/eval.h"
#include "eval/network.h"
#include "position/current.h"
#include "position/position.h"
#include "search/report.h"
#include "search/search.h"
#include "search/strength.h"
#include "search/timeman.h"
#include "shell/uci.h"
#include "shell/xboard.h"
#include "support/support.h"

namespace {

const char START[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char MIDDLE_GAME[] = "r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NB1N2/PP3PPP/R1BQ1RK1 w - - 0 10";

const option_entry &elooption() {
    return optionof(&cfg::limit_elo);
}

// The ratings a user can set, from the lowest to the highest, a quarter of the range apart.
std::vector<int> offeredratings() {
    const int lo = elooption().min, hi = elooption().max;
    std::vector<int> ratings;
    for (int k = 0; k <= 4; ++k) ratings.push_back(lo + (hi - lo) * k / 4);
    return ratings;
}

// ---- the profile --------------------------------------------------------------------------------

// A higher rating never searches less or chooses more loosely, and no rating lets the choice
// reach a piece's worth below the best line.
TEST(StrengthProfile, GrowsStrongerWithTheRatingAndNeverAllowsAPiece) {
    constexpr int PAWN_AND_A_HALF = 150;
    strength_profile last = strengthprofile(elooption().min);
    for (int elo = elooption().min; elo <= elooption().max; elo += 25) {
        SCOPED_TRACE(elo);
        const strength_profile p = strengthprofile(elo);
        EXPECT_GE(p.nodes, last.nodes);
        EXPECT_GE(p.depth, last.depth);
        EXPECT_LE(p.margin, last.margin);
        EXPECT_LE(p.temperature, last.temperature);
        EXPECT_GE(p.depth, 1);
        EXPECT_GT(p.temperature, 0);
        EXPECT_GE(p.lines, 2);
        EXPECT_LE(p.lines, MAX_CHOICES);
        EXPECT_LE(p.margin, PAWN_AND_A_HALF);
        last = p;
    }
}

// A rating outside the range plays as its nearer end: a missing limit_elo (0) as the lowest.
TEST(StrengthProfile, IsHeldToTheCalibratedRange) {
    for (const auto &[outside, end] :
         {std::pair{0, elooption().min}, std::pair{elooption().min - 1, elooption().min},
          std::pair{elooption().max + 500, elooption().max}}) {
        const strength_profile a = strengthprofile(outside), b = strengthprofile(end);
        EXPECT_EQ(a.nodes, b.nodes) << outside;
        EXPECT_EQ(a.depth, b.depth) << outside;
        EXPECT_EQ(a.margin, b.margin) << outside;
    }
}

// ---- the choice among lines ---------------------------------------------------------------------

// How often each of the lines was picked in many draws from a fixed seed.
std::vector<int> picks(const std::vector<int> &scores, const strength_profile &p) {
    std::mt19937_64 draws(2027);
    std::vector<int> count(scores.size());
    for (int i = 0; i < 4000; ++i) ++count[pickline(scores.data(), int(scores.size()), p, draws())];
    return count;
}

TEST(StrengthChoice, SpreadsOverTheLinesWithinTheMarginFavouringTheBest) {
    for (const int elo : offeredratings()) {
        SCOPED_TRACE(elo);
        const strength_profile p = strengthprofile(elo);
        const int m = p.margin;
        const std::vector<int> scores = {40, 40, 40 - m / 2, 40 - m, 40 - m - 1, 40 - 900};
        const std::vector<int> n = picks(scores, p);
        EXPECT_GT(n[0], 0);
        EXPECT_GT(n[1], 0);
        EXPECT_GE(n[0] + n[1], n[2]);
        EXPECT_GE(n[2], n[3]);
        EXPECT_EQ(n[4], 0) << "a line beyond the margin";
        EXPECT_EQ(n[5], 0) << "a line a queen below the best";
    }
}

TEST(StrengthChoice, TakesTheOnlyLineWithinTheMargin) {
    const strength_profile weakest = strengthprofile(elooption().min);
    EXPECT_EQ(picks({300, 300 - weakest.margin - 1, -500}, weakest),
              (std::vector<int>{4000, 0, 0}));
    EXPECT_EQ(picks({-20}, weakest), (std::vector<int>{4000}));
}

// ---- searches under the limit -------------------------------------------------------------------

// The engine with the tests' parameters and its own table and cache; each search starts clean.
class LimitedSearch : public ::testing::Test {
  protected:
    std::vector<tt_bucket> table = std::vector<tt_bucket>(4096);
    std::vector<eval_cache_entry> cache = std::vector<eval_cache_entry>(1 << 16);
    // Deep enough for every tactic below, shallow enough for the sanitizer builds.
    static constexpr int DRIVER_DEPTH = 5;

    void SetUp() override {
        engine_setup(TEST_OPTIONS);
        transposition_table = table.data();
        tt_buckets = uint32_t(table.size());
        scratch.eval_cache = cache.data();
        scratch.eval_cache_mask = uint32_t(cache.size() - 1);
        ttready();
    }
    void TearDown() override {
        cfg::limit_strength = 0;
        transposition_table = nullptr;
        tt_buckets = 0;
        tt_on = 0;
        scratch.eval_cache = nullptr;
        scratch.eval_cache_mask = 0;
    }

    // The move a thinking of the driver's depth chooses in fen; limit_elo 0 leaves the limit off.
    static move choose(const char *fen, int elo, int seed, int depth = DRIVER_DEPTH) {
        setup_position(fen);
        ttclear();
        evalcacheclear(scratch);
        clearorder();
        memset(searcher.last_pv, 0, sizeof searcher.last_pv);
        timereset();
        time_budget = 1 << 30;
        search_limit = uint32_t(time_budget);
        searcher.time_mode = 0;
        searcher.pondering = 0;
        game_clock.depth = depth;
        searcher.max_depth = depth;
        cfg::limit_strength = elo != 0;
        cfg::limit_elo = elo;
        cfg::limit_seed = seed;
        return think(SILENT_OUTPUT, 0);
    }

    // What the position is worth to the side to move after m, by the quiescence search: the
    // material a reply can win at once is counted.
    static int afterwards(move m) {
        pos.ply = 0;
        checkcondition(pos);
        genmoves(pos);
        EXPECT_TRUE(makemove(pos, m)) << movetext(m) << " is not legal";
        const int score = -quiesce(-MATE, MATE);
        unmakemove(pos);
        pos.ply = 0;
        return score;
    }
    // The best such score among the legal moves.
    static int bestafterwards() {
        int best = -MATE;
        for (const move m : legalmoves()) best = std::max(best, afterwards(m));
        return best;
    }
};

// A queen to take back for either side, and a queen attacked by a pawn with safe squares to go to:
// at every rating and seed the move played keeps the queen. The quiescence referee misjudges
// checks by a few pawns, so the bound is a rook: a queen left or not taken back is 950.
TEST_F(LimitedSearch, NeverLeavesTheQueenOrTheRecaptureAtAnyRating) {
    constexpr int ROOK = 500;
    const char *const positions[] = {
        "rnb1kbnr/pppp1ppp/8/4p3/3q4/4P3/PPPP1PPP/RNBQKBNR w KQkq - 0 3",
        "rnbqkbnr/ppp2ppp/8/3pp3/4Q3/8/PPPP1PPP/RNB1KBNR w KQkq - 0 3",
        "r1bqkbnr/pppp1ppp/2n5/4Q3/4P3/8/PPPP1PPP/RNB1KBNR b KQkq - 0 3",
    };
    for (const char *fen : positions) {
        for (const int elo : offeredratings()) {
            for (int seed = 1; seed <= 6; ++seed) {
                const move m = choose(fen, elo, seed);
                ASSERT_NE(m, 0u) << fen;
                const char *text = movetext(m);
                const int kept = afterwards(m), best = bestafterwards();
                EXPECT_GE(kept, best - ROOK)
                    << fen << " at " << elo << ", seed " << seed << ": " << text;
            }
        }
    }
}

// Among the near-equal first moves the choice differs by seed, and one seed is one game.
TEST_F(LimitedSearch, VariesAmongNearEqualMovesBySeedAndRepeatsForTheSameSeed) {
    for (const int elo : {elooption().min, int(elooption().def)}) {
        std::set<move> chosen;
        for (int seed = 1; seed <= 12; ++seed) chosen.insert(choose(START, elo, seed));
        EXPECT_GE(chosen.size(), 2u) << elo;
        EXPECT_EQ(choose(MIDDLE_GAME, elo, 5), choose(MIDDLE_GAME, elo, 5)) << elo;
    }
}

// The limit holds the thinking to its rating's nodes (seen every POLL_INTERVAL nodes) and depth,
// and hands the driver's own limits back afterwards.
TEST_F(LimitedSearch, KeepsToTheRatingsNodesAndDepthAndGivesTheDriversLimitsBack) {
    for (const int elo : {elooption().min, 1500}) {
        const strength_profile p = strengthprofile(elo);
        node_limit = 0;
        multipv = 1;
        choose(MIDDLE_GAME, elo, 3, MAX_PLY);
        EXPECT_LE(searcher.nodes, p.nodes + POLL_INTERVAL) << elo;
        EXPECT_LE(searcher.last_depth, p.depth) << elo;
        EXPECT_EQ(node_limit, 0u);
        EXPECT_EQ(searcher.max_depth, MAX_PLY);
        EXPECT_EQ(multipv, 1);
    }
}

// The ratings were measured with the hand-written evaluation, so the limit plays by it even with
// the network switched on; only the hand-written evaluation fills the evaluation cache, which
// each thinking here starts with empty. The switch is given back as it was.
TEST_F(LimitedSearch, PlaysByTheHandWrittenEvaluationItsRatingsWereMeasuredWith) {
    ASSERT_NE(active_network, nullptr);
    const uint8_t switched = cfg::nnue;
    const auto filled = [this] {
        return std::count_if(cache.begin(), cache.end(),
                             [](const eval_cache_entry &e) { return e.check != 0; });
    };
    cfg::nnue = 1;
    choose(MIDDLE_GAME, 1500, 3);
    EXPECT_GT(filled(), 0);
    EXPECT_EQ(cfg::nnue, 1);
    choose(MIDDLE_GAME, 0, 0); // the limit off: the network evaluates
    EXPECT_EQ(filled(), 0);
    cfg::nnue = switched;
}

// With the switch off, a rating and a seed leave the search exactly as it was.
TEST_F(LimitedSearch, OffItChangesNoNodeOfTheSearch) {
    const move plain = choose(MIDDLE_GAME, 0, 0);
    const uint64_t plain_nodes = searcher.nodes;
    cfg::limit_strength = 0;
    setup_position(MIDDLE_GAME);
    ttclear();
    evalcacheclear(scratch);
    clearorder();
    memset(searcher.last_pv, 0, sizeof searcher.last_pv);
    cfg::limit_elo = elooption().min;
    cfg::limit_seed = 99;
    const move again = think(SILENT_OUTPUT, 0);
    EXPECT_EQ(again, plain);
    EXPECT_EQ(searcher.nodes, plain_nodes);
}

// ---- the options --------------------------------------------------------------------------------

// UCI_LimitStrength and UCI_Elo are the option.ini keys limit_strength and limit_elo: setting
// either through UCI or xboard sets the one variable.
TEST(StrengthOptions, AreOneValueThroughOptionIniUciAndXboard) {
    EXPECT_STREQ(guiname(optionof(&cfg::limit_strength)), "UCI_LimitStrength");
    EXPECT_STREQ(guiname(elooption()), "UCI_Elo");
    EXPECT_FALSE(guioption(optionof(&cfg::limit_seed)));
    engine_setup(TEST_OPTIONS);
    capture([] {
        ucistart();
        ucicommand("setoption name UCI_LimitStrength value true");
        ucicommand("setoption name UCI_Elo value 1300");
    });
    EXPECT_EQ(cfg::limit_strength, 1);
    EXPECT_EQ(cfg::limit_elo, 1300);
    capture([] {
        xboardstart();
        xboardcommand("option UCI_Elo=1400");
        xboardcommand("option UCI_LimitStrength=0");
    });
    EXPECT_EQ(cfg::limit_strength, 0);
    EXPECT_EQ(cfg::limit_elo, 1400);
    std::string ini = TEST_OPTIONS;
    ini.insert(ini.find("[General]\n") + 10, "limit_strength=1\nlimit_elo=2100\n");
    engine_setup(ini.c_str());
    EXPECT_EQ(cfg::limit_strength, 1);
    EXPECT_EQ(cfg::limit_elo, 2100);
    cfg::limit_strength = 0;
}

} // namespace
