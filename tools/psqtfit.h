// Fitting piece-square tables, mobility, king-attack, threat, passer, pawn, shelter and check
// values: a middlegame and an endgame value per piece and square and per index of the other terms,
// added to a fixed evaluation, by gradient steps (Adam) on the logistic error.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "eval/checktables.h"
#include "eval/eval.h"
#include "eval/pawntables.h"
#include "eval/sheltertables.h"

constexpr int PSQT_ROWS = 6;    // pawn, knight, bishop, rook, queen, king
constexpr int PSQT_PHASES = 24; // minor pieces 1, rooks 2, queens 4: 24 with every piece on
constexpr int PSQT_MAX_MEN = 32;
// The table's rows after the pieces': the mobility and king-attack values, each by its index
// (eval.h), the threat, passer, pawn and shelter values, whose indices each run on over two
// rows, and the check values.
constexpr int MOBILITY_ROW = PSQT_ROWS, KING_ATTACK_ROW = PSQT_ROWS + 1, THREAT_ROW = PSQT_ROWS + 2,
              PASSER_ROW = THREAT_ROW + THREAT_VALUES / 64,
              PAWN_ROW = PASSER_ROW + PASSER_VALUES / 64, SHELTER_ROW = PAWN_ROW + PAWN_VALUES / 64,
              CHECK_ROW = SHELTER_ROW + SHELTER_VALUES / 64,
              PSQT_TABLE_ROWS = CHECK_ROW + CHECK_VALUES / 64;
// The men, each colour's pieces but its king, each colour's king attack, its attacked men, its
// passed pawns' terms, its pawns' terms, its king's shelter terms and its checks.
constexpr int PSQT_MAX_TERMS = PSQT_MAX_MEN + 2 * MAX_MOBILE_PIECES + 2 + 2 * MAX_MOBILE_PIECES +
                               2 * PASSER_MAX_TERMS + 2 * PAWN_MAX_TERMS + 2 * SHELTER_MAX_TERMS +
                               2 * CHECK_MAX_TERMS;
static_assert(PSQT_MAX_TERMS <= UINT8_MAX, "a sample counts its terms in a byte");

//   psqt_sample { base i32, target f32, phase u8, men u8, terms u8, term u16[210] }
// base is the evaluation without the tables from White's view. The first men terms are the
// men, each row * 64 + square (a8 = 0, as White sees it, a Black man's square mirrored); the
// mobility, king-attack, threat, passer, pawn, shelter and check terms follow, their row * 64 +
// their index. PSQT_BLACK is set for Black's.
constexpr uint16_t PSQT_BLACK = 0x8000;
struct psqt_sample {
    int32_t base;
    float target;
    uint8_t phase;
    uint8_t men;
    uint8_t terms;
    uint16_t term[PSQT_MAX_TERMS];
};

// [row][square or index][0 middlegame, 1 endgame] in centipawns.
using psqt_table = std::array<std::array<std::array<double, 2>, 64>, PSQT_TABLE_ROWS>;

// A sample of a board given as 64 codes from a8 to h1 (0 empty, 1..6 a White pawn..king,
// 7..12 a Black one); false when it has more than PSQT_MAX_MEN men.
bool psqtsample(const uint8_t codes[64], int32_t base, double target, psqt_sample *out);
// Appends both colours' mobility terms: count[c] pieces' indices (White's first).
void psqtaddmobility(const uint8_t index[2][MAX_MOBILE_PIECES], const int count[2], psqt_sample *s);
// Appends both colours' king-attack terms (White's first).
void psqtaddkingattacks(const int index[2], psqt_sample *s);
// Appends both colours' threat terms: count[c] attacked men's indices (White's first).
void psqtaddthreats(const uint8_t index[2][MAX_MOBILE_PIECES], const int count[2], psqt_sample *s);
// Appends both colours' passer terms: count[c] indices (White's first).
void psqtaddpassers(const uint8_t index[2][PASSER_MAX_TERMS], const int count[2], psqt_sample *s);
// Appends both colours' pawn-table terms: count[c] indices (White's first).
void psqtaddpawns(const uint8_t index[2][PAWN_MAX_TERMS], const int count[2], psqt_sample *s);
// Appends both colours' shelter-table terms: count[c] indices (White's first).
void psqtaddshelters(const uint8_t index[2][SHELTER_MAX_TERMS], const int count[2], psqt_sample *s);
// Appends both colours' check-table terms: count[c] indices (White's first).
void psqtaddchecks(const uint8_t index[2][CHECK_MAX_TERMS], const int count[2], psqt_sample *s);
// The evaluation of a sample with the table added.
double psqtscore(const psqt_sample &s, const psqt_table &t);
// Mean squared error of the samples against the logistic curve at k.
double psqterror(const std::vector<psqt_sample> &samples, const psqt_table &t, double k);

struct psqt_settings {
    double k;
    int iterations = 400;
    double rate = 2;           // centipawns a step at first, falling linearly to a tenth of it
    double prior = 50;         // a value is held towards 0 as if this many more samples said 0
    bool symmetric = false;    // a square and its mirror across the d/e line share their values
    bool mobility = false;     // the mobility row is fitted too (else it stays as it starts)
    bool king_attacks = false; // the same for the king-attack row
    bool threats = false;      // and for the threat rows
    bool passers = false;      // and the passer rows
    bool pawns = false;        // and the pawn rows
    bool shelters = false;     // and the shelter rows
    bool checks = false;       // and the check row
};
// Fits the table from t (usually zeros) and returns it; report(iteration, error) is called
// every 20 iterations and after the last.
psqt_table fitpsqt(const std::vector<psqt_sample> &samples, const psqt_settings &set, psqt_table t,
                   const std::function<void(int, double)> &report);

// The table as the engine's source file of piece-square, mobility, king-attack, threat, passer,
// pawn, shelter and check values, rounded to whole centipawns.
std::string psqtsource(const psqt_table &t);
