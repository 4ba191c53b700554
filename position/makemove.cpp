// Making and unmaking moves with incremental updates, the legality filter and move validation.
#include <cstdio>

#include "position/position.h"

namespace {

constexpr int ROW = 16;         // one row up or down the 16-wide board
constexpr uint8_t NO_SLOT = 16; // the slot of a cell that holds no piece

inline void clearcell(Position &pos, int sq) {
    pos.board[sq] = cell{EMPTY, NO_SLOT, NEUTRAL};
}

// Puts back what makemove changed before its king-safety test refused the move.
[[gnu::noinline]] void takeback(Position &pos, int from, int to, int flags, int p, int i, int s,
                                int capsq, const hist_rec &h) {
    const int x = s ^ 1;
    pos.board[from] = cell{uint8_t(p), uint8_t(i), uint8_t(s)};
    clearcell(pos, to);
    pos.piece_list[s][i].square = uint8_t(from);
    pos.occupied[s] = h.occupied[s];
    if (flags & MF_CAPTURE) {
        pos.board[capsq] = cell{h.cap_piece, h.cap_slot, uint8_t(x)};
        pos.piece_list[x][h.cap_slot] = plist_entry{uint8_t(capsq), 1};
        pos.occupied[x] = h.occupied[x];
        pos.piece_slots[x] = h.piece_slots;
    }
}

// Takes the captured piece off the board, saving in h what takeback and unmakemove restore.
[[gnu::always_inline]] inline uint8_t liftvictim(Position &pos, int capsq, int x, hist_rec &h) {
    const uint8_t cap_piece = pos.board[capsq].piece;
    const uint8_t cap_slot = pos.board[capsq].slot;
    const uint64_t occ_x = pos.occupied[x];
    h.cap_piece = cap_piece;
    h.cap_slot = cap_slot;
    h.cap_color = uint8_t(x);
    h.occupied[x] = occ_x;
    h.piece_slots = pos.piece_slots[x];
    clearcell(pos, capsq);
    pos.piece_list[x][cap_slot].alive = 0;
    pos.piece_slots[x] &= uint16_t(~(1u << cap_slot));
    pos.occupied[x] = occ_x ^ square_bit[capsq];
    return cap_piece;
}

// Puts the mover's piece (already the promoted one for a promotion) on its target square.
[[gnu::always_inline]] inline void placemover(Position &pos, int from, int to, int to_piece, int i,
                                              int s, uint64_t occ_s) {
    pos.board[to] = cell{uint8_t(to_piece), uint8_t(i), uint8_t(s)};
    pos.piece_list[s][i].square = uint8_t(to);
    clearcell(pos, from);
    pos.occupied[s] = (occ_s | square_bit[to]) ^ square_bit[from];
}

// x_attacks counts the check too, so it alone says whether a pin or check can matter.
[[gnu::always_inline]] inline bool kingexposed(const Position &pos, int pl, int flags, int s,
                                               int x) {
    return (pos.x_attacks[pl] | (flags & (MF_KING | MF_ENPASSANT))) &&
           attacked(pos, pos.piece_list[s][0].square, x);
}

// Saves the game-state scalars the move is about to change, for unmakemove.
[[gnu::always_inline]] inline void saverecord(hist_rec &h, move m, int p, uint8_t old_castle,
                                              uint8_t old_ep, int old_fifty) {
    h.castle = old_castle;
    h.moved_piece = uint8_t(p);
    h.move = m;
    h.ep = old_ep;
    h.fifty = old_fifty;
}

// Drops the rights whose king or rook leaves or is captured, and the old en-passant square;
// hands back the key with both changes.
[[gnu::always_inline]] inline uint64_t
droprightsandep(Position &pos, int from, int to, uint8_t old_castle, uint8_t old_ep, uint64_t key) {
    const uint8_t new_castle = old_castle & pos.castle_rules.kept[from] & pos.castle_rules.kept[to];
    if (new_castle != old_castle) {
        pos.castle = new_castle;
        key ^= zobrist_castle[old_castle] ^ zobrist_castle[new_castle];
    }
    // With no en-passant square the key holds zobrist_ep[0], so only a real square changes it.
    if (old_ep) {
        key ^= zobrist_ep_sq[old_ep] ^ zobrist_ep_sq[0];
        pos.ep = 0;
    }
    return key;
}

// The move is made: the other side is to move, one ply on.
[[gnu::always_inline]] inline void passturn(Position &pos, int pl, int s) {
    pos.ply = pl + 1;
    ++pos.hply;
    pos.side = s ^ 1;
    pos.xside = s;
}

// Whether the king of colour s may cross from its home to its castle target: out of check, and
// no square it passes over or lands on attacked with king and rook lifted, so that a rook that
// shields the target along the rank shields it no longer (a king that stays where it stands
// lands on its home).
[[gnu::always_inline]] inline bool kingpathsafe(const Position &pos, int from, int to, int rook,
                                                int s, int pl) {
    if (pos.in_check[s][pl]) return false;
    const uint64_t all = (pos.occupied[0] | pos.occupied[1]) ^ square_bit[from] ^ square_bit[rook];
    const int step = to > from ? 1 : -1;
    for (int sq = from == to ? to : from + step;; sq += step) {
        if (attackedthrough(pos, sq, s ^ 1, all)) return false;
        if (sq == to) return true;
    }
}

// The right of castle word m of colour s when it may be played: its king and rook at home (no
// generated word has them elsewhere) and the king's path safe; -1 when it may not.
[[gnu::always_inline]] inline int playablecastle(const Position &pos, move m, int s, int pl) {
    const int from = move_from(m), r = castleright(s, (move_flags(m) & MF_CASTLE_LONG) != 0);
    if (move_to(m) != pos.castle_rules.word_to[r]) {
        printf("Bad castle request.\n");
        return -1;
    }
    const int rook_from = pos.castle_rules.rook_home[r];
    const cell &king = pos.board[from], &rook = pos.board[rook_from];
    if (from != pos.castle_rules.king_home[s] || king.piece != KING || king.color != s ||
        rook.piece != ROOK || rook.color != s)
        return -1;
    return kingpathsafe(pos, from, castle_king_to[r], rook_from, s, pl) ? r : -1;
}

// The rook's part of a castle in standard chess, whose king and rook squares never meet: refuses
// a castle that may not be played; otherwise moves the rook and hands back the key and occupancy
// changes. The king moves as any mover does.
struct rook_shift {
    int ok;
    uint64_t key, occ;
};
[[gnu::noinline]] rook_shift castlerookmove(Position &pos, move m, int s, int pl) {
    const int r = playablecastle(pos, m, s, pl);
    if (r < 0) return {0, 0, 0};
    const int rook_from = pos.castle_rules.rook_home[r], rook_to = castle_rook_to[r];
    const cell rook = pos.board[rook_from];
    pos.castled |= uint8_t(1u << r);
    pos.board[rook_to] = rook;
    clearcell(pos, rook_from);
    pos.piece_list[s][rook.slot].square = uint8_t(rook_to);
    return {1, zobrist_sq[s][ROOK][rook_from] ^ zobrist_sq[s][ROOK][rook_to],
            square_bit[rook_to] ^ square_bit[rook_from]};
}

// Moves the king and the rook of colour s, both lifted before either is placed, since in
// Chess960 each may land where the other stood or stay where it is.
[[gnu::always_inline]] inline void shiftcastlers(Position &pos, int s, int king_from, int king_to,
                                                 int rook_from, int rook_to) {
    const cell king = pos.board[king_from], rook = pos.board[rook_from];
    clearcell(pos, king_from);
    clearcell(pos, rook_from);
    pos.board[king_to] = king;
    pos.board[rook_to] = rook;
    pos.piece_list[s][0].square = uint8_t(king_to);
    pos.piece_list[s][rook.slot].square = uint8_t(rook_to);
}

// Plays a Chess960 castle but for passing the turn, which makemove does on every path so that
// the code around it knows ply, hply and side after any move.
[[gnu::noinline]] int makecastle(Position &pos, move m) {
    const int from = move_from(m), s = pos.side;
    const int r = playablecastle(pos, m, s, pos.ply);
    if (r < 0) return 0;
    const int to = castle_king_to[r];
    const int rook_from = pos.castle_rules.rook_home[r], rook_to = castle_rook_to[r];
    hist_rec &h = pos.game_history[pos.hply];
    h.hash = pos.hash_key;
    h.castled = pos.castled;
    h.occupied[s] = pos.occupied[s];
    shiftcastlers(pos, s, from, to, rook_from, rook_to);
    pos.occupied[s] = (pos.occupied[s] ^ square_bit[from] ^ square_bit[rook_from]) |
                      square_bit[to] | square_bit[rook_to];
    pos.castled |= uint8_t(1u << r);
    const uint8_t old_castle = pos.castle, old_ep = pos.ep;
    const int old_fifty = pos.fifty;
    saverecord(h, m, KING, old_castle, old_ep, old_fifty);
    const uint64_t key = droprightsandep(pos, from, rook_from, old_castle, old_ep, pos.hash_key);
    pos.fifty = old_fifty + 1;
    pos.hash_key = key ^ zobrist_side ^ zobrist_sq[s][KING][from] ^ zobrist_sq[s][KING][to] ^
                   zobrist_sq[s][ROOK][rook_from] ^ zobrist_sq[s][ROOK][rook_to];
    return 1;
}

// Takes back the castle of colour s that h records.
[[gnu::noinline]] void unmakecastle(Position &pos, const hist_rec &h, int s) {
    const int from = move_from(h.move);
    const int r = castleright(s, (move_flags(h.move) & MF_CASTLE_LONG) != 0);
    const int to = castle_king_to[r];
    const int rook_from = pos.castle_rules.rook_home[r], rook_to = castle_rook_to[r];
    shiftcastlers(pos, s, to, from, rook_to, rook_from);
    pos.occupied[s] = h.occupied[s];
}

// A double step leaves the square it passed over as the en-passant target.
[[gnu::always_inline]] inline uint64_t setep(Position &pos, int to, int s, uint64_t key) {
    const int e = s == WHITE ? to + ROW : to - ROW;
    pos.ep = uint8_t(e);
    return key ^ zobrist_ep_sq[e] ^ zobrist_ep_sq[0];
}

// Moves the pawn in the mover's pawn set and the pawn key; a promoted pawn leaves the set.
[[gnu::always_inline]] inline uint64_t movepawn(Position &pos, int from, int to, int flags, int p,
                                                int s, uint64_t pawns_s, uint64_t pkey) {
    uint64_t ps = pawns_s ^ square_bit[from];
    pkey ^= zobrist_sq[s][p][from];
    if (!(flags & MF_PROMOTE)) {
        ps |= square_bit[to];
        pkey ^= zobrist_sq[s][p][to];
    }
    pos.pawns[s] = ps;
    return pkey;
}

// Takes the captured piece out of the victim's counts, material, key and pawn set.
[[gnu::always_inline]] inline uint64_t losevictim(Position &pos, int capsq, uint8_t cap_piece,
                                                  int x, hist_rec &h, uint64_t key,
                                                  uint64_t &pkey) {
    h.cap_square = uint8_t(capsq);
    --pos.piece_count[x][cap_piece];
    key ^= zobrist_sq[x][cap_piece][capsq];
    pos.material[x] -= piece_value[cap_piece];
    const uint64_t pawns_x = pos.pawns[x];
    if (pawns_x & square_bit[capsq]) pkey ^= zobrist_sq[x][cap_piece][capsq];
    pos.pawns[x] = pawns_x & ~square_bit[capsq];
    return key;
}

// A promotion turns the pawn's slot into a piece's: material, counts and attacking slots.
[[gnu::always_inline]] inline void promote(Position &pos, int p, int to_piece, int i, int s) {
    pos.material[s] += piece_value[to_piece] - piece_value[p];
    --pos.piece_count[s][p];
    ++pos.piece_count[s][to_piece];
    pos.piece_slots[s] |= uint16_t(1u << i);
}

// Material, counts and pawns change only on captures and pawn moves, and only those moves
// save them for unmakemove; hands back the key with the changes made here.
[[gnu::always_inline]] inline uint64_t captureorpawnmove(Position &pos, int from, int to, int flags,
                                                         int to_piece, int p, int i, int s,
                                                         int capsq, uint8_t cap_piece, hist_rec &h,
                                                         uint64_t key) {
    const int x = s ^ 1;
    pos.fifty = 0;
    h.material[s] = pos.material[s];
    h.material[x] = pos.material[x];
    const uint64_t pawns_s = pos.pawns[s];
    h.pawns[s] = pawns_s;
    h.pawns[x] = pos.pawns[x];
    uint64_t pkey = pos.pawn_key;
    h.pawn_key = pkey;
    if (flags & MF_DOUBLE) key = setep(pos, to, s, key);
    if (flags & MF_PAWN) pkey = movepawn(pos, from, to, flags, p, s, pawns_s, pkey);
    if (flags & MF_CAPTURE) key = losevictim(pos, capsq, cap_piece, x, h, key, pkey);
    if (to_piece != p) promote(pos, p, to_piece, i, s);
    pos.pawn_key = pkey;
    return key;
}
// The moving piece is the one the word names (or a pawn promoting) and stands in the side's
// list at the origin.
[[gnu::always_inline]] inline bool moverlisted(const Position &pos, const cell &f, int from,
                                               int code, int flags, int to_piece) {
    const bool pawn = code == WHITE_PAWN || code == BLACK_PAWN;
    if (to_piece != code && !(pawn && (flags & MF_PROMOTE))) return false;
    // A cell holding a piece always has a slot below 16.
    if ((code == KING) != (f.slot == 0)) return false;
    const plist_entry &e = pos.piece_list[pos.side][f.slot];
    return e.alive && e.square == from;
}

// A capture's target holds a listed enemy piece other than the king (empty for en passant);
// a castle's may hold one of the mover's own (in Chess960 its rook), the rest is validcastle's
// to judge; any other move's target is empty. Every target fitting is on the board.
[[gnu::always_inline]] inline bool targetfits(const Position &pos, const cell &t, int to,
                                              int flags) {
    if (!(flags & MF_CAPTURE))
        return t.color == NEUTRAL ||
               ((flags & (MF_CASTLE_SHORT | MF_CASTLE_LONG)) && t.color == pos.side);
    if (flags & MF_ENPASSANT) return t.piece == EMPTY;
    if (t.color != pos.xside || t.slot == 0) return false;
    const plist_entry &v = pos.piece_list[pos.xside][t.slot];
    return v.alive && v.square == to;
}

[[gnu::always_inline]] inline bool squareempty(const Position &pos, int sq) {
    return pos.board[sq].piece == EMPTY;
}

// A castle of the side to move from its king's home to the wing's word target, its right kept
// and the squares king and rook cross empty but for the two of them.
[[gnu::always_inline]] inline int validcastle(const Position &pos, int from, int to, int flags,
                                              uint64_t all) {
    if (flags != MF_CASTLE_SHORT && flags != MF_CASTLE_LONG) return 0;
    const int r = castleright(pos.side, flags == MF_CASTLE_LONG);
    return from == pos.castle_rules.king_home[pos.side] && to == pos.castle_rules.word_to[r] &&
           (pos.castle & (1 << r)) && !(all & pos.castle_rules.clear[r]);
}

[[gnu::always_inline]] inline int validking(const Position &pos, int from, int to, int flags,
                                            uint64_t all) {
    if (flags & MF_KING)
        return (flags & ~(MF_KING | MF_CAPTURE)) == 0 &&
               (attack_vector[to - from + 128] & piece_bit[KING]);
    return validcastle(pos, from, to, flags, all);
}

// Only the generator's own combinations: step, double step, capture, en passant, promotion
// and promotion with capture.
[[gnu::always_inline]] inline bool pawnflags(int flags) {
    switch (flags) {
    case MF_PAWN:
    case MF_PAWN | MF_DOUBLE:
    case MF_PAWN | MF_CAPTURE:
    case MF_PAWN | MF_CAPTURE | MF_ENPASSANT:
    case MF_PAWN | MF_PROMOTE:
    case MF_PAWN | MF_PROMOTE | MF_CAPTURE: return true;
    default: return false;
    }
}

// En passant onto the side's en-passant square, diagonally from the fifth rank, past a listed
// enemy pawn.
[[gnu::always_inline]] inline int validenpassant(const Position &pos, int from, int to, int fwd,
                                                 bool white) {
    const int fifth = white ? 5 : 4;
    if (to != pos.ep || rank_of(from) != fifth) return 0;
    if (to != from + fwd + 1 && to != from + fwd - 1) return 0;
    const int behind = to - fwd;
    const cell &v = pos.board[behind];
    if (v.piece != (white ? BLACK_PAWN : WHITE_PAWN) || v.slot == 0) return 0;
    const plist_entry &pe = pos.piece_list[pos.xside][v.slot];
    return pe.alive && pe.square == behind;
}

[[gnu::always_inline]] inline int validpawn(const Position &pos, int code, int from, int to,
                                            int flags, int to_piece) {
    if (!pawnflags(flags)) return 0;
    const bool white = code == WHITE_PAWN;
    const int fwd = white ? -ROW : ROW;
    const int seventh = white ? 7 : 2, second = white ? 2 : 7;
    // Promotion exactly from the seventh rank, to a real piece.
    if (bool(flags & MF_PROMOTE) != (rank_of(from) == seventh)) return 0;
    if ((flags & MF_PROMOTE) && (to_piece < KNIGHT || to_piece > QUEEN)) return 0;
    if (flags & MF_ENPASSANT) return validenpassant(pos, from, to, fwd, white);
    if (flags & MF_CAPTURE) return to == from + fwd + 1 || to == from + fwd - 1;
    if (flags & MF_DOUBLE)
        return rank_of(from) == second && to == from + 2 * fwd && squareempty(pos, from + fwd);
    return to == from + fwd;
}

} // namespace

// Byte stores into cells and lists may alias any global, so the hot paths below keep the
// game-state scalars they need in locals and write them back once.
int makemove(Position &pos, move m) {
    const int from = move_from(m), to = move_to(m), flags = move_flags(m), to_piece = move_piece(m);
    if (pos.board[to].piece == KING) return 0;
    const int s = pos.side, x = s ^ 1, pl = pos.ply;
    hist_rec &h = pos.game_history[pos.hply];
    uint64_t key = pos.hash_key;
    uint64_t occ_s = pos.occupied[s];
    h.hash = key;
    h.castled = pos.castled;
    h.occupied[s] = occ_s;

    if (flags & (MF_CASTLE_SHORT | MF_CASTLE_LONG)) [[unlikely]] {
        if (pos.castle_rules.chess960) {
            if (!makecastle(pos, m)) return 0;
            passturn(pos, pl, s);
            return 1;
        }
        const rook_shift r = castlerookmove(pos, m, s, pl);
        if (!r.ok) return 0;
        key ^= r.key;
        occ_s ^= r.occ;
    }

    const int p = pos.board[from].piece, i = pos.board[from].slot;
    int capsq = to;
    uint8_t cap_piece = 0;
    if (flags & MF_CAPTURE) {
        if (flags & MF_ENPASSANT) capsq = s == BLACK ? to - ROW : to + ROW;
        cap_piece = liftvictim(pos, capsq, x, h);
    }
    placemover(pos, from, to, to_piece, i, s, occ_s);
    if (kingexposed(pos, pl, flags, s, x)) {
        takeback(pos, from, to, flags, p, i, s, capsq, h);
        return 0;
    }

    const uint8_t old_castle = pos.castle, old_ep = pos.ep;
    const int old_fifty = pos.fifty;
    saverecord(h, m, p, old_castle, old_ep, old_fifty);
    key = droprightsandep(pos, from, to, old_castle, old_ep, key);
    if (flags & (MF_CAPTURE | MF_PAWN))
        key = captureorpawnmove(pos, from, to, flags, to_piece, p, i, s, capsq, cap_piece, h, key);
    else
        pos.fifty = old_fifty + 1;
    pos.hash_key = key ^ zobrist_side ^ zobrist_sq[s][p][from] ^ zobrist_sq[s][to_piece][to];
    passturn(pos, pl, s);
    return 1;
}

void unmakemove(Position &pos) {
    const int hp = pos.hply - 1, pl = pos.ply - 1;
    const int x = pos.side, s = x ^ 1; // the mover becomes the side to move again
    pos.ply = pl;
    pos.hply = hp;
    pos.side = s;
    pos.xside = x;
    const hist_rec &h = pos.game_history[hp];
    const move m = h.move;
    const int from = move_from(m), to = move_to(m), flags = move_flags(m);
    pos.hash_key = h.hash;
    pos.castled = h.castled;
    pos.castle = h.castle;
    pos.ep = h.ep;
    pos.fifty = h.fifty;
    if (flags & (MF_CASTLE_SHORT | MF_CASTLE_LONG)) [[unlikely]]
        return unmakecastle(pos, h, s);
    const cell moved = pos.board[to];
    cell back = moved; // the same slot and colour: one byte differs
    back.piece = h.moved_piece;
    pos.board[from] = back;
    clearcell(pos, to);
    pos.piece_list[s][moved.slot].square = uint8_t(from);
    pos.occupied[s] = h.occupied[s];
    if (flags & (MF_CAPTURE | MF_PAWN)) {
        pos.material[s] = h.material[s];
        pos.material[x] = h.material[x];
        ++pos.piece_count[s][h.moved_piece];
        --pos.piece_count[s][moved.piece];
        pos.pawns[s] = h.pawns[s];
        pos.pawns[x] = h.pawns[x];
        pos.pawn_key = h.pawn_key;
        if (moved.piece != h.moved_piece) pos.piece_slots[s] &= uint16_t(~(1u << moved.slot));
    }
    if (flags & MF_CAPTURE) {
        const uint8_t cs = h.cap_square, cp = h.cap_piece, slot = h.cap_slot;
        pos.board[cs] = cell{cp, slot, h.cap_color};
        pos.piece_list[x][slot] = plist_entry{cs, 1};
        ++pos.piece_count[x][cp];
        pos.occupied[x] = h.occupied[x];
        pos.piece_slots[x] = h.piece_slots;
    }
}

int validmove(const Position &pos, move m) {
    const int from = move_from(m), to = move_to(m), flags = move_flags(m), to_piece = move_piece(m);
    const cell &f = pos.board[from], &t = pos.board[to];
    if (f.color != pos.side || t.piece == KING) return 0;
    const int code = f.piece;
    if (code == EMPTY || code == OFFBOARD) return 0;
    if (code > KING) {
        printf("Unexpected piece name.\n");
        return 0;
    }
    if (!moverlisted(pos, f, from, code, flags, to_piece) || !targetfits(pos, t, to, flags))
        return 0;

    const uint64_t all = pos.occupied[0] | pos.occupied[1];
    const uint8_t vec = attack_vector[to - from + 128];
    switch (code) {
    case KNIGHT: return (flags & ~MF_CAPTURE) == 0 && (vec & piece_bit[KNIGHT]);
    case BISHOP:
    case ROOK:
    case QUEEN:
        return (flags & ~MF_CAPTURE) == 0 && (vec & piece_bit[code]) && !(between[from][to] & all);
    case KING: return validking(pos, from, to, flags, all);
    default: return validpawn(pos, code, from, to, flags, to_piece);
    }
}
