// Attack maps of both colours, the square colours of bishops and the pawn census.
//
// Each slot's attack set is built as a bitboard (slides stop at the first occupied square,
// pawns count only on occupied squares); the per-square maps are their bit transpose.
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "eval/bitboards.h"
#include "eval/eval.h"
#include "position/position.h"

uint16_t attacks[2][64];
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

constexpr uint8_t bitrev4[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};

// Writes map[s] so that its bit k is bit 63 - s of set[k]. The sets arrive in bit-reversed
// slot order (set[bitrev4(k)] is slot k's), which is what four rounds of unpacking turn into
// slot order.
void transpose(const uint64_t set[16], uint16_t map[64]) {
#if defined(__SSE2__)
    __m128i v[8], a[8], b[8];
    for (int i = 0; i < 8; ++i)
        v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(set + 2 * i));
    for (int i = 0; i < 4; ++i) {
        a[2 * i] = _mm_unpacklo_epi8(v[i], v[i + 4]);
        a[2 * i + 1] = _mm_unpackhi_epi8(v[i], v[i + 4]);
    }
    for (int i = 0; i < 4; ++i) {
        b[2 * i] = _mm_unpacklo_epi16(a[i], a[i + 4]);
        b[2 * i + 1] = _mm_unpackhi_epi16(a[i], a[i + 4]);
    }
    for (int i = 0; i < 4; ++i) {
        a[2 * i] = _mm_unpacklo_epi32(b[i], b[i + 4]);
        a[2 * i + 1] = _mm_unpackhi_epi32(b[i], b[i + 4]);
    }
    for (int i = 0; i < 4; ++i) {
        b[2 * i] = _mm_unpacklo_epi64(a[i], a[i + 4]);
        b[2 * i + 1] = _mm_unpackhi_epi64(a[i], a[i + 4]);
    }
    // b[j] holds byte j (rank j + 1) of every slot's set, slot k in lane k; its bit 7 is file a.
    for (int j = 0; j < 8; ++j) {
        __m128i x = b[j];
        uint16_t *row = map + 8 * (7 - j);
        for (int col = 0; col < 8; ++col) {
            row[col] = uint16_t(_mm_movemask_epi8(x));
            x = _mm_add_epi8(x, x);
        }
    }
#else
    for (int s = 0; s < 64; ++s) {
        unsigned m = 0;
        for (int k = 0; k < 16; ++k) m |= unsigned((set[bitrev4[k]] >> (63 - s)) & 1) << k;
        map[s] = uint16_t(m);
    }
#endif
}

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

// The attack set of the piece on sq (codes that are not pieces attack nothing).
inline uint64_t pieceattack(int sq, uint64_t occ, gathered &g) {
    const int b = bitindex(sq);
    const uint8_t piece = board[sq].piece;
    g.set[piece & 7] |= 1ull << b;
    switch (piece) {
    case WHITE_PAWN: return tables.pawn[WHITE][b] & occ;
    case BLACK_PAWN: return tables.pawn[BLACK][b] & occ;
    case KNIGHT: return tables.knight[b];
    case BISHOP: return bishopattack(b, occ);
    case ROOK: return rookattack(b, occ);
    case QUEEN: return bishopattack(b, occ) | rookattack(b, occ);
    case KING: return tables.king[b];
    case EMPTY: return 0;
    default: puts("Unexpected piece name."); return 0;
    }
}

// A pawn slot whose pawn has promoted, or anything unexpected there: rare, so out of line.
[[gnu::noinline]] uint64_t otherattack(int sq, uint64_t occ, gathered &g) {
    return pieceattack(sq, occ, g);
}

// Slot k's set goes to set[bitrev4[k]]. Pieces come first in the list, then the pawn slots,
// which get a short path for a pawn (a promoted one goes the general way).
template <int C> EVAL_INLINE void colorattacks(uint64_t occ) {
    constexpr uint8_t PAWN = C == WHITE ? WHITE_PAWN : BLACK_PAWN;
    alignas(16) uint64_t set[16];
    const plist_entry *list = piece_list[C];
    gathered g;
    const uint64_t king = list[0].alive == 1 ? pieceattack(list[0].square, occ, g) : 0;
    set[0] = king;
    uint64_t others = 0;
    uint64_t own_pawns = 0;
    unsigned odd = 0;
    const int pawns_from = first_pawn[C] < 16 ? first_pawn[C] : 16;
    for (int k = 1; k < pawns_from; ++k) {
        uint64_t a = 0;
        if (list[k].alive == 1) {
            const int sq = list[k].square;
            if (board[sq].piece >= KING) odd |= 1u << k;
            a = pieceattack(sq, occ, g);
        }
        set[bitrev4[k]] = a;
        others |= a;
    }
    for (int k = pawns_from; k < 16; ++k) {
        uint64_t a = 0;
        if (list[k].alive == 1) {
            const int sq = list[k].square;
            if (board[sq].piece == PAWN) {
                const int b = bitindex(sq);
                own_pawns |= 1ull << b;
                a = tables.pawn[C][b] & occ;
            } else {
                if (board[sq].piece >= KING && k) odd |= 1u << k;
                a = otherattack(sq, occ, g);
            }
        }
        set[bitrev4[k]] = a;
        others |= a;
    }
    for (int p = 0; p < 8; ++p) piece_sets[C][p] = g.set[p];
    piece_sets[C][PAWN] |= own_pawns;
    odd_slots[C] = uint16_t(odd);
    defended_by[C] = others;
    attacked_by[C] = king | others;
    double_bishop[C] =
        (g.set[BISHOP] & LIGHT_SQUARES ? 1 : 0) | (g.set[BISHOP] & ~LIGHT_SQUARES ? 2 : 0);
    transpose(set, attacks[C]);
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
