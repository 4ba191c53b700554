// Attack maps of both colours, the square colours of bishops and the pawn census.
//
// Each piece's attack set is built as a bitboard (slides stop at the first occupied square),
// the pawns' as two shifted sets (on occupied squares only); the counts add them bit-sliced.
#include "eval/attacks.h"

#include <array>
#include <cstdio>
#include <type_traits>

#include "eval/bitboards.h"
#include "eval/packed.h"
#include "eval/psqtvalues.h"
#include "eval/scratch.h"
#include "eval/switches.h"
#include "position/position.h"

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

namespace {

using namespace evalbits;

constexpr uint64_t LIGHT_SQUARES = [] {
    uint64_t light = 0;
    for (int s = 0; s < 64; ++s)
        if (((s >> 3) + (s & 7)) % 2 == 0) light |= 1ull << (63 - s); // as square_color
    return light;
}();

// Attack units per square of the enemy king's zone that a piece of each code reaches: the
// heavier the piece, the more its presence there threatens.
constexpr std::array<int32_t, 8> zone_units = [] {
    std::array<int32_t, 8> units{};
    units[KNIGHT] = units[BISHOP] = 2;
    units[ROOK] = 3;
    units[QUEEN] = 5;
    return units;
}();

constexpr std::array<int32_t, MOBILITY_VALUES> packed_mobility = packedtable(mobility_values);

// How much genattacks counts: nothing beyond the attack sets; what each piece reaches and its
// mobility-table values; that and each piece's mobility index too, which only the fitting tool
// reads, so the evaluation never stores them.
constexpr int NO_REACH = 0, REACH = 1, REACH_LISTED = 2;

// The per-type squares of one colour, gathered in registers while its slots are walked, and
// with reach counting on the safe squares its pieces reach, by type, their mobility-table
// values (and when listed their indices), and their attacks on the enemy king's zone.
struct reach_part {
    uint64_t safe = 0, zone = 0;
    uint64_t knight = 0, bishop = 0, rook = 0, queen = 0; // what each type attacks
    int reach[8] = {};
    int units = 0, attackers = 0;
    int32_t mobility = 0;
    int pieces = 0;
    uint8_t index[MAX_MOBILE_PIECES];
};
struct no_reach_part {};
template <int Reach>
struct gathered : std::conditional_t<Reach != NO_REACH, reach_part, no_reach_part> {
    uint64_t set[8] = {};
    uint64_t minor = 0; // what the knights and bishops attack
};

// Counts a piece's safe squares into its type, its hits on the king zone and its attacks into
// its type's set when reach counting is on; its attack set passes on.
template <int Reach> EVAL_INLINE uint64_t reached(gathered<Reach> &g, int code, uint64_t a) {
    if constexpr (Reach != NO_REACH) {
        const int count = popcount(a & g.safe);
        g.reach[code] += count;
        const int index = mobilityindex(code, count);
        g.mobility += packed_mobility[size_t(index)];
        // A sixteenth piece (a set-up without a king) is counted but not listed.
        if constexpr (Reach == REACH_LISTED)
            if (g.pieces < MAX_MOBILE_PIECES) g.index[g.pieces++] = uint8_t(index);
        const int hits = popcount(a & g.zone);
        g.units += hits * zone_units[code];
        g.attackers += hits != 0;
        if (code == KNIGHT) g.knight |= a;
        if (code == BISHOP) g.bishop |= a;
        if (code == ROOK) g.rook |= a;
        if (code == QUEEN) g.queen |= a;
    }
    return a;
}

// The enemy king's square and the squares around it; none when set-up left that king out.
template <int E> EVAL_INLINE uint64_t kingzone(const Position &pos) {
    if (!(pos.piece_slots[E] & 1)) return 0;
    const int b = bitindex(pos.piece_list[E][0].square);
    return tables.king[b] | 1ull << b;
}

// The attack set of the piece on sq; its square joins the set of its code (codes that are not
// pieces attack nothing and join no set). Constant indices let the sets live in registers. A
// king or an unknown code marks its slot in odd, which the king's own slot never reaches here.
template <int Reach>
EVAL_INLINE uint64_t pieceattack(const Position &pos, int sq, uint64_t occ, gathered<Reach> &g,
                                 unsigned &odd, int slot) {
    const int b = bitindex(sq);
    const uint64_t bit = 1ull << b;
    switch (pos.board[sq].piece) {
    case WHITE_PAWN: g.set[WHITE_PAWN] |= bit; return tables.pawn[WHITE][b] & occ;
    case BLACK_PAWN: g.set[BLACK_PAWN] |= bit; return tables.pawn[BLACK][b] & occ;
    case KNIGHT: {
        g.set[KNIGHT] |= bit;
        const uint64_t a = tables.knight[b];
        g.minor |= a;
        return reached<Reach>(g, KNIGHT, a);
    }
    case BISHOP: {
        g.set[BISHOP] |= bit;
        const uint64_t a = bishopattack(b, occ);
        g.minor |= a;
        return reached<Reach>(g, BISHOP, a);
    }
    case ROOK: g.set[ROOK] |= bit; return reached<Reach>(g, ROOK, rookattack(b, occ));
    case QUEEN:
        g.set[QUEEN] |= bit;
        return reached<Reach>(g, QUEEN, bishopattack(b, occ) | rookattack(b, occ));
    case KING:
        g.set[KING] |= bit;
        odd |= 1u << slot;
        return tables.king[b];
    case EMPTY: return 0;
    default:
        puts("Unexpected piece name.");
        odd |= 1u << slot;
        return 0;
    }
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

// The king's slot and the pawns' two diagonals first, summed onto the empty counts by one full
// adder, then the other pieces in slot order, two at a time.
template <int C, int Reach>
EVAL_INLINE void colorattacks(eval_scratch &scratch, const Position &pos, uint64_t occ) {
    constexpr uint8_t PAWN = C == WHITE ? WHITE_PAWN : BLACK_PAWN;
    constexpr int E = C ^ 1;
    const plist_entry *list = pos.piece_list[C];
    gathered<Reach> g;
    if constexpr (Reach != NO_REACH) {
        g.safe = ~(pos.occupied[C] | pawnattacks<E>(pos.pawns[E]));
        g.zone = kingzone<E>(pos);
    }
    uint64_t king = 0;
    unsigned odd = 0, unused = 0;
    unsigned slots = pos.piece_slots[C];
    if (slots & 1) {
        king = pieceattack<Reach>(pos, list[0].square, occ, g, unused, 0);
        slots &= ~1u;
    }
    const uint64_t own = pos.pawns[C];
    const uint64_t toward_a = pawnsfilea<C>(own, occ), toward_h = pawnsfileh<C>(own, occ);
    const uint64_t half = king ^ toward_a;
    attack_count n{{half ^ toward_h, (king & toward_a) | (half & toward_h), 0, 0, 0}};
    uint64_t others = toward_a | toward_h;
    while (slots) {
        int slot = __builtin_ctz(slots);
        const uint64_t a = pieceattack<Reach>(pos, list[slot].square, occ, g, odd, slot);
        slots &= slots - 1;
        if (!slots) {
            addattacks(n, a);
            others |= a;
            break;
        }
        slot = __builtin_ctz(slots);
        const uint64_t b = pieceattack<Reach>(pos, list[slot].square, occ, g, odd, slot);
        slots &= slots - 1;
        addattackpair(n, a, b);
        others |= a | b;
    }
    for (int p = 0; p < 8; ++p) scratch.piece_sets[C][p] = g.set[p];
    scratch.piece_sets[C][PAWN] |= own;
    scratch.odd_slots[C] = uint16_t(odd);
    scratch.minor_attacks[C] = g.minor;
    if constexpr (Reach != NO_REACH) {
        for (int p = KNIGHT; p <= QUEEN; ++p) scratch.reach_counts[C][p] = g.reach[p];
        scratch.king_zone_units[C] = g.units;
        scratch.king_zone_attackers[C] = g.attackers;
        scratch.mobility_packed[C] = g.mobility;
        scratch.knight_attacks[C] = g.knight;
        scratch.bishop_attacks[C] = g.bishop;
        scratch.rook_attacks[C] = g.rook;
        scratch.queen_attacks[C] = g.queen;
    }
    if constexpr (Reach == REACH_LISTED) {
        scratch.mobility_pieces[C] = g.pieces;
        for (int i = 0; i < g.pieces; ++i) scratch.mobility_index[C][i] = g.index[i];
    }
    scratch.attack_counts[C] = n;
    scratch.defended_by[C] = others;
    scratch.attacked_by[C] = king | others;
    scratch.double_bishop[C] =
        (g.set[BISHOP] & LIGHT_SQUARES ? 1 : 0) | (g.set[BISHOP] & ~LIGHT_SQUARES ? 2 : 0);
}

// Both colours, the one not to move first.
template <int Reach>
EVAL_INLINE void bothattacks(eval_scratch &scratch, const Position &pos, uint64_t occ) {
    if (pos.xside == WHITE) {
        colorattacks<WHITE, Reach>(scratch, pos, occ);
        colorattacks<BLACK, Reach>(scratch, pos, occ);
    } else {
        colorattacks<BLACK, Reach>(scratch, pos, occ);
        colorattacks<WHITE, Reach>(scratch, pos, occ);
    }
}

} // namespace

void genreach(eval_scratch &scratch, const Position &pos) {
    bothattacks<REACH_LISTED>(scratch, pos, pos.occupied[BLACK] | pos.occupied[WHITE]);
}

EVAL_HOT void genattacks(eval_scratch &scratch, const Position &pos) {
    const uint64_t occ = pos.occupied[BLACK] | pos.occupied[WHITE];
    if (reachon())
        bothattacks<REACH>(scratch, pos, occ);
    else
        bothattacks<NO_REACH>(scratch, pos, occ);
    // Pawns by square colour, from the pawn codes found in either list.
    const uint64_t wp =
        scratch.piece_sets[WHITE][WHITE_PAWN] | scratch.piece_sets[BLACK][WHITE_PAWN];
    const uint64_t bp =
        scratch.piece_sets[WHITE][BLACK_PAWN] | scratch.piece_sets[BLACK][BLACK_PAWN];
    scratch.pawns_on_color[WHITE][LIGHT] = popcount(wp & LIGHT_SQUARES);
    scratch.pawns_on_color[WHITE][DARK] = popcount(wp & ~LIGHT_SQUARES);
    scratch.pawns_on_color[BLACK][LIGHT] = popcount(bp & LIGHT_SQUARES);
    scratch.pawns_on_color[BLACK][DARK] = popcount(bp & ~LIGHT_SQUARES);
}
