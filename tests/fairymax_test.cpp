// Complete games against Debian's fairymax through a relay that plays the GUI's part.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "position/current.h"
#include "position/position.h"
#include "shell/shell.h"
#include "support/relay.h"
#include "support/support.h"

namespace {

const char FAIRYMAX[] = "/usr/games/fairymax";
const int MOVE_CAP = 160; // plies; a longer game ends unfinished ("*")

struct game_record {
    std::vector<std::string> moves;
    std::string result = "*";
    std::string ending;          // the result line, or why the game stopped
    long long worst_overrun = 0; // Orvan's largest answer time beyond its budget, ms
    long long worst_answer = 0;  // Orvan's largest answer time, ms
    int orvan_moves = 0;
};

// The moves as a PGN-like list: "1. e2e4 e7e5 2. ...", then the result.
std::string movelist(const game_record &g) {
    std::string text;
    for (size_t i = 0; i < g.moves.size(); ++i) {
        if (i % 2 == 0) text += std::to_string(i / 2 + 1) + ". ";
        text += g.moves[i] + " ";
    }
    return text + g.result;
}

// "1-0 {...}", "0-1 {...}" or "1/2-1/2 {...}".
bool isresult(const std::string &line) {
    for (const char *r : {"1-0 {", "0-1 {", "1/2-1/2 {"})
        if (line.compare(0, strlen(r), r) == 0 && line.back() == '}') return true;
    return false;
}

bool waitfor_features(engine_proc &e) {
    std::string line;
    while (engine_readline(e, line, 10000))
        if (line.find("done=1") != std::string::npos) return true;
    return false;
}

// Plays one game from the starting position; orvan_white picks the colours. level is the
// time control both engines get, base_cs the centiseconds of one control period of moves_per
// moves; budget_ms is Orvan's time per move under it.
game_record playgame(bool orvan_white, const std::string &level, long long base_cs, int moves_per,
                     long long budget_ms) {
    game_record g;
    std::string orvan_dir = make_tempdir(), fairy_dir = make_tempdir();
    write_file(orvan_dir + "/option.ini", TEST_OPTIONS);
    copy_shipped("zobrist.dat", orvan_dir);

    engine_proc orvan, fairy;
    EXPECT_TRUE(engine_start(orvan, "Orvan", ORVAN_BIN, {}, orvan_dir));
    EXPECT_TRUE(engine_start(fairy, "Fairy-Max", FAIRYMAX, {}, fairy_dir));
    engine_send(orvan, "xboard");
    engine_send(orvan, "protover 2");
    engine_send(fairy, "xboard");
    engine_send(fairy, "protover 2");
    EXPECT_TRUE(waitfor_features(orvan));
    EXPECT_TRUE(waitfor_features(fairy));

    engine_proc *players[2] = {orvan_white ? &orvan : &fairy, orvan_white ? &fairy : &orvan};
    long long clock_cs[2] = {base_cs, base_cs};
    int made[2] = {0, 0};
    for (engine_proc *p : players) {
        engine_send(*p, "new");
        engine_send(*p, level);
    }

    // The relay keeps its own board to check every move it passes on.
    engine_setup();
    setup_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");

    int mover = 0;
    auto sendclocks = [&](int who) {
        engine_send(*players[who], "time " + std::to_string(std::max(clock_cs[who], 1LL)));
        engine_send(*players[who], "otim " + std::to_string(std::max(clock_cs[who ^ 1], 1LL)));
    };
    sendclocks(0);
    engine_send(*players[0], "go");
    long long asked = monotonic_ms();

    while (g.ending.empty()) {
        if (int(g.moves.size()) >= MOVE_CAP) {
            g.ending = "move cap";
            break;
        }
        int who;
        std::string line;
        if (!engine_readany(players, 2, 30000, &who, line)) {
            ADD_FAILURE() << players[mover]->name << " did not answer within 30 s";
            g.ending = "no answer";
            break;
        }
        engine_proc &from = *players[who];
        if (line.compare(0, 12, "Illegal move") == 0 || line.compare(0, 5, "Error") == 0) {
            ADD_FAILURE() << from.name << " answered: " << line << "\nafter " << movelist(g);
            g.ending = line;
            break;
        }
        if (isresult(line)) {
            g.result = line.substr(0, line.find(' '));
            g.ending = from.name + ": " + line;
            break;
        }
        if (line == "resign" || line.compare(0, 7, "resign ") == 0) {
            g.result = who == 0 ? "0-1" : "1-0";
            g.ending = from.name + " resigns";
            break;
        }
        if (line.compare(0, 5, "move ") != 0) continue;
        if (who != mover) {
            ADD_FAILURE() << from.name << " moved out of turn: " << line;
            g.ending = "move out of turn";
            break;
        }
        long long answer = monotonic_ms() - asked;
        if (&from == &orvan) {
            g.worst_answer = std::max(g.worst_answer, answer);
            g.worst_overrun = std::max(g.worst_overrun, answer - budget_ms);
            ++g.orvan_moves;
        }
        std::string text = line.substr(5);
        move m = parsemove(pos, text.c_str());
        pos.ply = 0;
        checkcondition(pos);
        if (m == 0 || !makemove(pos, m)) {
            ADD_FAILURE() << from.name << " played an illegal move: " << text << "\nafter "
                          << movelist(g);
            g.ending = "illegal move";
            break;
        }
        g.moves.push_back(text);
        clock_cs[mover] -= answer / 10;
        if (++made[mover] % moves_per == 0) clock_cs[mover] += base_cs;
        mover ^= 1;
        sendclocks(mover);
        engine_send(*players[mover], text);
        asked = monotonic_ms();
    }
    // Whatever is still on its way (a result after a mating move, say) must be clean too.
    int who;
    std::string line;
    while (engine_readany(players, 2, 300, &who, line))
        EXPECT_TRUE(line.compare(0, 12, "Illegal move") != 0 && line.compare(0, 5, "Error") != 0)
            << players[who]->name << ": " << line;
    EXPECT_EQ(engine_stop(orvan), 0);
    engine_stop(fairy);
    EXPECT_EQ(system(("rm -rf '" + orvan_dir + "' '" + fairy_dir + "'").c_str()), 0);
    return g;
}

void playmatch(const std::string &level, long long base_cs, int moves_per, long long budget_ms,
               int games) {
    if (access(FAIRYMAX, X_OK) != 0) GTEST_SKIP() << FAIRYMAX << " is not installed";
    long long worst_overrun = -budget_ms, worst_answer = 0;
    for (int game = 0; game < games; ++game) {
        bool orvan_white = game % 2 == 0;
        game_record g = playgame(orvan_white, level, base_cs, moves_per, budget_ms);
        printf("[White \"%s\"] [Black \"%s\"] [TimeControl \"%s\"] [Result \"%s\"]\n",
               orvan_white ? "Orvan" : "Fairy-Max", orvan_white ? "Fairy-Max" : "Orvan",
               level.c_str(), g.result.c_str());
        printf("%s\n{%s; %zu plies}\n\n", movelist(g).c_str(), g.ending.c_str(), g.moves.size());
        EXPECT_FALSE(g.ending.empty());
        EXPECT_GT(g.orvan_moves, 0);
        worst_overrun = std::max(worst_overrun, g.worst_overrun);
        worst_answer = std::max(worst_answer, g.worst_answer);
        if (testing::Test::HasFailure()) break;
    }
    printf("Orvan's budget %lld ms per move; slowest answer %lld ms; largest overrun %lld ms\n",
           budget_ms, worst_answer, worst_overrun);
    testing::Test::RecordProperty("largest_overrun_ms", std::to_string(worst_overrun));
}

TEST(Fairymax, TwoGamesAlternatingColours) {
    // 10 s for 40 moves: Orvan thinks 10000 / 41 = 243 ms per move.
    playmatch("level 40 0:10 0", 1000, 40, 243, 2);
}

// By hand, for the overrun figure at a slower control:
//   fairymax_test --gtest_also_run_disabled_tests --gtest_filter='*DISABLED*'
TEST(Fairymax, DISABLED_OverrunAtTwentySecondsPerForty) {
    playmatch("level 40 0:20 0", 2000, 40, 487, 2);
}

TEST(Fairymax, DISABLED_OverrunAtOneSecondPerMove) {
    // "st 1" gives 950 ms; the clocks the relay reports then gain a second per move.
    playmatch("st 1", 100, 1, 950, 2);
}

} // namespace
