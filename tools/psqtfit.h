// Fitting piece-square tables: a middlegame and an endgame value per piece and square, added
// to a fixed evaluation, by gradient steps (Adam) on the logistic error.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr int PSQT_ROWS = 6;    // pawn, knight, bishop, rook, queen, king
constexpr int PSQT_PHASES = 24; // minor pieces 1, rooks 2, queens 4: 24 with every piece on
constexpr int PSQT_MAX_MEN = 32;

//   psqt_sample { base i32, target f32, phase u8, men u8, man u16[32] }
// base is the evaluation without the tables from White's view; each man is row * 64 + square
// (a8 = 0, as White sees it, a Black man's square mirrored), with PSQT_BLACK set for Black.
constexpr uint16_t PSQT_BLACK = 0x8000;
struct psqt_sample {
    int32_t base;
    float target;
    uint8_t phase;
    uint8_t men;
    uint16_t man[PSQT_MAX_MEN];
};

// [row][square][0 middlegame, 1 endgame] in centipawns.
using psqt_table = std::array<std::array<std::array<double, 2>, 64>, PSQT_ROWS>;

// A sample of a board given as 64 codes from a8 to h1 (0 empty, 1..6 a White pawn..king,
// 7..12 a Black one); false when it has more than PSQT_MAX_MEN men.
bool psqtsample(const uint8_t codes[64], int32_t base, double target, psqt_sample *out);
// The evaluation of a sample with the table added.
double psqtscore(const psqt_sample &s, const psqt_table &t);
// Mean squared error of the samples against the logistic curve at k.
double psqterror(const std::vector<psqt_sample> &samples, const psqt_table &t, double k);

struct psqt_settings {
    double k;
    int iterations = 400;
    double rate = 2;        // centipawns a step at first, falling linearly to a tenth of it
    double prior = 50;      // a value is held towards 0 as if this many more samples said 0
    bool symmetric = false; // a square and its mirror across the d/e line share their values
};
// Fits the table from t (usually zeros) and returns it; report(iteration, error) is called
// every 20 iterations and after the last.
psqt_table fitpsqt(const std::vector<psqt_sample> &samples, const psqt_settings &set, psqt_table t,
                   const std::function<void(int, double)> &report);

// The table as the engine's source file of piece-square values, rounded to whole centipawns.
std::string psqtsource(const psqt_table &t);
