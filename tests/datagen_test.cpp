// Self-play data generation: the same seed gives the same games and the same file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "position/current.h"
#include "support/support.h"
#include "tools/epd.h"
#include "tools/selfplay.h"
#include "tools/workers.h"

#include <unistd.h>

namespace {

const char *const OPENING = "rnbqkbnr/pp1p1ppp/4p3/2p5/4P3/5PPN/PPPP3P/RNBQKB1R w KQkq - 1 5";

game_settings shallow() {
    game_settings s;
    s.depth = 2;
    s.max_plies = 120;
    return s;
}

// Reads its input until the parent closes it, then ends with its index as its status.
int untilclosed(int index, int in, int, void *) {
    char c;
    while (readall(in, &c, 1)) {}
    return index;
}

// Stopped in the order they started, without being killed, each worker sees its input end: no
// later worker holds a copy of an earlier one's pipe open. (An alarm ends a hung run.)
TEST(Workers, EachEndsWhenItsPipeIsClosed) {
    alarm(30);
    std::vector<worker> w;
    for (int i = 0; i < 3; ++i) w.push_back(startworker(i, untilclosed, nullptr));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(stopworker(&w[size_t(i)], false), i);
    alarm(0);
}

TEST(SelfPlay, TheSameSeedPlaysTheSameGame) {
    engine_setup();
    std::vector<scored_position> a, b, c;
    const double ra = playgame(OPENING, 5, shallow(), &a);
    const double rb = playgame(OPENING, 5, shallow(), &b);
    playgame(OPENING, 6, shallow(), &c);
    EXPECT_EQ(ra, rb);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_FALSE(a.empty());
}

TEST(SelfPlay, RecordsNoPositionInCheck) {
    engine_setup();
    std::vector<scored_position> fens;
    for (uint64_t seed = 1; seed <= 3; ++seed) playgame(OPENING, seed, shallow(), &fens);
    for (const scored_position &p : fens) {
        setup_position(p.fen.c_str());
        checkcondition(pos);
        EXPECT_FALSE(pos.in_check[pos.side][0]) << p.fen;
    }
}

TEST(SelfPlay, RefusesAnOpeningSetboardRefuses) {
    engine_setup();
    std::vector<scored_position> fens;
    capture([&] { EXPECT_EQ(playgame("8/8/8/8/8/8/8/8 w - - 0 1", 1, shallow(), &fens), -1); });
    EXPECT_TRUE(fens.empty());
}

// Black starts without its queen: every recorded score, whoever is to move, says White is ahead.
TEST(SelfPlay, ScoresAreFromWhitesView) {
    engine_setup();
    game_settings s = shallow();
    s.skip_plies = 0;
    s.max_plies = 12;
    std::vector<scored_position> fens;
    playgame("rnb1kbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3", 1, s, &fens);
    bool black_to_move = false;
    for (const scored_position &p : fens) {
        EXPECT_GT(p.score, 300) << p.fen;
        black_to_move |= p.fen.find(" b ") != std::string::npos;
    }
    EXPECT_TRUE(black_to_move);
}

// A node budget ends each search: a deeper cap than the budget reaches plays the same game
// as a cap that is never reached.
TEST(SelfPlay, ANodeBudgetDecidesWhereTheDepthCapIsNotReached) {
    engine_setup();
    game_settings deep = shallow(), deeper = shallow();
    deep.depth = 40;
    deeper.depth = 60;
    deep.nodes = deeper.nodes = 3000;
    std::vector<scored_position> a, b;
    EXPECT_EQ(playgame(OPENING, 3, deep, &a), playgame(OPENING, 3, deeper, &b));
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a.empty());
}

// Runs the binary in dir; its output file's text.
std::string datagen(const std::string &dir, const std::string &workers, const std::string &seed) {
    const run_result r =
        run_binary(ORVAN_DATAGEN_BIN,
                   {"--out", "out.epd", "--games", "3", "--depth", "2", "--workers", workers,
                    "--seed", seed, "--openings", "openings.epd", "--options", "option.ini"},
                   dir, "");
    EXPECT_EQ(r.status, 0) << r.out;
    return read_file(dir + "/out.epd");
}

TEST(DatagenBinary, TheSameSeedWritesTheSameFileOnAnyNumberOfWorkers) {
    const std::string dir = make_tempdir();
    write_file(dir + "/option.ini", TEST_OPTIONS);
    write_file(dir + "/openings.epd", std::string(OPENING) + "\n" +
                                          "rnbqkbnr/ppp1pp1p/6p1/3p4/3P2P1/7N/PPPNPP1P/R1BQKB1R "
                                          "w KQkq - 3 5\n");
    const std::string one = datagen(dir, "1", "9");
    const std::string three = datagen(dir, "3", "9");
    const std::string other = datagen(dir, "2", "10");
    EXPECT_EQ(one, three);
    EXPECT_NE(one, other);
    std::vector<epd_record> records;
    FILE *f = fopen((dir + "/out.epd").c_str(), "r");
    EXPECT_EQ(readepd(f, "out.epd", &records, stderr, true), 0u); // every record has its ce
    fclose(f);
    EXPECT_GT(records.size(), 10u);
}

} // namespace
