// King danger: king placement, pawn shelter once castled, and the attacked squares around it.
#include "eval/eval.h"
#include "position/position.h"
#include "shell/config.h"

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

} // namespace

int kingdanger(int sq, int c) {
    if (c != WHITE && c != BLACK) return 0;
    const int e = c ^ 1, forward = c == WHITE ? -16 : 16;
    const int s = sq64[sq];

    int pos;
    if (phase[c] <= cfg::ending_phase) {
        pos = king_end_table[s];
    } else {
        pos = tables.place[c][s];
        if (castled & (c == WHITE ? 3 : 12)) {
            // A file beyond the edge of the board adds nothing.
            const int file = file_of(sq);
            const int lo = file > 0 ? file - 1 : 0, hi = file < 7 ? file + 1 : 7;
            for (int f = lo; f <= hi; ++f)
                pos += tables.shelter[c][rear_pawn_row[c][f] - 4][rear_pawn_row[e][f] - 4];
        }
    }

    int sum = 0;
    const uint16_t *own_map = attacks[c], *enemy_map = attacks[e];
    static constexpr int steps[8] = {-17, -16, -15, -1, 1, 15, 16, 17};
    for (int step : steps) {
        const int n = sq + step;
        if (!on_board[n]) continue;
        const int ns = sq64[n];
        if (enemy_map[ns] == 0) continue;
        const int undefended = (own_map[ns] & 0xFFFE) == 0; // the king alone does not defend
        const int not_own = board[n].color != c;
        if (step == forward)
            sum += 2 + 2 * not_own + 2 * undefended;
        else if (step == forward - 1 || step == forward + 1)
            sum += 1 + not_own + undefended;
        else
            sum += 1 + undefended;
    }
    // Before the end game pos + sum can reach 41; the table's last entry stands for them all.
    const int index = pos + sum;
    return danger_table[index < 31 ? index : 31];
}
