// The position of each searcher, its copies, and the check of its invariants.
#include <cstring>

#include "position/position.h"

int32_t piece_value[8];

void setpiecevalues(int pawn, int knight, int bishop, int rook, int queen) {
    const int32_t v[8] = {0, pawn, pawn, knight, bishop, rook, queen, 2000};
    for (int i = 0; i < 8; ++i) piece_value[i] = v[i];
}

static int8_t phaseagainst(const Position &pos, int enemy) {
    const int8_t *n = pos.piece_count[enemy];
    int p = (3 * (n[KNIGHT] + n[BISHOP]) + 5 * n[ROOK] + 9 * n[QUEEN] - 10) / 2;
    return int8_t(p < 0 ? 0 : p > 7 ? 7 : p);
}

void computephase(Position &pos) {
    pos.phase[WHITE] = phaseagainst(pos, BLACK);
    pos.phase[BLACK] = phaseagainst(pos, WHITE);
}

// Every right kept has its king and its rook at home.
static bool rightsfounded(const Position &pos) {
    for (int r = 0; r < CASTLE_RIGHTS; ++r) {
        if (!(pos.castle & (1 << r))) continue;
        const int c = r < 2 ? WHITE : BLACK;
        const cell &king = pos.board[pos.castle_rules.king_home[c]],
                   &rook = pos.board[pos.castle_rules.rook_home[r]];
        if (king.piece != KING || king.color != c || rook.piece != ROOK || rook.color != c)
            return false;
    }
    return true;
}

int positionconsistent(const Position &pos) {
    uint64_t occ[2] = {0, 0}, pwn[2] = {0, 0};
    int32_t mat[2] = {0, 0};
    int8_t cnt[2][8] = {};
    int seen[256] = {};
    uint16_t slots[2] = {0, 0};
    for (int c = 0; c < 2; ++c) {
        if (!pos.piece_list[c][0].alive) return 0;
        for (int k = 0; k < 16; ++k) {
            const plist_entry &e = pos.piece_list[c][k];
            if (!e.alive) continue;
            const cell &x = pos.board[e.square];
            if (!on_board[e.square] || x.color != c || x.slot != k) return 0;
            if ((x.piece == KING) != (k == 0) || x.piece == EMPTY || x.piece > KING) return 0;
            if (k > 0 && k < pos.first_pawn[c] && x.piece == (c == WHITE ? WHITE_PAWN : BLACK_PAWN))
                return 0;
            ++seen[e.square];
            occ[c] |= square_bit[e.square];
            if (x.piece == (c == WHITE ? WHITE_PAWN : BLACK_PAWN))
                pwn[c] |= square_bit[e.square];
            else
                slots[c] |= uint16_t(1u << k);
            mat[c] += piece_value[x.piece];
            ++cnt[c][x.piece];
        }
    }
    for (int sq = 0; sq < 256; ++sq) {
        const cell &x = pos.board[sq];
        if (!on_board[sq]) {
            if (x.piece != OFFBOARD || x.slot != 16 || x.color != OFFBOARD) return 0;
        } else if (seen[sq] != 1) {
            if (seen[sq] > 1 || x.piece != EMPTY || x.slot != 16 || x.color != NEUTRAL) return 0;
        }
    }
    for (int c = 0; c < 2; ++c) {
        if (occ[c] != pos.occupied[c] || pwn[c] != pos.pawns[c] || mat[c] != pos.material[c])
            return 0;
        if (slots[c] != pos.piece_slots[c]) return 0;
        for (int p = 0; p < 8; ++p)
            if (cnt[c][p] != pos.piece_count[c][p]) return 0;
    }
    return rightsfounded(pos) && pos.hash_key == fullkey(pos) && pos.pawn_key == fullpawnkey(pos);
}

void copyposition(Position &to, const Position &from) {
    static_cast<position_state &>(to) = from;
    memcpy(to.game_history, from.game_history, sizeof(hist_rec) * size_t(from.hply));
    to.ply = 0;
    to.first_move[0] = 0;
}
