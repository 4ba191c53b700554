// Coordinate move text: writing a move word as e2e4 / e7e8q and reading it back.
#include <cstdio>
#include <cstring>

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

// The length of the word at the start of line: it ends at the end of the line or a blank.
static size_t wordlength(const char *line) {
    return strcspn(line, " \t\r\n");
}

int moveword(const char *line) {
    const auto file_ok = [](char c) { return c >= 'a' && c <= 'h'; };
    const auto rank_ok = [](char c) { return c >= '1' && c <= '8'; };
    const size_t n = wordlength(line);
    if (n != 4 && n != 5) return 0;
    if (!file_ok(line[0]) || !rank_ok(line[1]) || !file_ok(line[2]) || !rank_ok(line[3])) return 0;
    return n == 4 || strchr("nbrq", line[4]) != nullptr;
}

move parsemove(Position &pos, const char *line) {
    if (!moveword(line)) return 0;
    const size_t n = wordlength(line);
    pos.ply = 0;
    genmoves(pos);
    // The word is the move's own text, letter for letter: a promotion letter names a promotion.
    for (int i = pos.first_move[0]; i < pos.first_move[1]; ++i) {
        const move m = pos.move_stack[i].m;
        const char *text = movetext(m);
        if (strlen(text) == n && !strncmp(text, line, n)) return m;
    }
    return 0;
}
