// Making and unmaking moves with incremental updates, the legality filter and move validation.
#include <cstdio>

#include "position/position.h"

hist_rec game_history[HIST_SIZE];

namespace {

inline void clearcell(int sq) { board[sq] = cell{EMPTY, 16, NEUTRAL}; }

// The rook's squares of a castle, by the king's target; 0 for a target that is not a castle.
inline bool castlerook(int to, int &from, int &dest) {
    switch (to) {
    case G8: from = H8, dest = F8; return true;
    case C8: from = A8, dest = D8; return true;
    case G1: from = H1, dest = F1; return true;
    case C1: from = A1, dest = D1; return true;
    default: return false;
    }
}

} // namespace

int makemove(move m) {
    const int from = move_from(m), to = move_to(m), flags = move_flags(m), to_piece = move_piece(m);
    if (board[to].piece == KING) return 0;
    hist_rec &h = game_history[hply];
    h.hash = hash_key;
    h.castled = castled;
    h.occupied[side] = occupied[side];

    if (flags & (MF_CASTLE_SHORT | MF_CASTLE_LONG)) {
        if (in_check[side][ply]) return 0;
        int a, b, bit, rfrom = 0, rto = 0;
        switch (to) {
        case G8: a = F8, b = G8, bit = 4; break;
        case C8: a = C8, b = D8, bit = 8; break;
        case G1: a = F1, b = G1, bit = 1; break;
        case C1: a = C1, b = D1, bit = 2; break;
        default: printf("Bad castle request.\n"); return 0;
        }
        if (attacked(a, xside) || attacked(b, xside)) return 0;
        // A castle word whose rook is missing cannot come from the generator; refuse it whole.
        castlerook(to, rfrom, rto);
        if (board[rfrom].piece != ROOK || board[rfrom].color != side) return 0;
        castled |= uint8_t(bit);
        const int c = board[rfrom].color, t = board[rfrom].piece;
        hash_key ^= zobrist[c][t][sq64[rfrom]] ^ zobrist[c][t][sq64[rto]];
        board[rto] = board[rfrom];
        clearcell(rfrom);
        piece_list[side][board[rto].slot].square = uint8_t(rto);
        occupied[side] = (occupied[side] | square_bit[rto]) ^ square_bit[rfrom];
    }

    const int p = board[from].piece, i = board[from].slot;
    int capsq = to;
    if (flags & MF_CAPTURE) {
        if (flags & MF_ENPASSANT) capsq = side == BLACK ? to - 16 : to + 16;
        h.cap_piece = board[capsq].piece;
        h.cap_slot = board[capsq].slot;
        h.cap_color = uint8_t(xside);
        h.occupied[xside] = occupied[xside];
        clearcell(capsq);
        piece_list[xside][h.cap_slot].alive = 0;
        occupied[xside] ^= square_bit[capsq];
    }
    board[to] = cell{uint8_t(to_piece), uint8_t(i), uint8_t(side)};
    piece_list[side][i].square = uint8_t(to);
    clearcell(from);
    occupied[side] = (occupied[side] | square_bit[to]) ^ square_bit[from];

    if ((x_attacks[ply] | in_check[side][ply] | (flags & (MF_KING | MF_ENPASSANT))) &&
        attacked(piece_list[side][0].square, xside)) {
        board[from] = cell{uint8_t(p), uint8_t(i), uint8_t(side)};
        clearcell(to);
        piece_list[side][i].square = uint8_t(from);
        occupied[side] = h.occupied[side];
        if (flags & MF_CAPTURE) {
            board[capsq] = cell{h.cap_piece, h.cap_slot, h.cap_color};
            piece_list[xside][h.cap_slot] = plist_entry{uint8_t(capsq), 1};
            occupied[xside] = h.occupied[xside];
        }
        return 0;
    }

    h.castle = castle;
    h.moved_piece = uint8_t(p);
    h.move = m;
    h.ep = ep;
    h.fifty = fifty;
    h.material[side] = material[side];
    h.material[xside] = material[xside];
    h.pawns[side] = pawns[side];
    h.pawns[xside] = pawns[xside];
    const uint8_t old_castle = castle;
    castle &= castle_mask[sq64[from]] & castle_mask[sq64[to]];
    hash_key ^= zobrist_castle[old_castle] ^ zobrist_ep[sq64[ep]] ^ zobrist_castle[castle];
    ep = 0;
    ++fifty;

    if (flags & (MF_CAPTURE | MF_PAWN)) {
        fifty = 0;
        if (flags & MF_DOUBLE) ep = uint8_t(side == WHITE ? to + 16 : to - 16);
        if (flags & MF_PAWN) {
            pawns[side] ^= square_bit[from];
            if (!(flags & MF_PROMOTE)) pawns[side] |= square_bit[to];
        }
        if (flags & MF_CAPTURE) {
            const int cp = h.cap_piece;
            h.cap_square = uint8_t(capsq);
            --piece_count[xside][cp];
            hash_key ^= zobrist[xside][cp][sq64[capsq]];
            material[xside] -= piece_value[cp];
            pawns[xside] &= ~square_bit[capsq];
        }
        material[side] += piece_value[to_piece] - piece_value[p];
        --piece_count[side][p];
        ++piece_count[side][to_piece];
    }
    hash_key ^= zobrist_side ^ zobrist[side][p][sq64[from]] ^ zobrist[side][to_piece][sq64[to]] ^
                zobrist_ep[sq64[ep]];
    ++ply;
    ++hply;
    side ^= 1;
    xside ^= 1;
    return 1;
}

void unmakemove() {
    --ply;
    --hply;
    side ^= 1;
    xside ^= 1;
    const hist_rec &h = game_history[hply];
    const int from = move_from(h.move), to = move_to(h.move), flags = move_flags(h.move);
    hash_key = h.hash;
    castled = h.castled;
    castle = h.castle;
    ep = h.ep;
    fifty = h.fifty;
    material[side] = h.material[side];
    material[xside] = h.material[xside];
    ++piece_count[side][h.moved_piece];
    --piece_count[side][board[to].piece];
    board[from] = cell{h.moved_piece, board[to].slot, board[to].color};
    clearcell(to);
    piece_list[side][board[from].slot].square = uint8_t(from);
    occupied[side] = h.occupied[side];
    pawns[side] = h.pawns[side];
    pawns[xside] = h.pawns[xside];
    if (flags & MF_CAPTURE) {
        board[h.cap_square] = cell{h.cap_piece, h.cap_slot, h.cap_color};
        piece_list[xside][h.cap_slot] = plist_entry{h.cap_square, 1};
        ++piece_count[xside][h.cap_piece];
        occupied[xside] = h.occupied[xside];
    }
    if (flags & (MF_CASTLE_SHORT | MF_CASTLE_LONG)) {
        int home, now;
        if (!castlerook(to, home, now)) {
            printf("Bad castle request.\n");
            return;
        }
        const uint8_t slot = board[now].slot;
        board[home] = cell{ROOK, slot, uint8_t(side)};
        clearcell(now);
        piece_list[side][slot].square = uint8_t(home);
    }
}

int validmove(move m) {
    const int from = move_from(m), to = move_to(m), flags = move_flags(m), to_piece = move_piece(m);
    const cell &f = board[from], &t = board[to];
    if (f.color != side || t.piece == KING) return 0;
    const int code = f.piece;
    if (code == EMPTY || code == OFFBOARD) return 0;
    if (code > KING) {
        printf("Unexpected piece name.\n");
        return 0;
    }
    const bool pawn = code == WHITE_PAWN || code == BLACK_PAWN;
    if (to_piece != code && !(pawn && (flags & MF_PROMOTE))) return 0;
    if ((code == KING) != (f.slot == 0) || f.slot > 15) return 0;
    const plist_entry &e = piece_list[side][f.slot];
    if (!e.alive || e.square != from) return 0;

    if (flags & MF_CAPTURE) {
        if (!(flags & MF_ENPASSANT)) {
            if (t.color != xside || t.slot == 0 || t.slot > 15) return 0;
            const plist_entry &v = piece_list[xside][t.slot];
            if (!v.alive || v.square != to) return 0;
        } else if (t.piece != EMPTY) {
            return 0;
        }
    } else if (t.color != NEUTRAL) {
        return 0;
    }

    const uint64_t all = occupied[0] | occupied[1];
    const uint8_t vec = attack_vector[to - from + 128];
    switch (code) {
    case KNIGHT: return (flags & ~MF_CAPTURE) == 0 && (vec & 0x04);
    case BISHOP:
    case ROOK:
    case QUEEN: return (flags & ~MF_CAPTURE) == 0 && (vec & piece_bit[code]) && !(between[from][to] & all);
    case KING:
        if (flags & MF_KING) return (flags & ~(MF_KING | MF_CAPTURE)) == 0 && (vec & 0x40);
        if (side == WHITE) {
            if (from != E1) return 0;
            if (flags == MF_CASTLE_SHORT && to == G1)
                return (castle & 1) && board[F1].piece == EMPTY && board[G1].piece == EMPTY;
            if (flags == MF_CASTLE_LONG && to == C1)
                return (castle & 2) && board[B1].piece == EMPTY && board[C1].piece == EMPTY &&
                       board[D1].piece == EMPTY;
            return 0;
        }
        if (from != E8) return 0;
        if (flags == MF_CASTLE_SHORT && to == G8)
            return (castle & 4) && board[F8].piece == EMPTY && board[G8].piece == EMPTY;
        if (flags == MF_CASTLE_LONG && to == C8)
            return (castle & 8) && board[B8].piece == EMPTY && board[C8].piece == EMPTY &&
                   board[D8].piece == EMPTY;
        return 0;
    default: { // pawns
        if (!(flags & MF_PAWN)) return 0;
        const bool white = code == WHITE_PAWN;
        const int fwd = white ? -16 : 16;
        const int seventh = white ? 5 : 10, second = white ? 10 : 5;
        const bool on_seventh = (from >> 4) == seventh;
        // Promotion exactly from the seventh rank, to a real piece.
        if (bool(flags & MF_PROMOTE) != on_seventh) return 0;
        if ((flags & MF_PROMOTE) && (to_piece < KNIGHT || to_piece > QUEEN)) return 0;
        if (flags & MF_ENPASSANT) {
            const int behind = to - fwd;
            const cell &v = board[behind];
            if (to != ep || (from >> 4) != (white ? 7 : 8)) return 0;
            if (to != from + fwd + 1 && to != from + fwd - 1) return 0;
            if (v.piece != (white ? BLACK_PAWN : WHITE_PAWN) || v.slot == 0 || v.slot > 15) return 0;
            const plist_entry &pe = piece_list[xside][v.slot];
            return pe.alive && pe.square == behind;
        }
        if (flags & MF_CAPTURE) return to == from + fwd + 1 || to == from + fwd - 1;
        if (flags & MF_DOUBLE)
            return (from >> 4) == second && to == from + 2 * fwd && board[from + fwd].piece == EMPTY;
        return to == from + fwd;
    }
    }
}
