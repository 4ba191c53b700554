// Attack maps of both colours, the square colours of bishops and the pawn census.
//
// Each piece's attack set is built as a bitboard (slides stop at the first occupied square),
// the pawns' as two shifted sets (on occupied squares only); the counts add them bit-sliced.
#include <cstdio>

#include "eval/bitboards.h"
#include "eval/eval.h"
#include "position/position.h"

attack_count attack_counts[2];
uint64_t attacked_by[2];
uint64_t defended_by[2];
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

namespace evalbits {
uint64_t piece_sets[2][8];
uint16_t odd_slots[2];
} // namespace evalbits

namespace {

using namespace evalbits;

constexpr uint64_t LIGHT_SQUARES = [] {
    uint64_t light = 0;
    for (int s = 0; s < 64; ++s)
        if (((s >> 3) + (s & 7)) % 2 == 0) light |= 1ull << (63 - s); // as square_color
    return light;
}();

// The per-type squares of one colour, gathered in registers while its slots are walked.
struct gathered {
    uint64_t set[8] = {};
};

// The attack set of the piece on sq; its square joins the set of its code (codes that are not
// pieces attack nothing and join no set). Constant indices let the sets live in registers. A
// king or an unknown code marks its slot in odd, which the king's own slot never reaches here.
EVAL_INLINE uint64_t pieceattack(int sq, uint64_t occ, gathered &g, unsigned &odd, unsigned slot) {
    const int b = bitindex(sq);
    const uint64_t bit = 1ull << b;
    switch (board[sq].piece) {
    case WHITE_PAWN: g.set[WHITE_PAWN] |= bit; return tables.pawn[WHITE][b] & occ;
    case BLACK_PAWN: g.set[BLACK_PAWN] |= bit; return tables.pawn[BLACK][b] & occ;
    case KNIGHT: g.set[KNIGHT] |= bit; return tables.knight[b];
    case BISHOP: g.set[BISHOP] |= bit; return bishopattack(b, occ);
    case ROOK: g.set[ROOK] |= bit; return rookattack(b, occ);
    case QUEEN: g.set[QUEEN] |= bit; return bishopattack(b, occ) | rookattack(b, occ);
    case KING:
        g.set[KING] |= bit;
        odd |= slot;
        return tables.king[b];
    case EMPTY: return 0;
    default:
        puts("Unexpected piece name.");
        odd |= slot;
        return 0;
    }
}

constexpr uint64_t FILE_A = 0x8080808080808080ull, FILE_H = 0x0101010101010101ull;

// The squares colour C's pawns attack toward file a and toward file h, on occupied squares.
template <int C> EVAL_INLINE uint64_t pawnsfilea(uint64_t own, uint64_t occ) {
    return (C == WHITE ? own << 9 : own >> 7) & ~FILE_H & occ;
}
template <int C> EVAL_INLINE uint64_t pawnsfileh(uint64_t own, uint64_t occ) {
    return (C == WHITE ? own << 7 : own >> 9) & ~FILE_A & occ;
}

// Adds a carry of weight 2 to the bit-sliced counts, rippling up from plane 1. No square has
// more than 16 attackers of one colour (one per slot), so five planes hold every count.
EVAL_INLINE void addcarry(attack_count &n, uint64_t carry) {
    for (int k = 1; k < 4; ++k) {
        const uint64_t next = n.plane[k] & carry;
        n.plane[k] ^= carry;
        carry = next;
    }
    n.plane[4] |= carry;
}

// Adds one attack set: a ripple-carry add on every square at once.
EVAL_INLINE void addattacks(attack_count &n, uint64_t a) {
    const uint64_t carry = n.plane[0] & a;
    n.plane[0] ^= a;
    addcarry(n, carry);
}

// Adds two attack sets through one carry-save step: plane 0 and the two sum to a new plane 0
// and a single carry, which costs one ripple for both.
EVAL_INLINE void addattackpair(attack_count &n, uint64_t a, uint64_t b) {
    const uint64_t half = n.plane[0] ^ a, carry = (n.plane[0] & a) | (half & b);
    n.plane[0] = half ^ b;
    addcarry(n, carry);
}

// The king's slot first, then the other pieces in slot order, two at a time, then the pawns
// by their two diagonals.
template <int C> EVAL_INLINE void colorattacks(uint64_t occ) {
    constexpr uint8_t PAWN = C == WHITE ? WHITE_PAWN : BLACK_PAWN;
    const plist_entry *list = piece_list[C];
    gathered g;
    attack_count n{};
    uint64_t king = 0, others = 0;
    unsigned odd = 0, unused = 0;
    unsigned slots = piece_slots[C];
    if (slots & 1) {
        king = pieceattack(list[0].square, occ, g, unused, 0);
        addattacks(n, king);
        slots &= ~1u;
    }
    while (slots) {
        unsigned slot = slots & -slots;
        const uint64_t a = pieceattack(list[__builtin_ctz(slots)].square, occ, g, odd, slot);
        slots ^= slot;
        if (!slots) {
            addattacks(n, a);
            others |= a;
            break;
        }
        slot = slots & -slots;
        const uint64_t b = pieceattack(list[__builtin_ctz(slots)].square, occ, g, odd, slot);
        slots ^= slot;
        addattackpair(n, a, b);
        others |= a | b;
    }
    const uint64_t own = pawns[C];
    const uint64_t toward_a = pawnsfilea<C>(own, occ), toward_h = pawnsfileh<C>(own, occ);
    addattackpair(n, toward_a, toward_h);
    others |= toward_a | toward_h;
    for (int p = 0; p < 8; ++p) piece_sets[C][p] = g.set[p];
    piece_sets[C][PAWN] |= own;
    odd_slots[C] = uint16_t(odd);
    attack_counts[C] = n;
    defended_by[C] = others;
    attacked_by[C] = king | others;
    double_bishop[C] =
        (g.set[BISHOP] & LIGHT_SQUARES ? 1 : 0) | (g.set[BISHOP] & ~LIGHT_SQUARES ? 2 : 0);
}

} // namespace

EVAL_HOT void genattacks() {
    const uint64_t occ = occupied[BLACK] | occupied[WHITE];
    if (xside == WHITE) {
        colorattacks<WHITE>(occ);
        colorattacks<BLACK>(occ);
    } else {
        colorattacks<BLACK>(occ);
        colorattacks<WHITE>(occ);
    }
    // Pawns by square colour, from the pawn codes found in either list.
    const uint64_t wp = piece_sets[WHITE][WHITE_PAWN] | piece_sets[BLACK][WHITE_PAWN];
    const uint64_t bp = piece_sets[WHITE][BLACK_PAWN] | piece_sets[BLACK][BLACK_PAWN];
    pawns_on_color[WHITE][LIGHT] = popcount(wp & LIGHT_SQUARES);
    pawns_on_color[WHITE][DARK] = popcount(wp & ~LIGHT_SQUARES);
    pawns_on_color[BLACK][LIGHT] = popcount(bp & LIGHT_SQUARES);
    pawns_on_color[BLACK][DARK] = popcount(bp & ~LIGHT_SQUARES);
}
