// The tuner: the option-file rewriter, the weight table and the fit on data with a known answer.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/inifile.h"
#include "core/options.h"
#include "position/current.h"
#include "support/support.h"
#include "testmode/testmode.h"
#include "tools/engine.h"
#include "tools/fit.h"
#include "tools/inifile.h"

namespace {

const char *const INI_TEXT = "; header comment\n"
                             "[General]\n"
                             "knight=7\n"
                             "[Evaluation]\n"
                             "; Material\n"
                             "pawn=100\n"
                             "  Knight = 325   ; about three pawns\n"
                             "unknown_key=4\n"
                             "not a key line\n"
                             "bishop=\n"
                             "[evaluation]\n"
                             "rook=500;tight comment\n"
                             "[Other]\n"
                             "queen=950";

TEST(OptionWriter, ChangesOnlyTheValuesOfTheSection) {
    const option_values v = {
        {"knight", 340}, {"bishop", -5}, {"rook", 480}, {"queen", 1}, {"center_control", 9}};
    EXPECT_EQ(rewriteoptions(INI_TEXT, "Evaluation", v), "; header comment\n"
                                                         "[General]\n"
                                                         "knight=7\n"
                                                         "[Evaluation]\n"
                                                         "; Material\n"
                                                         "pawn=100\n"
                                                         "  Knight = 340   ; about three pawns\n"
                                                         "unknown_key=4\n"
                                                         "not a key line\n"
                                                         "bishop=-5\n"
                                                         "[evaluation]\n"
                                                         "rook=480;tight comment\n"
                                                         "[Other]\n"
                                                         "queen=950");
}

TEST(OptionWriter, WritesAFileTheReaderReads) {
    const std::string dir = make_tempdir();
    write_file(dir + "/in.ini", TEST_OPTIONS);
    const std::string out = dir + "/out.ini";
    ASSERT_TRUE(writeoptionfile((dir + "/in.ini").c_str(), out.c_str(), "Evaluation",
                                {{"knight", 333}, {"passed_pawn", 17}}));
    // 325 -> 333 and 10 -> 17: the same length, and nothing else changed.
    EXPECT_EQ(read_file(out).size(), strlen(TEST_OPTIONS));
    resetoptions();
    FILE *f = fopen(out.c_str(), "r");
    ASSERT_TRUE(readoptions(f));
    fclose(f);
    EXPECT_EQ(cfg::knight, 333);
    EXPECT_EQ(cfg::passed_pawn, 17);
    EXPECT_EQ(cfg::bishop, 325);
    EXPECT_EQ(cfg::futility_margin, 200);
    EXPECT_FALSE(writeoptionfile((dir + "/missing.ini").c_str(), out.c_str(), "Evaluation", {}));
}

TEST(TunedWeights, AreEveryEvaluationWeightButTheUnusedAndTheHeld) {
    engine_setup();
    const std::vector<tune_param> all = tunedparams({});
    const std::vector<tune_param> held = tunedparams({"pawn", "tandem"});
    EXPECT_EQ(all.size(), 53u);
    EXPECT_EQ(held.size(), 51u);
    for (const tune_param &p : all) {
        for (const char *u : UNUSED_WEIGHTS) EXPECT_STRNE(p.key, u);
        EXPECT_LE(p.lo, *p.var);
    }
    EXPECT_STREQ(all[0].key, "pawn");
    EXPECT_STREQ(held[0].key, "knight");
}

// Quiet positions from short random walks through the order suite, fixed seed.
std::vector<epd_record> walkpositions() {
    std::mt19937 rng(7);
    std::vector<epd_record> out;
    move moves[MOVES_PER_PLY];
    for (const char *fen : ORDER_SUITE) {
        setup_position(fen);
        for (int p = 0; p < 8; ++p) {
            out.push_back({quietfen(positionfen()), 0, {}});
            setup_position(out.back().fen.c_str());
            const int n = legalmoves(pos, moves);
            if (n == 0) break;
            makemove(pos, moves[rng() % unsigned(n)]);
            const std::string next = positionfen();
            setup_position(next.c_str());
        }
    }
    return out;
}

struct known_answer {
    std::vector<tune_param> params;
    std::vector<epd_record> records;
    double result_share = 1;
    errorfn error;
};

// Records labelled with the expected score of the test weights at k and with their evaluation
// as ce, the fit's parameters restricted to keys, and an error computed in this process.
known_answer labelled(double k, const std::vector<std::string> &keys) {
    engine_setup();
    known_answer a;
    for (const tune_param &p : tunedparams({}))
        for (const std::string &key : keys)
            if (key == p.key) a.params.push_back(p);
    a.records = walkpositions();
    for (epd_record &r : a.records) {
        int s = 0;
        EXPECT_TRUE(whiteeval(r.fen, &s));
        r.result = expectedscore(s, k);
        r.ce = s;
    }
    a.error = [&a](const std::vector<int32_t> &w, double kk) {
        setweights(a.params, w);
        std::vector<int> scores(a.records.size());
        for (size_t i = 0; i < a.records.size(); ++i) whiteeval(a.records[i].fen, &scores[i]);
        return squarederror(a.records, scores, kk, a.result_share) / double(a.records.size());
    };
    return a;
}

TEST(Fit, FindsTheKThatLabelledTheData) {
    known_answer a = labelled(1.3, {"knight"});
    const std::vector<int32_t> w = getweights(a.params);
    EXPECT_NEAR(fitk(a.error, w), 1.3, 1e-3);
}

TEST(Fit, RecoversTheWeightsThatLabelledTheData) {
    const std::vector<std::string> keys = {"knight", "rook", "doubled_pawn", "passed_pawn"};
    known_answer a = labelled(1.0, keys);
    const std::vector<int32_t> truth = getweights(a.params);
    std::vector<int32_t> w = {truth[0] + 21, truth[1] - 30, truth[2] + 9, truth[3] - 6};
    int reports = 0;
    const double e =
        localsearch(a.error, 1.0, a.params, &w, 8, 100, [&](const pass_report &) { ++reports; });
    EXPECT_EQ(w, truth);
    EXPECT_LT(e, 1e-12);
    EXPECT_GT(reports, 1);
}

struct target_case {
    double result;
    std::optional<int> ce;
    double result_share, expected;
};
const target_case targets[] = {
    {1.0, 400, 1.0, 1.0},                                       // the result alone
    {0.5, std::nullopt, 0.25, 0.5}, {0.0, 400, 0.0, 10.0 / 11}, // 1 / (1 + 10^-1) at K = 1
    {1.0, 0, 0.25, 0.625}, // a quarter of 1 and three quarters of 0.5
    {0.0, -400, 0.5, 0.5 / 11},
};

TEST(FitTarget, BlendsTheResultWithTheCeOnTheSameCurve) {
    for (const target_case &c : targets) {
        const epd_record r{"", c.result, c.ce};
        EXPECT_NEAR(fittarget(r, c.result_share, 1.0), c.expected, 1e-12)
            << c.result << " " << c.result_share;
    }
}

TEST(Fit, RecoversTheWeightsThatLabelledTheCeWhateverTheResults) {
    const std::vector<std::string> keys = {"knight", "rook", "doubled_pawn", "passed_pawn"};
    known_answer a = labelled(1.0, keys);
    for (epd_record &r : a.records) r.result = 0;
    a.result_share = 0;
    const std::vector<int32_t> truth = getweights(a.params);
    std::vector<int32_t> w = {truth[0] + 21, truth[1] - 30, truth[2] + 9, truth[3] - 6};
    const double e = localsearch(a.error, 1.0, a.params, &w, 8, 100, [](const pass_report &) {});
    EXPECT_EQ(w, truth);
    EXPECT_LT(e, 1e-12);
}

TEST(Fit, KeepsEachWeightInItsRange) {
    known_answer a = labelled(1.0, {"opening_phase"});
    // Labels from phase 6 with the search started at the top of the range: never past 8.
    std::vector<int32_t> w = {8};
    localsearch(a.error, 1.0, a.params, &w, 8, 100, [](const pass_report &) {});
    EXPECT_GE(w[0], 0);
    EXPECT_LE(w[0], 8);
}

} // namespace
