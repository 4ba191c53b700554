// Attack maps of both colours, the square colours of bishops and the pawn census.
#include <cstdio>
#include <cstring>

#include "eval/eval.h"
#include "position/position.h"

uint16_t attacks[2][64];
int32_t double_bishop[2];
int32_t pawns_on_color[2][2];

// LIGHT where sq64 / 8 + sq64 % 8 is even: a8 and h1 light, a1 and h8 dark.
const int32_t square_color[64] = {
    1, 0, 1, 0, 1, 0, 1, 0, //
    0, 1, 0, 1, 0, 1, 0, 1, //
    1, 0, 1, 0, 1, 0, 1, 0, //
    0, 1, 0, 1, 0, 1, 0, 1, //
    1, 0, 1, 0, 1, 0, 1, 0, //
    0, 1, 0, 1, 0, 1, 0, 1, //
    1, 0, 1, 0, 1, 0, 1, 0, //
    0, 1, 0, 1, 0, 1, 0, 1, //
};

namespace {

constexpr int knight_jumps[8] = {-33, -31, -18, -14, 14, 18, 31, 33};
constexpr int king_steps[8] = {-17, -16, -15, -1, 1, 15, 16, 17};

// Marks every empty square along the step and the first occupied one; the border stops it.
inline void slide(uint16_t *map, int sq, int step, uint16_t bit) {
    int t = sq + step;
    while (board[t].piece == EMPTY) {
        map[sq64[t]] |= bit;
        t += step;
    }
    if (board[t].piece != OFFBOARD) map[sq64[t]] |= bit;
}

// A pawn's diagonal counts only where something stands, so empty squares covered by pawns
// alone read as unattacked.
inline void pawnmark(uint16_t *map, int t, uint16_t bit) {
    if (uint8_t(board[t].piece - 1) < KING) map[sq64[t]] |= bit;
}

void colorattacks(int c) {
    uint16_t *map = attacks[c];
    for (int k = 0; k < 16; ++k) {
        const plist_entry &e = piece_list[c][k];
        if (e.alive != 1) continue;
        int sq = e.square;
        uint16_t bit = uint16_t(1u << k);
        switch (board[sq].piece) {
        case WHITE_PAWN:
            pawnmark(map, sq - 15, bit);
            pawnmark(map, sq - 17, bit);
            ++pawns_on_color[WHITE][square_color[sq64[sq]]];
            break;
        case BLACK_PAWN:
            pawnmark(map, sq + 15, bit);
            pawnmark(map, sq + 17, bit);
            ++pawns_on_color[BLACK][square_color[sq64[sq]]];
            break;
        case KNIGHT:
            for (int j : knight_jumps)
                if (on_board[sq + j]) map[sq64[sq + j]] |= bit;
            break;
        case BISHOP:
            slide(map, sq, -15, bit);
            slide(map, sq, -17, bit);
            slide(map, sq, 17, bit);
            slide(map, sq, 15, bit);
            double_bishop[c] |= square_color[sq64[sq]] == LIGHT ? 1 : 2;
            break;
        case ROOK:
            slide(map, sq, -16, bit);
            slide(map, sq, -1, bit);
            slide(map, sq, 16, bit);
            slide(map, sq, 1, bit);
            break;
        case QUEEN:
            for (int j : king_steps) slide(map, sq, j, bit);
            break;
        case KING:
            for (int j : king_steps)
                if (on_board[sq + j]) map[sq64[sq + j]] |= bit;
            break;
        case EMPTY: break;
        default: puts("Unexpected piece name."); break;
        }
    }
}

} // namespace

void genattacks() {
    memset(attacks, 0, sizeof attacks);
    memset(double_bishop, 0, sizeof double_bishop);
    memset(pawns_on_color, 0, sizeof pawns_on_color);
    colorattacks(xside);
    colorattacks(side);
}
