// The piece-square fit: samples from boards, the fit on data with a known answer, the source text.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/support.h"
#include "tools/psqtfit.h"

namespace {

double curve(double s, double k) {
    return 1.0 / (1.0 + std::pow(10.0, -k * s / 400.0));
}

// Codes: 1 White pawn, 2 knight, 3 bishop, 4 rook, 5 queen, 6 king; Black's are 6 more.
TEST(PsqtSample, MirrorsBlackMenAndCountsThePhase) {
    uint8_t codes[64] = {};
    codes[57] = 2;    // White knight b1
    codes[1] = 2 + 6; // Black knight b8: White's b1 mirrored
    codes[60] = 6;    // White king e1
    codes[3] = 5 + 6; // Black queen d8
    codes[52] = 1;    // White pawn e2
    psqt_sample s;
    ASSERT_TRUE(psqtsample(codes, 37, 0.25, &s));
    EXPECT_EQ(s.base, 37);
    EXPECT_FLOAT_EQ(s.target, 0.25f);
    EXPECT_EQ(s.phase, 1 + 1 + 4);
    ASSERT_EQ(s.men, 5);
    ASSERT_EQ(s.terms, 5);
    EXPECT_EQ(s.term[0], 1 * 64 + 57 + PSQT_BLACK);
    EXPECT_EQ(s.term[1], 4 * 64 + (3 ^ 56) + PSQT_BLACK);
    EXPECT_EQ(s.term[2], 0 * 64 + 52);
    EXPECT_EQ(s.term[3], 1 * 64 + 57);
    EXPECT_EQ(s.term[4], 5 * 64 + 60);

    // The two knights cancel whatever the table holds; the queen counts for Black, blended by
    // the phase (6 of 24 middlegame).
    psqt_table t{};
    t[1][57] = {40, 80};
    t[4][3 ^ 56] = {24, 48};
    EXPECT_DOUBLE_EQ(psqtscore(s, t), 37 - (0.25 * 24 + 0.75 * 48));
}

// The terms of the other tables follow the men, White's added and Black's taken off.
TEST(PsqtSample, AppendsEveryFittedTableTermAfterTheMen) {
    uint8_t codes[64] = {};
    codes[62] = 6;    // White king g1
    codes[0] = 6 + 6; // Black king a8
    psqt_sample s;
    ASSERT_TRUE(psqtsample(codes, 0, 0.5, &s));
    const uint8_t mobile[2][MAX_MOBILE_PIECES] = {{5, 40}, {5}};
    const int count[2] = {2, 1};
    psqtaddmobility(mobile, count, &s);
    ASSERT_EQ(s.terms, s.men + 3);
    EXPECT_EQ(s.term[s.men], MOBILITY_ROW * 64 + 5);
    EXPECT_EQ(s.term[s.terms - 1], (MOBILITY_ROW * 64 + 5) | PSQT_BLACK);
    psqt_table t{};
    t[MOBILITY_ROW][5] = {0, 1000}; // both colours have it: it cancels
    t[MOBILITY_ROW][40] = {0, 2};
    EXPECT_DOUBLE_EQ(psqtscore(s, t), 2);

    const int attack[2] = {44, 3};
    psqtaddkingattacks(attack, &s);
    EXPECT_EQ(s.term[s.terms - 2], KING_ATTACK_ROW * 64 + 44);
    EXPECT_EQ(s.term[s.terms - 1], (KING_ATTACK_ROW * 64 + 3) | PSQT_BLACK);
    t[KING_ATTACK_ROW][44] = {0, 50};
    t[KING_ATTACK_ROW][3] = {0, 20};
    EXPECT_DOUBLE_EQ(psqtscore(s, t), 2 + 50 - 20);

    // A threat index past the first row's 64 lands in the second threat row.
    const uint8_t threatened[2][MAX_MOBILE_PIECES] = {{70}, {1, 2}};
    const int threat_count[2] = {1, 2};
    psqtaddthreats(threatened, threat_count, &s);
    EXPECT_EQ(s.term[s.terms - 3], THREAT_ROW * 64 + 70);
    EXPECT_EQ(s.term[s.terms - 1], (THREAT_ROW * 64 + 2) | PSQT_BLACK);
    t[THREAT_ROW + 1][70 - 64] = {0, 9};
    t[THREAT_ROW][2] = {0, 4};
    EXPECT_DOUBLE_EQ(psqtscore(s, t), 2 + 50 - 20 + 9 - 4);

    const uint8_t passer[2][PASSER_MAX_TERMS] = {{3, 100}, {}};
    const int passer_count[2] = {2, 0};
    psqtaddpassers(passer, passer_count, &s);
    EXPECT_EQ(s.term[s.terms - 2], PASSER_ROW * 64 + 3);
    EXPECT_EQ(s.term[s.terms - 1], PASSER_ROW * 64 + 100);
    t[PASSER_ROW][3] = {0, 6};
    t[PASSER_ROW + 1][100 - 64] = {0, 5};
    EXPECT_DOUBLE_EQ(psqtscore(s, t), 2 + 50 - 20 + 9 - 4 + 6 + 5);

    const uint8_t pawn[2][PAWN_MAX_TERMS] = {{}, {90}};
    const int pawn_count[2] = {0, 1};
    psqtaddpawns(pawn, pawn_count, &s);
    EXPECT_EQ(s.term[s.terms - 1], (PAWN_ROW * 64 + 90) | PSQT_BLACK);
    t[PAWN_ROW + 1][90 - 64] = {0, 7};
    EXPECT_DOUBLE_EQ(psqtscore(s, t), 2 + 50 - 20 + 9 - 4 + 6 + 5 - 7);

    const uint8_t shelter[2][SHELTER_MAX_TERMS] = {{70}, {}};
    const int shelter_count[2] = {1, 0};
    psqtaddshelters(shelter, shelter_count, &s);
    EXPECT_EQ(s.term[s.terms - 1], SHELTER_ROW * 64 + 70);
    t[SHELTER_ROW + 1][70 - 64] = {0, 3};
    EXPECT_DOUBLE_EQ(psqtscore(s, t), 2 + 50 - 20 + 9 - 4 + 6 + 5 - 7 + 3);

    const uint8_t check[2][CHECK_MAX_TERMS] = {{}, {20}};
    const int check_count[2] = {0, 1};
    psqtaddchecks(check, check_count, &s);
    EXPECT_EQ(s.term[s.terms - 1], (CHECK_ROW * 64 + 20) | PSQT_BLACK);
    t[CHECK_ROW][20] = {0, 4};
    EXPECT_DOUBLE_EQ(psqtscore(s, t), 2 + 50 - 20 + 9 - 4 + 6 + 5 - 7 + 3 - 4);
}

TEST(PsqtSample, RefusesMoreMenThanABoardHoldsInPlay) {
    uint8_t codes[64];
    for (int sq = 0; sq < 64; ++sq) codes[sq] = sq < 33 ? 1 : 0;
    psqt_sample s;
    EXPECT_FALSE(psqtsample(codes, 0, 0.5, &s));
    codes[32] = 0;
    EXPECT_TRUE(psqtsample(codes, 0, 0.5, &s));
    EXPECT_EQ(s.phase, 0);
}

// Random boards labelled by a known table through the curve: the fit finds the table again
// wherever the boards have men often enough to tell.
TEST(PsqtFit, RecoversTheTableThatLabelledTheData) {
    std::mt19937 rng(7);
    psqt_table truth{};
    for (auto &row : truth)
        for (auto &v : row) v = {double(int(rng() % 61) - 30), double(int(rng() % 61) - 30)};
    const double k = 0.8;
    std::vector<psqt_sample> samples;
    for (int n = 0; n < 10000; ++n) {
        uint8_t codes[64] = {};
        for (int m = 0; m < 20; ++m) codes[rng() % 64] = uint8_t(1 + rng() % 12);
        psqt_sample s;
        ASSERT_TRUE(psqtsample(codes, int32_t(rng() % 401) - 200, 0, &s));
        s.target = float(curve(psqtscore(s, truth), k));
        samples.push_back(s);
    }
    psqt_settings set{k};
    set.prior = 0;
    set.iterations = 600;
    const psqt_table fitted = fitpsqt(samples, set, psqt_table{}, [](int, double) {});
    EXPECT_LT(psqterror(samples, fitted, k), 1e-5);
    double worst = 0;
    for (int r = 0; r < PSQT_ROWS; ++r)
        for (int sq = 0; sq < 64; ++sq)
            for (int ph = 0; ph < 2; ++ph)
                worst = std::max(worst, std::fabs(fitted[r][sq][ph] - truth[r][sq][ph]));
    EXPECT_LT(worst, 3) << "a value is off by more than 3 centipawns";
}

// Without a prior one sample decides its men's values; a prior of as many samples as there are
// pulls the value about halfway to 0; values no sample shows stay at 0.
TEST(PsqtFit, PriorShrinksRarelySeenValuesTowardsZero) {
    uint8_t codes[64] = {};
    codes[60] = 6; // one White king on e1, phase 0: only its endgame value is seen
    psqt_sample s;
    ASSERT_TRUE(psqtsample(codes, 0, curve(50, 1), &s));
    psqt_settings set{1.0};
    set.prior = 0;
    const psqt_table alone = fitpsqt({s}, set, psqt_table{}, [](int, double) {});
    EXPECT_NEAR(alone[5][60][1], 50, 2);
    set.prior = 50;
    const psqt_table held =
        fitpsqt(std::vector<psqt_sample>(50, s), set, psqt_table{}, [](int, double) {});
    EXPECT_GT(held[5][60][1], 15);
    EXPECT_LT(held[5][60][1], 35);
    EXPECT_EQ(held[5][60][0], 0.0);
    EXPECT_EQ(held[0][0][0], 0.0);
}

// Symmetric: a square and its mirror across the d/e line are one value, fitted to both.
TEST(PsqtFit, SymmetricFitGivesMirroredSquaresOneValue) {
    std::vector<psqt_sample> samples;
    for (const auto &[square, score] : {std::pair{57, 40}, std::pair{62, 0}}) {
        uint8_t codes[64] = {};
        codes[square] = 2; // a White knight alone, phase 1
        psqt_sample s;
        ASSERT_TRUE(psqtsample(codes, 0, curve(score, 1), &s));
        samples.push_back(s);
    }
    psqt_settings set{1.0};
    set.prior = 0;
    set.symmetric = true;
    const psqt_table t = fitpsqt(samples, set, psqt_table{}, [](int, double) {});
    EXPECT_EQ(t[1][57], t[1][62]);
    EXPECT_NEAR(psqtscore(samples[0], t), 20, 2);
    set.symmetric = false;
    const psqt_table apart = fitpsqt(samples, set, psqt_table{}, [](int, double) {});
    EXPECT_NEAR(psqtscore(samples[0], apart), 40, 2);
    EXPECT_NEAR(psqtscore(samples[1], apart), 0, 2);
}

// The source lists the rows pawn to king and the squares a8 to h1, each {middlegame, endgame},
// then the mobility, king-attack, threat, passer, pawn, shelter and check values by index.
TEST(PsqtSource, ListsTheRoundedValuesInTableOrder) {
    psqt_table t{};
    for (int r = 0; r < PSQT_TABLE_ROWS; ++r)
        for (int sq = 0; sq < 64; ++sq) t[r][sq] = {r * 100 + sq + 0.4, -(r * 100 + sq) - 0.6};
    const std::string text = psqtsource(t);
    EXPECT_NE(text.find("constexpr int16_t psqt_values[PSQT_PIECES][64][2] = {"),
              std::string::npos);
    EXPECT_NE(text.find("constexpr int16_t mobility_values[64][2] = {"), std::string::npos);
    EXPECT_NE(text.find("constexpr int16_t king_attack_values[64][2] = {"), std::string::npos);
    EXPECT_NE(text.find("constexpr int16_t threat_values[128][2] = {"), std::string::npos);
    EXPECT_NE(text.find("constexpr int16_t passer_values[128][2] = {"), std::string::npos);
    EXPECT_NE(text.find("constexpr int16_t pawn_values[128][2] = {"), std::string::npos);
    EXPECT_NE(text.find("constexpr int16_t shelter_values[128][2] = {"), std::string::npos);
    EXPECT_NE(text.find("constexpr int16_t check_values[64][2] = {"), std::string::npos);
    int i = 0;
    for (size_t at = text.find("{", text.find("= {") + 3); at != std::string::npos;
         at = text.find("{", at + 1)) {
        int mg, eg;
        if (sscanf(text.c_str() + at, "{%d, %d}", &mg, &eg) != 2) continue; // a row's brace
        ASSERT_LT(i, PSQT_TABLE_ROWS * 64);
        EXPECT_EQ(mg, i + (i / 64) * 36);
        EXPECT_EQ(eg, -(i + (i / 64) * 36) - 1);
        ++i;
    }
    EXPECT_EQ(i, PSQT_TABLE_ROWS * 64);
}

// Runs orvan-psqt in dir on in.epd; its exit status, and the source it wrote.
struct psqt_run {
    int status;
    std::string source;
};
psqt_run psqtbinary(const std::string &dir, const std::vector<std::string> &args) {
    std::vector<std::string> all = {"--data", "in.epd",    "--out",
                                    "out.h",  "--options", "option.ini"};
    all.insert(all.end(), args.begin(), args.end());
    const run_result r = run_binary(ORVAN_PSQT_BIN, all, dir, "", 60);
    return {r.status, read_file(dir + "/out.h")};
}

// The positions are shared among the workers and gathered again in the file's order, so the
// fit does not depend on how many there are.
TEST(PsqtBinary, WritesTheSameTablesOnAnyNumberOfWorkers) {
    const std::string dir = make_tempdir();
    write_file(dir + "/option.ini", TEST_OPTIONS);
    // A piece more for White mostly wins (some draw), for Black loses: so K and the tables
    // have something to fit.
    std::string epd;
    for (const char piece : std::string("NBRQ"))
        for (int file = 0; file < 4; ++file) {
            const auto rank = [&](char man, char king) {
                return (file ? std::to_string(file) : "") + man +
                       (file < 3 ? std::to_string(3 - file) : "") + king + "3";
            };
            epd += "4k3/8/8/8/8/8/3PP3/" + rank(piece, 'K') + " w - - 0 1 c9 \"" +
                   (file == 3 ? "1/2-1/2" : "1-0") + "\";\n";
            epd += rank(char(tolower(piece)), 'k') + "/3pp3/8/8/8/8/8/4K3 w - - 0 1 c9 \"0-1\";\n";
        }
    // A knight under a pawn, Black to move, which no capture resolves: a threat to fit.
    for (const char *result : {"1-0", "1/2-1/2"})
        epd += std::string("4k3/8/8/8/8/2n5/3P4/4K3 b - - 0 1 c9 \"") + result + "\";\n";
    write_file(dir + "/in.epd", epd);
    // Without a prior, since thirty positions would hold every value near 0.
    const std::vector<std::string> fit_all = {
        "--iterations",   "20", "--prior",    "0", "--mobility", "1",
        "--king-attacks", "1",  "--threats",  "1", "--passers",  "1",
        "--pawns",        "1",  "--shelters", "1", "--checks",   "1"};
    const auto on = [&](const char *workers) {
        std::vector<std::string> args = {"--workers", workers};
        args.insert(args.end(), fit_all.begin(), fit_all.end());
        return psqtbinary(dir, args);
    };
    const psqt_run one = on("1");
    ASSERT_EQ(one.status, 0);
    EXPECT_NE(one.source.find("psqt_values[PSQT_PIECES][64][2]"), std::string::npos);
    const psqt_run three = on("3");
    ASSERT_EQ(three.status, 0);
    EXPECT_EQ(one.source, three.source);
    EXPECT_NE(one.source, psqtsource(psqt_table{})) << "twenty steps moved no value";
    // The other tables' rows moved too, on the indices the workers sent back.
    const std::string zero = psqtsource(psqt_table{});
    for (const char *name : {"mobility_values", "king_attack_values", "threat_values",
                             "passer_values", "pawn_values", "shelter_values", "check_values"}) {
        const auto block = [&](const std::string &t) {
            const size_t at = t.find(name);
            return t.substr(at, t.find("};", at) - at);
        };
        EXPECT_NE(block(one.source), block(zero)) << name;
    }
    for (const std::vector<std::string> &bad :
         {std::vector<std::string>{"--workers", "0"}, {"--prior", "-1"}, {"--lambda"}}) {
        std::remove((dir + "/out.h").c_str());
        EXPECT_EQ(psqtbinary(dir, bad).status, 2) << bad[0];
    }
}

} // namespace
