// The attack maps' layout and what builds them (the maps are in eval/scratch.h), and the mobility
// tables' layout that they value each piece by.
#pragma once

#include <cstdint>

#include "eval/bitboards.h"
#include "eval/scratch.h"
#include "position/position.h"

constexpr int DARK = 0, LIGHT = 1;

extern const int32_t square_color[64];
// Rebuilds attack_counts, attacked_by, defended_by, double_bishop and pawns_on_color from the
// position.
void genattacks(eval_scratch &scratch, const Position &pos);
// Builds the attack maps with reach counting on, whatever the keys, and lists each piece's
// mobility index: for a tool that reads the mobility and king-attack indices.
void genreach(eval_scratch &scratch, const Position &pos);

// Mobility tables: each knight, bishop, rook and queen valued by its mobility count (the safe
// squares that mobilities() counts), in the middlegame and the ending, by the values orvan-psqt
// fits (mobility_values in eval/psqtvalues.h) at mobilityindex().
constexpr int MOBILITY_VALUES = 64;
// Knights reach at most 8 squares, bishops 13, rooks 14; a queen's counts from 25 up share one.
constexpr int MOBILITY_QUEEN_CAP = 25;
constexpr int mobilityindex(int code, int count) {
    constexpr int KNIGHT_FROM = 0, BISHOP_FROM = 9, ROOK_FROM = 23, QUEEN_FROM = 38;
    return code == KNIGHT   ? KNIGHT_FROM + count
           : code == BISHOP ? BISHOP_FROM + count
           : code == ROOK   ? ROOK_FROM + count
                          : QUEEN_FROM + (count < MOBILITY_QUEEN_CAP ? count : MOBILITY_QUEEN_CAP);
}

namespace evalbits {

// The attacks counted on the squares of a set, summed over them. Eight attackers of one
// square are rare enough that the upper planes are read only when they hold one of the squares.
EVAL_INLINE int attackson(const attack_count &n, uint64_t squares) {
    int sum = popcount(n.plane[0] & squares) + 2 * popcount(n.plane[1] & squares) +
              4 * popcount(n.plane[2] & squares);
    if ((n.plane[3] | n.plane[4]) & squares) [[unlikely]]
        sum += 8 * popcount(n.plane[3] & squares) + 16 * popcount(n.plane[4] & squares);
    return sum;
}

// The attacks counted on three sets of squares weighted 1, 2 and 4, each plane read once: the
// sum of attackson over the sets so weighted.
EVAL_INLINE int weightedattacks(const attack_count &n, uint64_t w1, uint64_t w2, uint64_t w4) {
    const auto weighted = [w1, w2, w4](uint64_t plane) {
        return popcount(plane & w1) + 2 * popcount(plane & w2) + 4 * popcount(plane & w4);
    };
    int sum = weighted(n.plane[0]) + 2 * weighted(n.plane[1]) + 4 * weighted(n.plane[2]);
    if ((n.plane[3] | n.plane[4]) & (w1 | w2 | w4)) [[unlikely]]
        sum += 8 * weighted(n.plane[3]) + 16 * weighted(n.plane[4]);
    return sum;
}

} // namespace evalbits
