// Knight, bishop, rook and queen terms: square values, outposts, bad mobility, open files,
// strong squares and the hanging report.
#include <cstdio>

#include "eval/eval.h"
#include "position/position.h"
#include "shell/config.h"

namespace {

// Knights and bishops of both colours, rank 8 first.
constexpr int32_t minor_table[64] = {
    -5, -4, -4, -4, -4, -4, -4, -5, //
    -4, -4, 0,  0,  0,  0,  -4, -4, //
    -4, 0,  3,  3,  3,  3,  0,  -4, //
    -4, 0,  3,  4,  4,  3,  0,  -4, //
    -4, 0,  3,  4,  4,  3,  0,  -4, //
    -4, 0,  3,  3,  3,  3,  0,  -4, //
    -4, -4, 0,  0,  0,  0,  -4, -4, //
    -5, -4, -4, -4, -4, -4, -4, -5, //
};
constexpr int32_t queen_table[64] = {
    0, 0, 0, 0, 0, 0, 0, 0, //
    0, 1, 1, 1, 1, 1, 1, 0, //
    0, 1, 2, 2, 2, 2, 1, 0, //
    0, 1, 2, 2, 2, 2, 1, 0, //
    0, 1, 2, 2, 2, 2, 1, 0, //
    0, 1, 2, 2, 2, 2, 1, 0, //
    0, 1, 1, 1, 1, 1, 1, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, //
};
// [colour][row]: more for a file reaching deep into the enemy camp.
constexpr int32_t open_file_bonus[2][16] = {
    {0, 0, 0, 0, 1, 1, 2, 2, 3, 4, 5, 5, 0, 0, 0, 0},
    {0, 0, 0, 0, 5, 5, 4, 3, 2, 2, 1, 1, 0, 0, 0, 0},
};

constexpr int forward_of(int c) {
    return c == WHITE ? -16 : 16;
}
constexpr uint8_t enemy_pawn(int c) {
    return c == WHITE ? BLACK_PAWN : WHITE_PAWN;
}
constexpr bool in_enemy_half(int sq, int c) {
    return c == WHITE ? row_of(sq) <= 7 : row_of(sq) >= 8;
}
constexpr bool central_file(int sq) {
    return unsigned(file_of(sq) - 2) < 4;
}

// Knight or bishop on c..f in the enemy half, in front of an enemy pawn, no own pawn on the file.
inline bool outpost(int sq, int c) {
    return central_file(sq) && in_enemy_half(sq, c) && (file_mask[sq] & pawns[c]) == 0 &&
           board[sq + forward_of(c)].piece == enemy_pawn(c);
}

// No enemy pawn can attack the square now or after one step (fifth and sixth ranks only).
inline bool strong_square(int sq, int c) {
    const uint64_t m = strong_square_mask[c ^ 1][sq];
    return m != 0 && (m & pawns[c ^ 1]) == 0;
}

// The file is free of pawns (own ahead, enemy anywhere) and the enemy's back ranks are exposed:
// its king on its back rank or a pawn still on its second rank.
inline bool open_file(int sq, int c) {
    const int e = c ^ 1;
    if ((ray[sq][e] & pawns[c]) != 0 || (file_mask[sq] & pawns[e]) != 0) return false;
    const int king_row = row_of(piece_list[e][0].square);
    const bool king_back = c == WHITE ? king_row == 4 : king_row == 11;
    return king_back || (pawns[e] & rank_mask[c == WHITE ? A8 + 16 : A1 - 16]) != 0;
}

inline void report_hanging(int sq, int c, int32_t value) {
    if (attacks[c ^ 1][sq64[sq]] != 0 && value > hanging[c].value)
        hanging[c] = {value, uint8_t(sq)};
}

inline bool valid_color(int c) {
    return c == WHITE || c == BLACK;
}

} // namespace

int evalknight(int sq, int c) {
    if (!valid_color(c)) return 0;
    const int s = sq64[sq];
    int v = minor_table[s];
    if (outpost(sq, c)) v += cfg::outpost;
    if (phase[c] < cfg::opening_phase) {
        const uint16_t *enemy_map = attacks[c ^ 1];
        int safe = 0;
        for (int j : {-33, -31, -18, -14, 14, 18, 31, 33}) {
            const int t = sq + j;
            safe += board[t].piece == EMPTY && enemy_map[sq64[t]] == 0;
        }
        if (knight_mobility[s] >= safe) v -= cfg::bad_knight;
    }
    if (strong_square(sq, c)) v += cfg::piece_on_strong_square;
    report_hanging(sq, c, cfg::knight);
    return v;
}

int evalbishop(int sq, int c) {
    const int s = sq64[sq];
    int v = minor_table[s];
    if (!valid_color(c)) {
        puts("Bishop is neither black nor white.");
        return v;
    }
    if (outpost(sq, c)) v += cfg::outpost;
    if (phase[c] < cfg::opening_phase) {
        const uint16_t *enemy_map = attacks[c ^ 1];
        int safe = 0;
        for (int step : {-15, -17, 17, 15})
            for (int t = sq + step; board[t].piece == EMPTY; t += step)
                safe += enemy_map[sq64[t]] == 0;
        if (bishop_mobility[s] >= safe) v -= cfg::bad_bishop;
    }
    if (strong_square(sq, c)) v += cfg::piece_on_strong_square;
    report_hanging(sq, c, cfg::bishop);
    return v;
}

int evalrook(int sq, int c) {
    if (!valid_color(c)) return 0;
    const int e = c ^ 1;
    int v = 0;
    if ((ray[sq][e] & pawns[c]) == 0) {
        if ((file_mask[sq] & pawns[e]) == 0) {
            if (open_file(sq, c)) v = open_file_bonus[c][row_of(sq)] + cfg::piece_on_open_file;
        } else if (!central_file(sq) && in_enemy_half(sq, c) &&
                   board[sq + forward_of(c)].piece == enemy_pawn(c)) {
            v = cfg::outpost;
        }
    }
    if (strong_square(sq, c)) v += cfg::piece_on_strong_square;
    report_hanging(sq, c, cfg::rook);
    return v;
}

int evalqueen(int sq, int c, int own_danger, int enemy_danger) {
    if (!valid_color(c)) return 0;
    int v = queen_table[sq64[sq]];
    if (open_file(sq, c)) v += open_file_bonus[c][row_of(sq)] + cfg::piece_on_open_file;
    if (strong_square(sq, c)) v += cfg::piece_on_strong_square;
    if (own_danger > enemy_danger) v += cfg::queen_vs_bad_king;
    report_hanging(sq, c, cfg::queen);
    return v;
}
