// Game-end detection after a played move: mate, stalemate, the fifty-move rule and repetition.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "position/current.h"
#include "position/position.h"
#include "search/search.h"
#include "shell/shell.h"
#include "support/support.h"
#include "testmode/testmode.h"

namespace {

const char *const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

class GameOver : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        engine_setup(TEST_OPTIONS);
        setpiecevalues(100, 325, 325, 500, 950);
    }
    void start(const char *fen, int fifty_count = 0) {
        ASSERT_EQ(setboard(pos, fen), 1);
        pos.ply = pos.hply = 0;
        pos.fifty = fifty_count;
        pos.first_move[0] = 0;
    }
    // Plays one game move the way the xboard driver does: read, check record, make, back to ply 0.
    static void play(const char *text) {
        const move m = parsemove(pos, text);
        ASSERT_NE(m, 0u) << text;
        checkcondition(pos);
        ASSERT_EQ(makemove(pos, m), 1) << text;
        pos.ply = 0;
    }
    // The announcement after the last move, with the check that gameover changes no position.
    static std::string announce(int *result, int silent = 0) {
        const uint64_t key = pos.hash_key;
        const int h = pos.hply, s = pos.side, f = pos.fifty;
        cell before[256];
        memcpy(before, pos.board, sizeof pos.board);
        const std::string out = capture([&] { *result = gameover(silent); });
        EXPECT_EQ(pos.hash_key, key);
        EXPECT_EQ(pos.hply, h);
        EXPECT_EQ(pos.side, s);
        EXPECT_EQ(pos.fifty, f);
        EXPECT_EQ(pos.ply, 0);
        EXPECT_EQ(memcmp(before, pos.board, sizeof pos.board), 0);
        return out;
    }
};

TEST_F(GameOver, MatesAreAnnouncedForTheWinner) {
    struct row {
        const char *moves, *result;
    } rows[] = {
        {"f2f3 e7e5 g2g4 d8h4", "0-1 {Black mates}\n"},
        {"e2e4 e7e5 f1c4 b8c6 d1h5 g8f6 h5f7", "1-0 {White mates}\n"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.moves);
        start(START);
        std::vector<std::string> moves;
        char text[100];
        snprintf(text, sizeof text, "%s", r.moves);
        for (char *m = strtok(text, " "); m; m = strtok(nullptr, " ")) moves.push_back(m);
        for (size_t i = 0; i < moves.size(); ++i) {
            play(moves[i].c_str());
            int result = -1;
            const std::string out = announce(&result);
            const bool last = i + 1 == moves.size();
            EXPECT_EQ(out, last ? r.result : "") << moves[i];
            EXPECT_EQ(result, last ? 1 : 0) << moves[i];
        }
        int result = -1;
        EXPECT_EQ(announce(&result, 1), "");
        EXPECT_EQ(result, 1);
    }
}

TEST_F(GameOver, EndingsAfterAMove) {
    struct row {
        const char *fen;
        int fifty;
        const char *move, *out;
    } rows[] = {
        {"7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", 0, "f1f7", "1/2-1/2 {Stalemate}\n"},
        {"7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", 0, "f1f6", ""},
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", 99, "h1h2", "1/2-1/2 {Draw by fifty move rule}\n"},
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", 98, "h1h2", ""},
        {"4k3/8/8/8/8/8/4P3/4K2R w - - 0 1", 99, "e2e3", ""}, // a pawn move starts again
        {"4k3/8/8/8/8/8/8/4K2R b - - 0 1", 120, "e8d7", "1/2-1/2 {Draw by fifty move rule}\n"},
        // Mate or stalemate on the hundredth half-move is not a fifty-move draw.
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 99, "a1a8", "1-0 {White mates}\n"},
        {"7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", 99, "f1f7", "1/2-1/2 {Stalemate}\n"},
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", 0, "h1h7", ""},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.fen) + " " + r.move);
        start(r.fen, r.fifty);
        play(r.move);
        int result = -1;
        EXPECT_EQ(announce(&result), r.out);
        EXPECT_EQ(result, *r.out ? 1 : 0);
    }
}

TEST_F(GameOver, PositionsWithoutMoves) {
    struct row {
        const char *fen, *out;
    } rows[] = {
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "1/2-1/2 {Stalemate}\n"},
        {"k7/8/1Q6/8/8/8/8/K7 b - - 0 1", "1/2-1/2 {Stalemate}\n"},
        {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", "1-0 {White mates}\n"},
        {"8/8/8/8/8/6k1/6q1/7K w - - 0 1", "0-1 {Black mates}\n"},
        {"8/8/8/8/8/8/5k2/7K w - - 0 1", ""},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.fen);
        start(r.fen);
        int result = -1;
        EXPECT_EQ(announce(&result), r.out);
        EXPECT_EQ(result, *r.out ? 1 : 0);
    }
}

TEST_F(GameOver, ThirdOccurrenceIsADraw) {
    start(START);
    const char *shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(std::to_string(round) + " " + shuffle[i]);
            play(shuffle[i]);
            int result = -1;
            const bool third = round == 1 && i == 3;
            EXPECT_EQ(announce(&result), third ? "1/2-1/2 {Draw by repetition}\n" : "");
            EXPECT_EQ(result, third ? 1 : 0);
        }
    int result = -1;
    EXPECT_EQ(announce(&result, 1), "");
    EXPECT_EQ(result, 1);

    // The same shuffle after pawn moves repeats the new position only from there on.
    start(START);
    play("e2e3");
    play("e7e6");
    for (int i = 0; i < 4; ++i) play(shuffle[i]);
    EXPECT_EQ(announce(&result), "");
    for (int i = 0; i < 4; ++i) play(shuffle[i]);
    EXPECT_EQ(announce(&result), "1/2-1/2 {Draw by repetition}\n");
}

TEST_F(GameOver, LostCastlingRightsMakeANewPosition) {
    // After the first round the pieces stand as at the start but the rights are gone, so the
    // starting position has occurred once and the new one needs two more rounds.
    start("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    const char *round[] = {"h1g1", "h8g8", "g1h1", "g8h8"};
    int result = -1;
    for (int n = 1; n <= 3; ++n) {
        for (const char *m : round) play(m);
        EXPECT_EQ(announce(&result), n == 3 ? "1/2-1/2 {Draw by repetition}\n" : "")
            << "round " << n;
    }
}

TEST_F(GameOver, LongGamesFitTheHistory) {
    static_assert(HIST_SIZE >= 1024 + MAX_PLY, "the history holds a long game and a search line");
    start(START);
    const char *shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < MAX_GAME_PLY; ++i) play(shuffle[i % 4]);
    EXPECT_EQ(pos.hply, MAX_GAME_PLY);
    int result = -1;
    EXPECT_EQ(announce(&result, 1), "");
    EXPECT_EQ(result, 1);
    // A search line on top of the longest game.
    searcher.nodes = 0;
    perft(3);
    EXPECT_EQ(searcher.nodes, 20u + 400u + 8902u);
    EXPECT_EQ(pos.hply, MAX_GAME_PLY);
}

} // namespace
