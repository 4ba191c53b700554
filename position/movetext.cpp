// Coordinate move text: writing a move word as e2e4 / e7e8q and reading it back.
#include <cstdio>

#include "position/position.h"

static char move_buffer[8];

const char *movetext(move m) {
    const int from = move_from(m), to = move_to(m);
    static const char letters[8] = {0, 0, 0, 'n', 'b', 'r', 'q', 0};
    const char promo =
        (move_flags(m) & MF_PROMOTE) && move_piece(m) < 8 ? letters[move_piece(m)] : 0;
    // The square bytes of a word that did not come from the generator may lie off the board;
    // they are written the same way, never past the buffer.
    snprintf(move_buffer, sizeof move_buffer, "%c%d%c%d", (from & 15) + 93, (12 - (from >> 4)) % 10,
             (to & 15) + 93, (12 - (to >> 4)) % 10);
    if (promo) move_buffer[4] = promo, move_buffer[5] = 0;
    return move_buffer;
}

move parsemove(const char *line) {
    const auto file_ok = [](char c) { return c >= 'a' && c <= 'h'; };
    const auto rank_ok = [](char c) { return c >= '0' && c <= '9'; };
    if (!file_ok(line[0]) || !rank_ok(line[1]) || !file_ok(line[2]) || !rank_ok(line[3])) return 0;
    const int from = uint8_t(line[0] + 16 * (60 - line[1]) - 93);
    const int to = uint8_t(line[2] + 16 * (60 - line[3]) - 93);
    int promo = 0;
    const int row = from >> 4;
    if ((side == WHITE && board[from].piece == WHITE_PAWN && row == 5) ||
        (side == BLACK && board[from].piece == BLACK_PAWN && row == 10)) {
        switch (line[4]) {
        case 'n': promo = KNIGHT; break;
        case 'b': promo = BISHOP; break;
        case 'r': promo = ROOK; break;
        case 'q': promo = QUEEN; break;
        default: break;
        }
    }
    ply = 0;
    genmoves();
    for (int i = first_move[0]; i < first_move[1]; ++i) {
        const move m = move_stack[i].m;
        if (move_from(m) != from || move_to(m) != to) continue;
        if ((move_flags(m) & MF_PROMOTE) && move_piece(m) != promo) continue;
        return m;
    }
    return 0;
}
