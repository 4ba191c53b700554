// Console display of the board cells and of the occupancy and pawn bitboards.
#include <cstdio>

#include "position/position.h"

static const char piece_letters[3][9] = {".ppnbrqk", ".PPNBRQK", "........"};

void printboard(const Position &pos) {
    for (int rank = 8; rank >= 1; --rank) {
        printf("\n%d ", rank);
        for (int file = 0; file < 8; ++file) {
            const cell &x = pos.board[square_at(file, rank)];
            const int row = x.color <= NEUTRAL ? x.color : NEUTRAL;
            printf(" %c", piece_letters[row][x.piece & 7]);
        }
    }
    printf("\n\n   a b c d e f g h\n\n");
}

static void printpair(uint64_t white, uint64_t black) {
    for (int rank = 8; rank >= 1; --rank) {
        printf("\n%d ", rank);
        for (int file = 0; file < 8; ++file) {
            const uint64_t bit = square_bit[square_at(file, rank)];
            printf(" %c", white & bit ? 'w' : black & bit ? 'b' : '0');
        }
    }
    printf("\n\n   a b c d e f g h\n\n");
}

void printbitboards(const Position &pos) {
    printpair(pos.occupied[WHITE], pos.occupied[BLACK]);
    printpair(pos.pawns[WHITE], pos.pawns[BLACK]);
}
