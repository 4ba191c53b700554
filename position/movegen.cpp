// Pseudo-legal move generation onto the move stack, with ordering scores set as moves are written.
#include <cstdio>

#include "position/bitboards.h"
#include "position/position.h"

namespace {

constexpr int knight_steps[8] = {-33, -31, -18, -14, 14, 18, 31, 33};
constexpr int king_steps[8] = {-16, 16, 1, -1, -15, -17, 17, 15};
constexpr int bishop_steps[4] = {-15, -17, 17, 15};
constexpr int rook_steps[4] = {-16, 1, 16, -1};
constexpr int queen_steps[8] = {-15, -17, 17, 15, -16, 1, 16, -1};
// ray[] direction index of each queen step, for the capture generator's ray test.
constexpr int queen_ray_index[8] = {4, 5, 6, 7, 0, 2, 1, 3};
constexpr uint8_t promotion_pieces[4] = {QUEEN, ROOK, BISHOP, KNIGHT};

// The generator writes each move through put(): onto the move stack with its ordering score, or
// into a count of the legal ones.
inline void put(move_entry *&out, int from, int to, int flags, int piece, int score) {
    out->m = makemoveword(from, to, flags, piece);
    out->score = score;
    ++out;
}

// A count of the legal moves put to it. With no check and no pin any move but a king's step, a
// castle or an en-passant capture is legal; otherwise (Guarded) the others must also keep to
// the king guard's squares and, when pinned, to the line from the king through them. A king's
// step is tested on the board with the king lifted off; castles and en-passant captures, which
// can expose the king in ways the masks do not show, are played and taken back.
template <bool Guarded> struct legal_count {
    Position &pos; // the position counted, whose castles and en-passant captures are played
    uint64_t n;
    int enemy, king;
    uint64_t without_king;
    king_guard guard;
};

inline bool playable(Position &pos, move m) {
    if (!makemove(pos, m)) return false;
    unmakemove(pos);
    return true;
}

inline bool guarded(const king_guard &g, int king, int from, int to) {
    if (!(g.evasion & square_bit[to])) return false;
    return !(g.pinned & square_bit[from]) ||
           step_toward[to - king + 128] == step_toward[from - king + 128];
}

template <bool Guarded>
inline void put(legal_count<Guarded> &c, int from, int to, int flags, int piece, int) {
    Position &pos = c.pos;
    // makemove refuses a move onto a king, so it is no legal move.
    if ((flags & MF_CAPTURE) && pos.board[to].piece == KING) return;
    if (flags & MF_KING)
        c.n += !attackedthrough(pos, to, c.enemy, c.without_king);
    else if (flags & (MF_CASTLE_SHORT | MF_CASTLE_LONG | MF_ENPASSANT))
        c.n += playable(pos, makemoveword(from, to, flags, piece));
    else
        c.n += !Guarded || guarded(c.guard, c.king, from, to);
}

inline int victim_score(const Position &pos, int to) {
    const int v = pos.board[to].piece;
    return piece_value[v] + victim_rank[v];
}

template <class Out> inline void promotions(Out &out, int from, int to) {
    for (uint8_t x : promotion_pieces)
        put(out, from, to, MF_PAWN | MF_PROMOTE, x, piece_value[x] - 100);
}

template <class Out> inline void promocaptures(const Position &pos, Out &out, int from, int to) {
    const int v = victim_score(pos, to);
    for (uint8_t x : promotion_pieces)
        put(out, from, to, MF_PAWN | MF_PROMOTE | MF_CAPTURE, x, v + piece_value[x] - 200);
}

inline void queencapture(const Position &pos, move_entry *&out, int from, int to) {
    put(out, from, to, MF_PAWN | MF_PROMOTE | MF_CAPTURE, QUEEN,
        victim_score(pos, to) + piece_value[QUEEN] - 200);
}

template <class Out>
inline void slide(const Position &pos, Out &out, int sq, int piece, const int *steps, int nsteps,
                  int enemy) {
    const int own_value = piece_value[piece];
    // Unrolled, each direction's step is a constant: 8 % fewer instructions in bulk perft.
#pragma GCC unroll 8
    for (int i = 0; i < nsteps; ++i) {
        const int d = steps[i];
        int t = sq + d;
        while (pos.board[t].piece == EMPTY) {
            put(out, sq, t, 0, piece, -1);
            t += d;
        }
        if (pos.board[t].color == enemy)
            put(out, sq, t, MF_CAPTURE, piece, victim_score(pos, t) - own_value);
    }
}

// Pawn moves of the side to move: fwd is the step toward promotion, seventh and second the rows
// from which it promotes and double-steps, and the two capture steps come in generation order.
template <class Out>
inline void pawnmoves(const Position &pos, Out &out, int sq, int code, int fwd, int seventh,
                      int second, int cap1, int cap2, int enemy) {
    const int row = sq >> 4;
    if (row == seventh) {
        if (pos.board[sq + fwd].piece == EMPTY) promotions(out, sq, sq + fwd);
        if (pos.board[sq + cap1].color == enemy) promocaptures(pos, out, sq, sq + cap1);
        if (pos.board[sq + cap2].color == enemy) promocaptures(pos, out, sq, sq + cap2);
        return;
    }
    if (pos.board[sq + fwd].piece == EMPTY) {
        put(out, sq, sq + fwd, MF_PAWN, code, -1);
        if (row == second && pos.board[sq + 2 * fwd].piece == EMPTY)
            put(out, sq, sq + 2 * fwd, MF_PAWN | MF_DOUBLE, code, -1);
    }
    if (pos.board[sq + cap1].color == enemy)
        put(out, sq, sq + cap1, MF_PAWN | MF_CAPTURE, code, victim_score(pos, sq + cap1) - 100);
    if (pos.board[sq + cap2].color == enemy)
        put(out, sq, sq + cap2, MF_PAWN | MF_CAPTURE, code, victim_score(pos, sq + cap2) - 100);
}

template <class Out> inline void enpassant(const Position &pos, Out &out) {
    if (!pos.ep) return;
    if (pos.side == WHITE) {
        if (pos.board[pos.ep + 17].piece == WHITE_PAWN)
            put(out, pos.ep + 17, pos.ep, MF_PAWN | MF_CAPTURE | MF_ENPASSANT, WHITE_PAWN, 1);
        if (pos.board[pos.ep + 15].piece == WHITE_PAWN)
            put(out, pos.ep + 15, pos.ep, MF_PAWN | MF_CAPTURE | MF_ENPASSANT, WHITE_PAWN, 1);
    } else {
        if (pos.board[pos.ep - 15].piece == BLACK_PAWN)
            put(out, pos.ep - 15, pos.ep, MF_PAWN | MF_CAPTURE | MF_ENPASSANT, BLACK_PAWN, 1);
        if (pos.board[pos.ep - 17].piece == BLACK_PAWN)
            put(out, pos.ep - 17, pos.ep, MF_PAWN | MF_CAPTURE | MF_ENPASSANT, BLACK_PAWN, 1);
    }
}

// The castles of the side to move whose right it keeps and whose squares are empty, the short
// one first; whether the king's path is attacked is makemove's to test.
template <class Out> inline void castles(const Position &pos, Out &out) {
    const int c = pos.side, r = castleright(c, false);
    const unsigned rights = pos.castle >> r;
    if (!(rights & 3)) return;
    const uint64_t all = pos.occupied[0] | pos.occupied[1];
    if ((rights & 1) && !(all & pos.castle_rules.clear[r]))
        put(out, pos.castle_rules.king_home[c], pos.castle_rules.word_to[r], MF_CASTLE_SHORT, KING,
            -1);
    if ((rights & 2) && !(all & pos.castle_rules.clear[r + 1]))
        put(out, pos.castle_rules.king_home[c], pos.castle_rules.word_to[r + 1], MF_CASTLE_LONG,
            KING, -1);
}

// The captures of a slider among hits, its attack set's enemy pieces, along
// queen_steps[First..Last) in that order: each ray holds at most one of them, the first piece on
// it.
template <int First, int Last>
inline void slidercaptures(const Position &pos, move_entry *&out, int sq, int piece,
                           uint64_t hits) {
    if (!hits) return;
    const int own_value = piece_value[piece];
    if (!(hits & (hits - 1))) { // one capture: no order to keep
        const int t = evalbits::squareofbit(__builtin_ctzll(hits));
        put(out, sq, t, MF_CAPTURE, piece, victim_score(pos, t) - own_value);
        return;
    }
#pragma GCC unroll 8
    for (int i = First; i < Last; ++i) {
        const uint64_t hit = ray[sq][queen_ray_index[i]] & hits;
        if (hit) {
            const int t = evalbits::squareofbit(__builtin_ctzll(hit));
            put(out, sq, t, MF_CAPTURE, piece, victim_score(pos, t) - own_value);
        }
    }
}

// The captures of the piece on sq, its attack set read from the bitboard tables; all is the
// occupancy and targets the enemy's pieces.
[[gnu::always_inline]] inline void piececaptures(const Position &pos, move_entry *&out, int sq,
                                                 uint64_t all, uint64_t targets) {
    using namespace evalbits;
    const int c = pos.board[sq].piece;
    const int enemy = pos.xside;
    const int b = bitindex(sq);
    switch (c) {
    case EMPTY: return;
    case KNIGHT:
        // The jumps run from the lowest square to the highest: from the highest bit down.
        for (uint64_t t = tables.knight[b] & targets; t; t ^= 1ull << (63 - __builtin_clzll(t))) {
            const int to = squareofbit(63 - __builtin_clzll(t));
            put(out, sq, to, MF_CAPTURE, KNIGHT, victim_score(pos, to) - piece_value[KNIGHT]);
        }
        return;
    case BISHOP: slidercaptures<0, 4>(pos, out, sq, BISHOP, bishopattack(b, all) & targets); return;
    case ROOK: slidercaptures<4, 8>(pos, out, sq, ROOK, rookattack(b, all) & targets); return;
    case QUEEN:
        slidercaptures<0, 8>(pos, out, sq, QUEEN,
                             (bishopattack(b, all) | rookattack(b, all)) & targets);
        return;
    case KING: {
        const uint64_t t = tables.king[b] & targets;
        if (!t) return;
        for (int d : king_steps)
            if (square_bit[sq + d] & t)
                put(out, sq, sq + d, MF_KING | MF_CAPTURE, KING, victim_score(pos, sq + d) - 1500);
        return;
    }
    case WHITE_PAWN:
    case BLACK_PAWN: {
        const bool white = c == WHITE_PAWN;
        const int fwd = white ? -16 : 16, cap1 = white ? -15 : 17, cap2 = white ? -17 : 15;
        if ((sq >> 4) == (white ? 5 : 10)) {
            if (pos.board[sq + fwd].piece == EMPTY)
                put(out, sq, sq + fwd, MF_PAWN | MF_PROMOTE, QUEEN, piece_value[QUEEN] - 100);
            if (pos.board[sq + cap1].color == enemy) queencapture(pos, out, sq, sq + cap1);
            if (pos.board[sq + cap2].color == enemy) queencapture(pos, out, sq, sq + cap2);
            return;
        }
        if (pos.board[sq + cap1].color == enemy)
            put(out, sq, sq + cap1, MF_PAWN | MF_CAPTURE, c, victim_score(pos, sq + cap1) - 100);
        if (pos.board[sq + cap2].color == enemy)
            put(out, sq, sq + cap2, MF_PAWN | MF_CAPTURE, c, victim_score(pos, sq + cap2) - 100);
        return;
    }
    default: printf("Bad piece name.\n"); return;
    }
}

inline bool sidevalid(const Position &pos) {
    if (pos.side == WHITE || pos.side == BLACK) return true;
    printf("Bad side to move (neither black nor white).\n");
    return false;
}

// Every pseudo-legal move of side, put to out.
template <class Out> void generate(const Position &pos, Out &out) {
    if (!sidevalid(pos)) return;
    const int enemy = pos.xside;
    const plist_entry *list = pos.piece_list[pos.side];
    for (int i = 0; i < 16; ++i) {
        if (!list[i].alive) continue;
        const int sq = list[i].square;
        switch (pos.board[sq].piece) {
        case EMPTY: break;
        case KNIGHT:
            for (int d : knight_steps) {
                const int t = sq + d;
                if (pos.board[t].piece == EMPTY)
                    put(out, sq, t, 0, KNIGHT, -1);
                else if (pos.board[t].color == enemy)
                    put(out, sq, t, MF_CAPTURE, KNIGHT, victim_score(pos, t) - piece_value[KNIGHT]);
            }
            break;
        case BISHOP: slide(pos, out, sq, BISHOP, bishop_steps, 4, enemy); break;
        case ROOK: slide(pos, out, sq, ROOK, rook_steps, 4, enemy); break;
        case QUEEN: slide(pos, out, sq, QUEEN, queen_steps, 8, enemy); break;
        case KING:
            for (int d : king_steps) {
                const int t = sq + d;
                if (pos.board[t].piece == EMPTY)
                    put(out, sq, t, MF_KING, KING, -1);
                else if (pos.board[t].color == enemy)
                    put(out, sq, t, MF_KING | MF_CAPTURE, KING, victim_score(pos, t) - 1500);
            }
            break;
        case WHITE_PAWN: pawnmoves(pos, out, sq, WHITE_PAWN, -16, 5, 10, -15, -17, enemy); break;
        case BLACK_PAWN: pawnmoves(pos, out, sq, BLACK_PAWN, 16, 10, 5, 17, 15, enemy); break;
        default: printf("Bad piece name.\n"); break;
        }
    }
    castles(pos, out);
    enpassant(pos, out);
}

constexpr uint64_t RANK_7_BITS = 0x00FF000000000000ull, RANK_2_BITS = 0x000000000000FF00ull;

// The slots of colour C's pawns that attack an enemy piece or stand on their seventh rank: the
// only pawns that give a capture or a promotion.
template <int C> inline unsigned activepawnslotsof(const Position &pos) {
    // A pawn attacks a piece from the squares an enemy pawn there would attack.
    uint64_t active = pos.pawns[C] & (pawnattacks<C ^ 1>(pos.occupied[C ^ 1]) |
                                      (C == WHITE ? RANK_7_BITS : RANK_2_BITS));
    unsigned slots = 0;
    for (; active; active &= active - 1)
        slots |= 1u << pos.board[square_of[63 - __builtin_ctzll(active)]].slot;
    return slots;
}

inline unsigned activepawnslots(const Position &pos) {
    return pos.side == WHITE ? activepawnslotsof<WHITE>(pos) : activepawnslotsof<BLACK>(pos);
}

} // namespace

void genmoves(Position &pos) {
    move_entry *out = pos.move_stack + pos.first_move[pos.ply];
    generate(pos, out);
    pos.first_move[pos.ply + 1] = int(out - pos.move_stack);
}

uint64_t countlegalmoves(Position &pos) {
    if (!sidevalid(pos)) return 0;
    const int king = pos.piece_list[pos.side][0].square;
    const uint64_t without_king = (pos.occupied[0] | pos.occupied[1]) ^ square_bit[king];
    if (pos.x_attacks[pos.ply] == 0) {
        legal_count<false> c{pos, 0, pos.xside, king, without_king, {}};
        generate(pos, c);
        return c.n;
    }
    legal_count<true> c{pos, 0, pos.xside, king, without_king, kingguard(pos)};
    generate(pos, c);
    return c.n;
}

void gencaptures(Position &pos) {
    move_entry *out = pos.move_stack + pos.first_move[pos.ply];
    if (!sidevalid(pos)) {
        pos.first_move[pos.ply + 1] = pos.first_move[pos.ply];
        return;
    }
    // The pieces in any slot and the pawns that can capture or promote, in slot order.
    const plist_entry *list = pos.piece_list[pos.side];
    const uint64_t all = pos.occupied[0] | pos.occupied[1], targets = pos.occupied[pos.xside];
    for (unsigned s = pos.piece_slots[pos.side] | activepawnslots(pos); s; s &= s - 1)
        piececaptures(pos, out, list[__builtin_ctz(s)].square, all, targets);
    enpassant(pos, out);
    pos.first_move[pos.ply + 1] = int(out - pos.move_stack);
}

int legalmoves(Position &pos, move out[MOVES_PER_PLY]) {
    pos.ply = 0;
    pos.first_move[0] = 0;
    genmoves(pos);
    checkcondition(pos);
    int n = 0;
    for (int i = pos.first_move[0]; i < pos.first_move[1]; ++i) {
        const move m = pos.move_stack[i].m;
        if (!makemove(pos, m)) continue;
        unmakemove(pos);
        out[n++] = m;
    }
    return n;
}
