// Pawn structure: passed, doubled, isolated, backward, weak and centre pawns, with the file
// records, the far-wing count and the hanging records the other terms read, and the cache of
// the terms that depend on the pawns and castled wings alone.
//
// All pawns of a colour are valued at once as bitboards; only the hanging records, where the
// order of the pawn slots decides between equal values, walk the slots.
#include <array>
#include <cstdio>
#include <cstring>

#include "core/options.h"
#include "eval/bitboards.h"
#include "eval/eval.h"
#include "eval/pawntables.h"
#include "position/position.h"

namespace {

using evalbits::fillnorth;
using evalbits::fillsouth;
using evalbits::popcount;
using evalbits::sideways;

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

using evalbits::FILE_A;
using evalbits::FILE_H;
constexpr uint64_t FILES_DE = (FILE_A >> 3) | (FILE_A >> 4);
constexpr uint64_t rank(int r) {
    return 0xFFull << (8 * (r - 1));
}
constexpr uint64_t CENTER = 0x0000001818000000ull; // d4 e4 d5 e5

// The table as bit planes per colour, so that a sum over a set of pawns is three counts.
constexpr std::array<int32_t, 64> black_pawn_table = [] {
    std::array<int32_t, 64> t{};
    for (int s = 0; s < 64; ++s) t[s] = white_pawn_table[s ^ 56];
    return t;
}();
constexpr evalbits::square_planes<3> table[2] = {evalbits::makeplanes<3>(black_pawn_table),
                                                 evalbits::makeplanes<3>(white_pawn_table)};
static_assert(table[BLACK].fits && table[WHITE].fits && table[WHITE].low == 0,
              "the pawn values take three planes");

// The far wing lies away from the castled king: files a-c after short, f-h after long. By
// [colour][castled wings], one load where the tests of both wings would branch.
constexpr auto far_wings = [] {
    std::array<std::array<uint64_t, 16>, 2> t{};
    for (int c : {BLACK, WHITE})
        for (int wings = 0; wings < 16; ++wings)
            t[c][wings] = (wings & (c == WHITE ? 1 : 4) ? FILE_A | FILE_A >> 1 | FILE_A >> 2 : 0) |
                          (wings & (c == WHITE ? 2 : 8) ? FILE_H | FILE_H << 1 | FILE_H << 2 : 0);
    return t;
}();
template <int C> EVAL_INLINE uint64_t farwing(uint8_t wings) {
    return far_wings[C][wings & 15];
}

// The terms of colour C that depend on the two pawn sets and the castled wings alone.
template <int C> EVAL_INLINE void structureof(pawn_entry &e) {
    constexpr int E = C ^ 1;
    constexpr bool W = C == WHITE;
    const uint64_t own = e.pawns[C], enemy = e.pawns[E];
    const uint64_t far = farwing<C>(e.castled);

    // Passed: no enemy pawn ahead on the own or a neighbouring file; for Black also none beside.
    const uint64_t blocked =
        W ? fillsouth(enemy >> 8) | sideways(fillsouth(enemy >> 8))
          : fillnorth(enemy << 8) | sideways(fillnorth(enemy << 8)) | sideways(enemy);
    const uint64_t passed = own & (~blocked | (W ? rank(1) : rank(8)));
    const uint64_t not_passed = own & ~passed;

    const uint64_t scored = not_passed & (FILES_DE | far);
    const int table_sum = evalbits::tablesum(table[C], scored);
    const uint64_t doubled = not_passed & (W ? fillsouth(own >> 8) : fillnorth(own << 8));
    const uint64_t files = fillsouth(own) & 0xFF;
    const uint64_t lonely_files = ~(files << 1 | files >> 1) & 0xFF;
    const uint64_t isolated = not_passed & (lonely_files * FILE_H);
    // Supported: an own pawn beside on a neighbouring file, or behind on one; from the second
    // rank only beside, from the first never.
    const uint64_t supported =
        W ? (sideways(fillnorth(own)) & ~(rank(1) | rank(2))) | (sideways(own) & rank(2))
          : (sideways(fillsouth(own)) & ~(rank(8) | rank(7))) | (sideways(own) & rank(7));
    const uint64_t backward = not_passed & ~isolated & ~supported;

    e.passed[C] = passed;
    e.weak[C] = doubled | isolated | backward;
    e.table_sum[C] = int8_t(table_sum);
    e.doubled[C] = int8_t(popcount(doubled));
    e.isolated[C] = int8_t(popcount(isolated));
    e.backward[C] = int8_t(popcount(backward));
    e.far_wing[C] = int8_t(popcount(own & far) - popcount(doubled & far));
    // White's least advanced pawn of a file is its lowest bit, Black's its highest. On an empty
    // file the sentinel bit gives the "no pawn" row.
    for (int f = 0; f < 8; ++f) {
        const uint64_t on_file = own & (FILE_A >> f);
        const int b = W ? __builtin_ctzll(on_file | 1ull << 63) : 63 - __builtin_clzll(on_file | 1);
        e.rear_row[C][f] = int8_t(11 - (b >> 3));
    }
}

EVAL_INLINE bool holds(const Position &pos, const pawn_entry &e) {
    return e.pawns[WHITE] == pos.pawns[WHITE] && e.pawns[BLACK] == pos.pawns[BLACK] &&
           e.castled == pos.castled;
}

// The structure of the current pawns and castled wings: from the cache, or valued afresh.
EVAL_INLINE pawn_entry &pawnstructure(eval_scratch &scratch, const Position &pos) {
    pawn_entry &e = scratch.pawn_cache ? scratch.pawn_cache[pawncacheindex(scratch, pos)]
                                       : scratch.scratch_entry;
    if (scratch.pawn_cache && holds(pos, e)) return e;
    e.pawns[WHITE] = pos.pawns[WHITE];
    e.pawns[BLACK] = pos.pawns[BLACK];
    e.castled = pos.castled;
    e.shelter_file[WHITE] = e.shelter_file[BLACK] = NO_SHELTER_FILE;
    structureof<WHITE>(e);
    structureof<BLACK>(e);
    e.pawn_tables = pawntableson() ? pawntablevalues(pos) : 0;
    return e;
}

// Raises the hanging records for colour C's attacked and promoting pawns (by slot), visiting
// them in slot order: the owner's for an attacked one, the enemy's for a free promoting one.
template <int C>
EVAL_INLINE void pawnsatstake(eval_scratch &scratch, const Position &pos, unsigned attacked_pawns,
                              unsigned promoting_pawns) {
    constexpr int E = C ^ 1;
    if (promoting_pawns == 0) [[likely]] {
        // Each attacked pawn then puts a pawn at stake, so the first in slot order is the one kept.
        if (attacked_pawns && cfg::pawn > scratch.hanging[C].value)
            scratch.hanging[C] = {cfg::pawn,
                                  pos.piece_list[C][__builtin_ctz(attacked_pawns)].square};
        return;
    }
    for (unsigned slots = attacked_pawns | promoting_pawns; slots; slots &= slots - 1) {
        const int k = __builtin_ctz(slots);
        const unsigned slot = 1u << k;
        if (attacked_pawns & slot) {
            if ((promoting_pawns & slot) && cfg::queen > scratch.hanging[C].value)
                scratch.hanging[C] = {cfg::queen, pos.piece_list[C][k].square};
            else if (cfg::pawn > scratch.hanging[C].value)
                scratch.hanging[C] = {cfg::pawn, pos.piece_list[C][k].square};
        } else if (cfg::queen > scratch.hanging[E].value) {
            scratch.hanging[E] = {cfg::queen, pos.piece_list[C][k].square};
        }
    }
}

// The terms of colour C, which has pawns, from the structure of the current pawns.
template <int C>
EVAL_INLINE int pawnterms(eval_scratch &scratch, const Position &pos, const pawn_entry &e) {
    constexpr int E = C ^ 1;
    constexpr bool W = C == WHITE;
    const uint64_t own = pos.pawns[C];
    const uint64_t passed = e.passed[C], weak = e.weak[C], not_passed = own & ~passed;
    const uint64_t far = farwing<C>(pos.castled);
    const uint64_t occ = pos.occupied[BLACK] | pos.occupied[WHITE];
    const uint64_t attacked = own & scratch.attacked_by[E];
    // Pawns whose stop square holds an enemy piece or is attacked by the enemy.
    const uint64_t held_squares = pos.occupied[E] | scratch.attacked_by[E];
    const uint64_t held = own & (W ? held_squares >> 8 : held_squares << 8);

    // Passed pawns in the centre, defended or on relative ranks 5 to 7 earn their advance.
    const uint64_t far_ranks = W ? rank(5) | rank(6) | rank(7) : rank(4) | rank(3) | rank(2);
    const uint64_t rewarded = passed & (FILES_DE | scratch.attacked_by[C] | far_ranks);
    int advance = 0;
    for (uint64_t x = rewarded; x; x &= x - 1) {
        const int r = __builtin_ctzll(x) >> 3; // rank - 1
        advance += W ? r : 7 - r;
    }
    int score = cfg::passed_pawn * advance + e.table_sum[C];
    if (passerson()) score += passers(scratch, pos, C, passed);
    score -= cfg::doubled_pawn * e.doubled[C] + cfg::isolated_pawn * e.isolated[C] +
             cfg::backward_pawn * e.backward[C];
    // A weak pawn pays for a held stop square, and again when it is attacked itself; a sound
    // centre pawn and every far-wing pawn pay for it once, and so does a rewarded passed pawn
    // or a far-wing passed one.
    const int stop_checks = popcount(rewarded & held) + popcount(passed & ~rewarded & far & held) +
                            popcount(weak & held) + popcount(weak & held & attacked) +
                            popcount(not_passed & held & ((FILES_DE & ~weak) | far));
    score -= cfg::weakness_degree * stop_checks;

    const uint64_t centre = own & CENTER;
    score += cfg::pawn_in_center * popcount(centre) +
             cfg::superprotection * evalbits::attackson(scratch.attack_counts[C], centre);
    score -= cfg::hanging_pawns * popcount(attacked);

    // About to queen with a free square: the queen's value is at stake, for the owner when
    // the pawn is attacked, for the enemy when it is not. Pawns are visited in slot order.
    const uint64_t promoting = passed & (W ? rank(7) : rank(2)) & ~(W ? occ >> 8 : occ << 8);
    unsigned attacked_pawns = 0, promoting_pawns = 0; // by slot, so that they are met in slot order
    for (uint64_t x = attacked; x; x &= x - 1)
        attacked_pawns |= 1u << pos.board[evalbits::squareofbit(__builtin_ctzll(x))].slot;
    for (uint64_t x = promoting; x; x &= x - 1)
        promoting_pawns |= 1u << pos.board[evalbits::squareofbit(__builtin_ctzll(x))].slot;
    scratch.attacked_slots[C] |= uint16_t(attacked_pawns);
    pawnsatstake<C>(scratch, pos, attacked_pawns, promoting_pawns);

    scratch.far_wing_pawns[C] += e.far_wing[C];
    // eval starts the records at the "no pawn" rows, which an empty file's row equals.
    memcpy(scratch.rear_pawn_row[C], e.rear_row[C], sizeof scratch.rear_pawn_row[C]);
    return score;
}

// kingshelter() of colour C's king on its file from the entry's rear rows, kept in the entry.
template <int C> EVAL_INLINE int shelter(const Position &pos, pawn_entry &e) {
    const int file = file_of(pos.piece_list[C][0].square);
    if (e.shelter_file[C] != file) {
        e.shelter[C] = int8_t(kingshelter(C, file, e.rear_row));
        e.shelter_file[C] = int8_t(file);
    }
    return e.shelter[C];
}

template <int C> EVAL_INLINE int pawnsof(eval_scratch &scratch, const Position &pos) {
    if (pos.pawns[C] == 0) return 0; // before the cache is read: see pawn_cache below
    return pawnterms<C>(scratch, pos, pawnstructure(scratch, pos));
}

} // namespace

// Allocated zeroed: a zeroed entry holds no pawns, and a colour without pawns never asks.

EVAL_HOT void evalbothpawns(eval_scratch &scratch, const Position &pos, int &white, int &black) {
    const bool w = pos.first_pawn[WHITE] < 16 && pos.pawns[WHITE] != 0;
    const bool b = pos.first_pawn[BLACK] < 16 && pos.pawns[BLACK] != 0;
    white = black = 0;
    scratch.passed_pawns[WHITE] = scratch.passed_pawns[BLACK] = 0;
    scratch.pawn_table_values = 0;
    if (!w && !b) {
        for (int c : {BLACK, WHITE})
            scratch.king_shelter[c] =
                kingshelter(c, file_of(pos.piece_list[c][0].square), scratch.rear_pawn_row);
        return;
    }
    pawn_entry &e = pawnstructure(scratch, pos);
    scratch.pawn_table_values = e.pawn_tables;
    if (w) {
        white = pawnterms<WHITE>(scratch, pos, e);
        scratch.passed_pawns[WHITE] = e.passed[WHITE];
    }
    if (b) {
        black = pawnterms<BLACK>(scratch, pos, e);
        scratch.passed_pawns[BLACK] = e.passed[BLACK];
    }
    // The records now hold the entry's rear rows, a pawnless colour's being the "no pawn" rows.
    scratch.king_shelter[WHITE] = shelter<WHITE>(pos, e);
    scratch.king_shelter[BLACK] = shelter<BLACK>(pos, e);
}

EVAL_HOT int evalpawns(eval_scratch &scratch, const Position &pos, int c) {
    if (c == WHITE) return pos.first_pawn[WHITE] < 16 ? pawnsof<WHITE>(scratch, pos) : 0;
    if (c == BLACK) return pos.first_pawn[BLACK] < 16 ? pawnsof<BLACK>(scratch, pos) : 0;
    puts("Bad pawn type on board.");
    return 0;
}
