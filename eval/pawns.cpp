// Pawn structure: passed, doubled, isolated, backward, weak and centre pawns, with the file
// records, the far-wing count and the hanging records the other terms read.
#include <cstdio>

#include "eval/eval.h"
#include "position/position.h"
#include "shell/config.h"

// Start at the "no pawn" rows so that kingdanger never indexes its table with a stale zero.
int32_t rear_pawn_row[2][8] = {{11, 11, 11, 11, 11, 11, 11, 11}, {4, 4, 4, 4, 4, 4, 4, 4}};
int32_t far_wing_pawns[2];

namespace {

// Value of a pawn that is not passed, for White, rank 8 first; Black reads it mirrored.
constexpr int32_t white_pawn_table[64] = {
    3, 3, 4, 3, 3, 4, 3, 3, //
    2, 3, 3, 3, 3, 3, 3, 2, //
    2, 2, 3, 3, 3, 3, 2, 2, //
    1, 2, 2, 4, 4, 2, 2, 1, //
    1, 1, 2, 4, 4, 2, 1, 1, //
    0, 1, 1, 2, 2, 1, 1, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, //
};
struct pawn_tables {
    int32_t value[2][64];
    int32_t center[64];
};
constexpr pawn_tables make_pawn_tables() {
    pawn_tables t{};
    for (int s = 0; s < 64; ++s) {
        t.value[WHITE][s] = white_pawn_table[s];
        t.value[BLACK][s] = white_pawn_table[s ^ 56];
    }
    t.center[27] = t.center[28] = t.center[35] = t.center[36] = 1; // d5 e5 d4 e4
    return t;
}
constexpr pawn_tables tables = make_pawn_tables();

inline int popcount16(uint16_t v) {
    return bit_count[v & 0xFF] + bit_count[v >> 8];
}

} // namespace

int evalpawns(int c) {
    if (c != WHITE && c != BLACK) {
        puts("Bad pawn type on board.");
        return 0;
    }
    if (first_pawn[c] >= 16) return 0;

    const int e = c ^ 1;
    const int forward = c == WHITE ? -16 : 16;
    const uint8_t pawn_code = c == WHITE ? WHITE_PAWN : BLACK_PAWN;
    // Far wing: the files away from the king's castled side.
    const bool short_castled = castled & (c == WHITE ? 1 : 4);
    const bool long_castled = castled & (c == WHITE ? 2 : 8);
    const uint64_t own = pawns[c], enemy = pawns[e];
    const uint16_t *own_map = attacks[c], *enemy_map = attacks[e];
    int32_t *rear = rear_pawn_row[c];
    int score = 0;

    for (int k = first_pawn[c]; k < 16; ++k) {
        const plist_entry &slot = piece_list[c][k];
        if (slot.alive != 1) continue;
        const int sq = slot.square;
        if (board[sq].piece != pawn_code) continue; // promoted
        const int s = sq64[sq], file = file_of(sq), row = row_of(sq);
        const int rel_rank = c == WHITE ? rank_of(sq) : 9 - rank_of(sq);
        const int stop = sq + forward;

        if (c == WHITE ? row > rear[file] : row < rear[file]) rear[file] = row;

        const bool center = file == 3 || file == 4;
        const bool far_wing = (file <= 2 && short_castled) || (file >= 5 && long_castled);
        if (far_wing) ++far_wing_pawns[c];

        const bool passed = (passed_mask[c][sq] & enemy) == 0;
        const bool defended = own_map[s] != 0;
        const bool attacked = enemy_map[s] != 0;
        const bool stop_held = board[stop].color == e || enemy_map[sq64[stop]] != 0;

        if (passed) {
            if (center || defended || (rel_rank >= 5 && rel_rank <= 7)) {
                score += cfg::passed_pawn * (rel_rank - 1);
                if (stop_held) score -= cfg::weakness_degree;
            } else if (far_wing && stop_held) {
                score -= cfg::weakness_degree;
            }
        } else {
            if (center || far_wing) score += tables.value[c][s];
            const bool doubled = (ray[sq][e] & own) != 0; // ray 0 is White's forward, 1 Black's
            if (doubled) {
                score -= cfg::doubled_pawn;
                if (far_wing) --far_wing_pawns[c];
            }
            bool weak = doubled;
            if ((adjacent_files[sq] & own) == 0) {
                score -= cfg::isolated_pawn;
                weak = true;
            } else if ((support_mask[c][sq] & own) == 0) {
                score -= cfg::backward_pawn;
                weak = true;
            }
            if (weak && stop_held) {
                score -= cfg::weakness_degree;
                if (attacked) score -= cfg::weakness_degree;
            }
            if (((center && !weak) || far_wing) && stop_held) score -= cfg::weakness_degree;
        }

        if (center && tables.center[s])
            score += cfg::pawn_in_center + cfg::superprotection * popcount16(own_map[s]);

        // About to queen with a free square: the queen's value is at stake, for the owner when
        // the pawn is attacked, for the enemy when it is not.
        const bool promotes = passed && rel_rank == 7 && board[stop].piece == EMPTY;
        if (attacked) {
            score -= cfg::hanging_pawns;
            if (promotes && cfg::queen > hanging[c].value)
                hanging[c] = {cfg::queen, uint8_t(sq)};
            else if (cfg::pawn > hanging[c].value)
                hanging[c] = {cfg::pawn, uint8_t(sq)};
        } else if (promotes && cfg::queen > hanging[e].value) {
            hanging[e] = {cfg::queen, uint8_t(sq)};
        }
    }
    return score;
}
