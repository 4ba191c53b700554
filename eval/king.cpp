// King danger: king placement, pawn shelter once castled, and the attacked squares around it.
#include "core/options.h"
#include "eval/bitboards.h"
#include "eval/eval.h"
#include "position/position.h"

namespace {

// Place of the white king before the end game, rank 8 first; Black reads it mirrored.
constexpr int32_t white_king_table[64] = {
    4, 4, 4, 4, 4, 4, 4, 4, //
    4, 4, 4, 4, 4, 4, 4, 4, //
    4, 4, 4, 4, 4, 4, 4, 4, //
    4, 4, 4, 4, 4, 4, 4, 4, //
    4, 4, 4, 4, 4, 4, 4, 4, //
    4, 3, 3, 3, 3, 3, 3, 4, //
    2, 1, 1, 1, 1, 1, 1, 2, //
    2, 0, 0, 0, 1, 0, 0, 2, //
};
// Place of either king in the end game: the centre is best.
constexpr int32_t king_end_table[64] = {
    5, 5, 5, 5, 5, 5, 5, 5, //
    5, 4, 3, 2, 2, 3, 4, 5, //
    4, 3, 2, 1, 1, 2, 3, 4, //
    4, 2, 1, 0, 0, 1, 2, 4, //
    4, 2, 1, 0, 0, 1, 2, 4, //
    4, 3, 2, 1, 1, 2, 3, 4, //
    5, 4, 3, 2, 2, 3, 4, 5, //
    5, 5, 5, 5, 5, 5, 5, 5, //
};
// White's shelter of one file by [own code][enemy code], codes being rear_pawn_row - 4.
constexpr int32_t white_shelter[8][8] = {
    {0, 2, 3, 4, 4, 4, 4, 5}, //
    {0, 2, 2, 2, 3, 3, 3, 4}, //
    {0, 2, 2, 2, 3, 3, 3, 4}, //
    {0, 2, 2, 2, 3, 3, 3, 4}, //
    {0, 2, 2, 2, 3, 3, 3, 4}, //
    {0, 1, 1, 2, 2, 2, 2, 3}, //
    {0, 0, 0, 1, 1, 1, 1, 1}, //
    {0, 0, 0, 0, 0, 0, 0, 0}, //
};
constexpr int32_t danger_table[32] = {0,   1,   2,   4,   15,  30,  60,  70,  80,  90,  100,
                                      125, 150, 175, 200, 225, 250, 275, 300, 325, 350, 375,
                                      400, 425, 450, 475, 500, 525, 550, 575, 600, 600};

struct king_tables {
    int32_t place[2][64];
    int32_t shelter[2][8][8];
};
constexpr king_tables make_king_tables() {
    king_tables t{};
    for (int s = 0; s < 64; ++s) {
        t.place[WHITE][s] = white_king_table[s];
        t.place[BLACK][s] = white_king_table[s ^ 56];
    }
    for (int a = 0; a < 8; ++a)
        for (int b = 0; b < 8; ++b) {
            t.shelter[WHITE][a][b] = white_shelter[a][b];
            t.shelter[BLACK][a][b] = white_shelter[7 - a][7 - b];
        }
    return t;
}
constexpr king_tables tables = make_king_tables();

// shelter is kingshelter() of the king's file, added once C has castled.
template <int C>
EVAL_INLINE int dangerof(const eval_scratch &scratch, const Position &pos, int sq, int shelter) {
    constexpr int E = C ^ 1;
    const int s = sq64[sq];

    int place;
    if (pos.phase[C] <= cfg::ending_phase) {
        place = king_end_table[s];
    } else {
        place = tables.place[C][s];
        if (pos.castled & (C == WHITE ? 3 : 12)) place += shelter;
    }

    // Of the attacked squares around the king, straight in front weighs 2 + 2 + 2, the two
    // front diagonals 1 + 1 + 1 and the other five 1 + 0 + 1: the first part for the attack,
    // the second when no own piece stands there, the third when only the king defends it.
    const int b = evalbits::bitindex(sq);
    const uint64_t king = 1ull << b, rank = 0xFFull << (b & 56);
    const uint64_t front = C == WHITE ? king << 8 : king >> 8;
    const uint64_t ahead = C == WHITE ? rank << 8 : rank >> 8;
    const uint64_t attacked = evalbits::tables.king[b] & scratch.attacked_by[E];
    const uint64_t open = attacked & ~pos.occupied[C],
                   undefended = attacked & ~scratch.defended_by[C];
    const int sum = evalbits::popcount(attacked) + ((attacked & front) != 0) +
                    evalbits::popcount(open & ahead) + ((open & front) != 0) +
                    evalbits::popcount(undefended) + ((undefended & front) != 0);
    // Before the end game place + sum can reach 41; the table's last entry stands for them all.
    const int index = place + sum;
    return danger_table[index < 31 ? index : 31];
}

} // namespace

int kingshelter(int c, int file, const int8_t rear_row[2][8]) {
    // A file beyond the edge of the board adds nothing.
    const int lo = file > 0 ? file - 1 : 0, hi = file < 7 ? file + 1 : 7;
    int sum = 0;
    for (int f = lo; f <= hi; ++f)
        sum += tables.shelter[c][rear_row[c][f] - 4][rear_row[c ^ 1][f] - 4];
    return sum;
}

EVAL_HOT void kingdangers(const eval_scratch &scratch, const Position &pos, int &white,
                          int &black) {
    white =
        dangerof<WHITE>(scratch, pos, pos.piece_list[WHITE][0].square, scratch.king_shelter[WHITE]);
    black =
        dangerof<BLACK>(scratch, pos, pos.piece_list[BLACK][0].square, scratch.king_shelter[BLACK]);
}

EVAL_HOT int kingdanger(const eval_scratch &scratch, const Position &pos, int sq, int c) {
    if (c == WHITE)
        return dangerof<WHITE>(scratch, pos, sq,
                               kingshelter(WHITE, file_of(sq), scratch.rear_pawn_row));
    if (c == BLACK)
        return dangerof<BLACK>(scratch, pos, sq,
                               kingshelter(BLACK, file_of(sq), scratch.rear_pawn_row));
    return 0;
}
