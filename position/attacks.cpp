// Attack detection and the per-ply check and pin record of the side to move.
#include <cstdio>

#include "position/bitboards.h"
#include "position/position.h"

// The piece bits of knights and kings, whose attacks no piece can block.
constexpr uint8_t unblockable = piece_bit[KNIGHT] | piece_bit[KING];

// The slots of piece_slots[color] whose pieces stand where a vector reaches sq: the only
// ones an attack or pin test of sq can find, fewer than all of them in most positions.
static inline unsigned reachingslots(const Position &pos, int sq, int color) {
    unsigned slots = 0;
    for (uint64_t x = pos.occupied[color] & ~pos.pawns[color] & vector_reach[sq]; x; x &= x - 1)
        slots |= 1u << pos.board[evalbits::squareofbit(__builtin_ctzll(x))].slot;
    return slots & pos.piece_slots[color];
}

// Whether one of the pieces on the squares has a code among the piece bits.
static inline bool anycode(const Position &pos, uint64_t squares, uint8_t bits) {
    for (; squares; squares &= squares - 1)
        if (piece_bit[pos.board[evalbits::squareofbit(__builtin_ctzll(squares))].piece & 7] & bits)
            return true;
    return false;
}

int attackedthrough(const Position &pos, int sq, int color, uint64_t all) {
    // The first piece on each line through sq, a knight's jump or a king's step away.
    const int b = evalbits::bitindex(sq);
    const uint64_t pieces = pos.occupied[color] & ~pos.pawns[color];
    if (anycode(pos, evalbits::tables.knight[b] & pieces, piece_bit[KNIGHT]) ||
        anycode(pos, evalbits::tables.king[b] & pieces, piece_bit[KING]) ||
        anycode(pos, evalbits::bishopattack(b, all) & pieces, diagonal_bits) ||
        anycode(pos, evalbits::rookattack(b, all) & pieces, straight_bits))
        return 1;
    const int file = sq & 15;
    if (color == WHITE) {
        if (file != 4 && pos.board[sq + 15].piece == WHITE_PAWN) return 1;
        if (file == 11) return 0;
        return pos.board[sq + 17].piece == WHITE_PAWN;
    }
    if (file != 4 && pos.board[sq - 17].piece == BLACK_PAWN) return 1;
    if (file == 11) return 0;
    return pos.board[sq - 15].piece == BLACK_PAWN;
}

uint64_t attacksof(const Position &pos, int color) {
    const uint64_t all = pos.occupied[0] | pos.occupied[1];
    uint64_t a = color == WHITE ? pawnattacks<WHITE>(pos.pawns[WHITE])
                                : pawnattacks<BLACK>(pos.pawns[BLACK]);
    const plist_entry *list = pos.piece_list[color];
    for (unsigned slots = pos.piece_slots[color]; slots; slots &= slots - 1) {
        const int sq = list[__builtin_ctz(slots)].square;
        const int b = evalbits::bitindex(sq);
        const uint8_t bits = piece_bit[pos.board[sq].piece & 7];
        if (bits & piece_bit[KNIGHT]) a |= evalbits::tables.knight[b];
        if (bits & piece_bit[KING]) a |= evalbits::tables.king[b];
        if (bits & diagonal_bits) a |= evalbits::bishopattack(b, all);
        if (bits & straight_bits) a |= evalbits::rookattack(b, all);
    }
    return a;
}

int attacked(const Position &pos, int sq, int color) {
    if (color != WHITE && color != BLACK) {
        printf("Bad color board detect in attacked(): %d", color);
        return 0;
    }
    return attackedthrough(pos, sq, color, pos.occupied[0] | pos.occupied[1]);
}

void checkcondition(Position &pos) {
    if (pos.side != WHITE && pos.side != BLACK) {
        printf("Bad color board detect in checkcondition(): %d", pos.xside);
        return;
    }
    const int k = pos.piece_list[pos.side][0].square;
    const uint64_t all = pos.occupied[0] | pos.occupied[1];
    int pins = 0, piece_check = 0;
    {
        const plist_entry *list = pos.piece_list[pos.xside];
        for (unsigned slots = reachingslots(pos, k, pos.xside); slots; slots &= slots - 1) {
            const int s = list[__builtin_ctz(slots)].square;
            const uint8_t bits = piece_bit[pos.board[s].piece & 7];
            if (!(attack_vector[k - s + 128] & bits)) continue;
            const uint64_t blockers = between[s][k] & all;
            if ((bits & unblockable) || !blockers) {
                piece_check = 1;
                break;
            }
            // A blocked slider: one piece of ours alone on the line is pinned.
            if (!(blockers & (blockers - 1)) && (blockers & pos.occupied[pos.side])) ++pins;
        }
    }
    const int pawn_check = piece_check ? 2 : 1;
    int check = piece_check;
    const int file = k & 15;
    if (pos.xside == WHITE) {
        if (file != 4 && pos.board[k + 15].piece == WHITE_PAWN)
            check = pawn_check;
        else if (file != 11 && pos.board[k + 17].piece == WHITE_PAWN)
            check = pawn_check;
    } else {
        if (file != 4 && pos.board[k - 17].piece == BLACK_PAWN)
            check = pawn_check;
        else if (file != 11 && pos.board[k - 15].piece == BLACK_PAWN)
            check = pawn_check;
    }
    pos.x_attacks[pos.ply] = check + pins;
    pos.in_check[pos.side][pos.ply] = check;
}

king_guard kingguard(const Position &pos) {
    const int k = pos.piece_list[pos.side][0].square;
    const uint64_t all = pos.occupied[0] | pos.occupied[1];
    // A move other than the king's must capture or block every checker, so the evasion squares
    // are the intersection of each checker's own: none in double check.
    king_guard g{~0ULL, 0};
    const plist_entry *list = pos.piece_list[pos.xside];
    for (unsigned slots = reachingslots(pos, k, pos.xside); slots; slots &= slots - 1) {
        const int s = list[__builtin_ctz(slots)].square;
        const uint8_t bits = piece_bit[pos.board[s].piece & 7];
        if (!(attack_vector[k - s + 128] & bits)) continue;
        const uint64_t blockers = between[s][k] & all;
        if ((bits & unblockable) || !blockers)
            g.evasion &= between[s][k] | square_bit[s];
        else if (!(blockers & (blockers - 1)) && (blockers & pos.occupied[pos.side]))
            g.pinned |= blockers;
    }
    // The enemy pawns that would capture on k stand one row toward their own side of it.
    const int behind = pos.xside == WHITE ? 16 : -16;
    const uint8_t pawn = pos.xside == WHITE ? WHITE_PAWN : BLACK_PAWN;
    for (const int s : {k + behind - 1, k + behind + 1})
        if (pos.board[s].piece == pawn) g.evasion &= square_bit[s];
    return g;
}
