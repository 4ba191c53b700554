// The piece-square fit: samples, their error and its gradient, Adam steps and the source text.
#include "tools/psqtfit.h"

#include <cmath>
#include <cstdio>

#include "eval/eval.h"

namespace {

// The natural logarithm of 10, needed for the derivative of the power of ten in curve.
constexpr double LN10 = 2.302585092994046;
// Piece counts towards the phase, by row.
constexpr int phase_weight[PSQT_ROWS] = {0, 1, 1, 2, 4, 0};

// A score of 0 gives 0.5; with k = 1 a score of 400 gives 1 / 1.1, about 0.909.
double curve(double s, double k) {
    return 1.0 / (1.0 + std::pow(10.0, -k * s / 400.0));
}

// The blend of a term's two values: the middlegame's share is phase / PSQT_PHASES.
struct blend {
    double mg, eg;
};
blend blendof(const psqt_sample &s) {
    const double mg = double(s.phase) / PSQT_PHASES;
    return {mg, 1 - mg};
}

// Each square's gradient becomes the sum of its own and its mirror's (file a with h, b with g
// and so on), so that values which start equal stay equal. The rows after the pieces' are not
// indexed by square.
void tiemirroredfiles(psqt_table *g) {
    for (int r = 0; r < PSQT_ROWS; ++r) {
        auto &row = (*g)[size_t(r)];
        // Only files a to d are visited, each handling its partner sq ^ 7 (0 with 7, 1 with 6).
        // Visiting all eight would add each pair twice.
        for (int sq = 0; sq < 64; ++sq)
            if ((sq & 7) < 4)
                for (int ph = 0; ph < 2; ++ph) {
                    const double sum = row[sq][ph] + row[sq ^ 7][ph];
                    row[sq][ph] = row[sq ^ 7][ph] = sum;
                }
    }
}

} // namespace

// Turns the board into a list of table entries, one per man, each numbered row * 64 + square.
// Returns false, with *out untouched, when there are more than PSQT_MAX_MEN men.
bool psqtsample(const uint8_t codes[64], int32_t base, double target, psqt_sample *out) {
    psqt_sample s{};
    s.base = base;
    s.target = float(target);
    int phase = 0;
    for (int sq = 0; sq < 64; ++sq) {
        const int code = codes[sq];
        if (code == 0) continue;
        if (s.men == PSQT_MAX_MEN) return false;
        const bool black = code > PSQT_ROWS;
        const int row = (code - 1) % PSQT_ROWS;
        phase += phase_weight[row];
        // Black's squares are flipped by rank so that both colours share one table. A Black knight
        // on g8 has code 8 and square 6: row 1, square 6 ^ 56 = 62 (g1), term 126 with the
        // PSQT_BLACK flag, the same entry as a White knight on g1.
        s.term[s.men++] = uint16_t(row * 64 + (black ? sq ^ 56 : sq)) | (black ? PSQT_BLACK : 0);
    }
    // The full set of pieces counts 24, and promotions can raise the sum further. The cap keeps
    // the middlegame share at 1 or below and the endgame share from going negative.
    s.phase = uint8_t(phase < PSQT_PHASES ? phase : PSQT_PHASES);
    // The psqtadd functions append from here on, so they must run after this one, which overwrites
    // the whole sample.
    s.terms = s.men;
    *out = s;
    return true;
}

// Appends both colours' listed indices as terms of the rows from row on (White's first).
template <size_t N>
static void appendlisted(int row, const uint8_t (*index)[N], const int count[2], psqt_sample *s) {
    // An index above 63 runs on into the following rows: 70 lands in row + 1 at column 6. The
    // counts are not checked against the room left in term, so the sample's array must hold the
    // men and every list added.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < count[c]; ++i)
            s->term[s->terms++] = uint16_t(row * 64 + index[c][i]) | (c ? PSQT_BLACK : 0);
}

void psqtaddmobility(const uint8_t index[2][MAX_MOBILE_PIECES], const int count[2],
                     psqt_sample *s) {
    appendlisted(MOBILITY_ROW, index, count, s);
}

void psqtaddthreats(const uint8_t index[2][MAX_MOBILE_PIECES], const int count[2], psqt_sample *s) {
    appendlisted(THREAT_ROW, index, count, s);
}

void psqtaddpassers(const uint8_t index[2][PASSER_MAX_TERMS], const int count[2], psqt_sample *s) {
    appendlisted(PASSER_ROW, index, count, s);
}

void psqtaddpawns(const uint8_t index[2][PAWN_MAX_TERMS], const int count[2], psqt_sample *s) {
    appendlisted(PAWN_ROW, index, count, s);
}

void psqtaddshelters(const uint8_t index[2][SHELTER_MAX_TERMS], const int count[2],
                     psqt_sample *s) {
    appendlisted(SHELTER_ROW, index, count, s);
}

void psqtaddchecks(const uint8_t index[2][CHECK_MAX_TERMS], const int count[2], psqt_sample *s) {
    appendlisted(CHECK_ROW, index, count, s);
}

// Unlike the listed kinds, this adds exactly one term for each side, even for index 0. Equal
// indices on both sides cancel in the score.
void psqtaddkingattacks(const int index[2], psqt_sample *s) {
    for (int c = 0; c < 2; ++c)
        s->term[s->terms++] = uint16_t(KING_ATTACK_ROW * 64 + index[c]) | (c ? PSQT_BLACK : 0);
}

// The score is linear in the table values, which is what lets fitpsqt use the blend weights
// directly as derivatives. At half the full phase an entry of {20, 40} is worth 30, added for
// White and subtracted for Black.
double psqtscore(const psqt_sample &s, const psqt_table &t) {
    const blend b = blendof(s);
    double sum = 0;
    for (int i = 0; i < s.terms; ++i) {
        const int m = s.term[i] & ~PSQT_BLACK;
        const auto &v = t[m / 64][m % 64];
        const double value = b.mg * v[0] + b.eg * v[1];
        sum += (s.term[i] & PSQT_BLACK) ? -value : value;
    }
    return s.base + sum;
}

double psqterror(const std::vector<psqt_sample> &samples, const psqt_table &t, double k) {
    double sum = 0;
    for (const psqt_sample &s : samples) {
        const double d = s.target - curve(psqtscore(s, t), k);
        sum += d * d;
    }
    // The empty case matters for the held-out set, which has no samples when fewer than ten were
    // made.
    return samples.empty() ? 0 : sum / double(samples.size());
}

// Every iteration takes the gradient over all samples and then moves each fitted value by one Adam
// step. t is both the starting point and the result; rows that are not fitted keep their starting
// values and still count in the score.
psqt_table fitpsqt(const std::vector<psqt_sample> &samples, const psqt_settings &set, psqt_table t,
                   const std::function<void(int, double)> &report) {
    constexpr double BETA1 = 0.9, BETA2 = 0.999, EPSILON = 1e-12;
    const double n = samples.empty() ? 1 : double(samples.size());
    // The derivative of curve by the score is slope * p * (1 - p).
    const double slope = set.k * LN10 / 400;
    // A position's typical curvature of the error in its score: slope times p(1 - p) near 0.2.
    const double ridge = set.prior / n * (slope * 0.2) * (slope * 0.2);
    psqt_table m{}, v{};
    // The range tests rely on the row constants following one another in this order, each table
    // ending where the next begins.
    bool fitted[PSQT_TABLE_ROWS];
    for (int r = 0; r < PSQT_TABLE_ROWS; ++r)
        fitted[r] = r < PSQT_ROWS || (r == MOBILITY_ROW && set.mobility) ||
                    (r == KING_ATTACK_ROW && set.king_attacks) ||
                    (r >= THREAT_ROW && r < PASSER_ROW && set.threats) ||
                    (r >= PASSER_ROW && r < PAWN_ROW && set.passers) ||
                    (r >= PAWN_ROW && r < SHELTER_ROW && set.pawns) ||
                    (r >= SHELTER_ROW && r < CHECK_ROW && set.shelters) ||
                    (r == CHECK_ROW && set.checks);
    for (int it = 1; it <= set.iterations; ++it) {
        psqt_table g{};
        for (const psqt_sample &s : samples) {
            const double p = curve(psqtscore(s, t), set.k);
            // The derivative of this sample's share of the mean squared error by its score. With
            // target 1 and p = 0.5 it is negative, so the step below raises White's terms and
            // lowers Black's.
            const double ds = -2 * (s.target - p) * p * (1 - p) * slope / n;
            const blend b = blendof(s);
            for (int i = 0; i < s.terms; ++i) {
                const int term = s.term[i] & ~PSQT_BLACK;
                const double signed_ds = (s.term[i] & PSQT_BLACK) ? -ds : ds;
                auto &gv = g[term / 64][term % 64];
                gv[0] += signed_ds * b.mg;
                gv[1] += signed_ds * b.eg;
            }
        }
        if (set.symmetric) tiemirroredfiles(&g);
        // The step size falls linearly from set.rate to about a tenth of it: with 400 iterations
        // the last factor is 0.10225.
        const double rate = set.rate * (1 - 0.9 * (it - 1) / double(set.iterations));
        // m and v start at zero and are too small at first; dividing by c1 and c2 corrects that.
        // In iteration 1, c1 is 0.1 and mm is 0.1 * gr, so the quotient is gr itself and the step
        // is about rate in size.
        const double c1 = 1 - std::pow(BETA1, it), c2 = 1 - std::pow(BETA2, it);
        for (int r = 0; r < PSQT_TABLE_ROWS; ++r)
            for (int sq = 0; sq < 64 && fitted[r]; ++sq)
                for (int ph = 0; ph < 2; ++ph) {
                    double &x = t[r][sq][ph];
                    // The second part is the derivative of ridge * x * x, which draws values
                    // towards zero, not towards the starting table. A prior of 0 turns it off.
                    const double gr = g[r][sq][ph] + 2 * ridge * x;
                    double &mm = m[r][sq][ph], &vv = v[r][sq][ph];
                    mm = BETA1 * mm + (1 - BETA1) * gr;
                    vv = BETA2 * vv + (1 - BETA2) * gr * gr;
                    // EPSILON prevents 0 / 0 for an entry that no sample uses and that starts at
                    // zero; it stays at zero.
                    x -= rate * (mm / c1) / (std::sqrt(vv / c2) + EPSILON);
                }
        // The reported error is measured after the step and leaves out the ridge part. It costs
        // another pass over the samples, hence not every iteration.
        if (it % 20 == 0 || it == set.iterations) report(it, psqterror(samples, t, set.k));
    }
    return t;
}

// One row of the table as source: 64 {middlegame, endgame} pairs, eight to a line.
static std::string rowsource(const std::array<std::array<double, 2>, 64> &row, const char *indent) {
    std::string out;
    char buf[32];
    for (int sq = 0; sq < 64; ++sq) {
        if (sq % 8 == 0) out += std::string("\n") + indent;
        // The fit works in doubles and rounds only here, so the errors reported belong to the
        // unrounded table.
        snprintf(buf, sizeof buf, "{%ld, %ld},", std::lround(row[sq][0]), std::lround(row[sq][1]));
        out += buf;
        if (sq % 8 != 7) out += ' ';
    }
    return out;
}

// One of the indexed tables after the piece-square values: its comment, its name and its rows.
struct indexed_table {
    const char *comment;
    const char *name;
    // end_row is one past the last row.
    int first_row, end_row;
};
constexpr indexed_table INDEXED_TABLES[] = {
    {"// Mobility values, [index][middlegame, endgame] by the mobility index: knights by their "
     "count\n// of safe squares, then bishops, rooks and queens.\n",
     "mobility_values", MOBILITY_ROW, MOBILITY_ROW + 1},
    {"// King-attack values, [index][middlegame, endgame] by the king-attack index: attack units "
     "on\n// the enemy king's zone, without the queen, then with it.\n",
     "king_attack_values", KING_ATTACK_ROW, KING_ATTACK_ROW + 1},
    {"// Threat values, [index][middlegame, endgame] by the threat index: each attacked man by its "
     "type,\n// its least valuable attacker and whether it is defended, its side not to move, "
     "then to move.\n",
     "threat_values", THREAT_ROW, PASSER_ROW},
    {"// Passer values, [index][middlegame, endgame] by the passer index: each passed pawn by its "
     "advance\n// and path, then by its advance and each king's distance to its stop square, own "
     "and enemy.\n",
     "passer_values", PASSER_ROW, PAWN_ROW},
    {"// Pawn values, [index][middlegame, endgame] by the pawn index: each pawn by its advance "
     "and\n// shape, then each isolated, backward or doubled pawn by its file.\n",
     "pawn_values", PAWN_ROW, SHELTER_ROW},
    {"// Shelter values, [index][middlegame, endgame] by the shelter index: each file at and "
     "beside a\n// king by the rank of its own pawn, then by the rank of the enemy pawn and "
     "whether it is blocked.\n",
     "shelter_values", SHELTER_ROW, CHECK_ROW},
    {"// Check values, [index][middlegame, endgame] by the check index: each piece type's safe "
     "checks\n// by their number of squares, the checking side not to move, then to move.\n",
     "check_values", CHECK_ROW, PSQT_TABLE_ROWS},
};

std::string psqtsource(const psqt_table &t) {
    std::string out = "// Piece-square values written by orvan-psqt: [piece][square][middlegame, "
                      "endgame] in\n// centipawns, pieces pawn to king, squares from a8 to h1 as "
                      "White sees them.\n#pragma once\n\n#include <cstdint>\n\n"
                      "constexpr int PSQT_PIECES = 6;\n"
                      "constexpr int16_t psqt_values[PSQT_PIECES][64][2] = {\n";
    // The text above declares six pieces while this loop writes PSQT_ROWS rows, so the two must
    // agree.
    for (int r = 0; r < PSQT_ROWS; ++r)
        out += "    {" + rowsource(t[size_t(r)], "        ") + "\n    },\n";
    out += "};\n";
    for (const indexed_table &x : INDEXED_TABLES) {
        // The rows are joined into one flat array, so an index appended by appendlisted addresses
        // the same entry here: 70 is column 6 of the table's second row.
        out += std::string("\n") + x.comment + "constexpr int16_t " + x.name + "[" +
               std::to_string((x.end_row - x.first_row) * 64) + "][2] = {";
        for (int r = x.first_row; r < x.end_row; ++r) out += rowsource(t[size_t(r)], "    ");
        out += "\n};\n";
    }
    return out;
}
