// Knight, bishop, rook and queen terms: square values, outposts, bad mobility, open files,
// strong squares and the hanging report.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "core/options.h"
#include "eval/bitboards.h"
#include "eval/eval.h"
#include "position/position.h"

namespace {

// Knights and bishops of both colours, rank 8 first.
constexpr int32_t minor_table[64] = {
    -5, -4, -4, -4, -4, -4, -4, -5, //
    -4, -4, 0,  0,  0,  0,  -4, -4, //
    -4, 0,  3,  3,  3,  3,  0,  -4, //
    -4, 0,  3,  4,  4,  3,  0,  -4, //
    -4, 0,  3,  4,  4,  3,  0,  -4, //
    -4, 0,  3,  3,  3,  3,  0,  -4, //
    -4, -4, 0,  0,  0,  0,  -4, -4, //
    -5, -4, -4, -4, -4, -4, -4, -5, //
};
constexpr int32_t queen_table[64] = {
    0, 0, 0, 0, 0, 0, 0, 0, //
    0, 1, 1, 1, 1, 1, 1, 0, //
    0, 1, 2, 2, 2, 2, 1, 0, //
    0, 1, 2, 2, 2, 2, 1, 0, //
    0, 1, 2, 2, 2, 2, 1, 0, //
    0, 1, 2, 2, 2, 2, 1, 0, //
    0, 1, 1, 1, 1, 1, 1, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, //
};
constexpr auto minor_planes = evalbits::makeplanes<4>(minor_table);
constexpr auto queen_planes = evalbits::makeplanes<2>(queen_table);
static_assert(minor_planes.fits && queen_planes.fits, "a square value needs more planes");
// [colour][row]: more for a file reaching deep into the enemy camp.
constexpr int32_t open_file_bonus[2][16] = {
    {0, 0, 0, 0, 1, 1, 2, 2, 3, 4, 5, 5, 0, 0, 0, 0},
    {0, 0, 0, 0, 5, 5, 4, 3, 2, 2, 1, 1, 0, 0, 0, 0},
};

template <int C> struct side_of {
    static constexpr int E = C ^ 1;
    static constexpr int FORWARD = C == WHITE ? -16 : 16;
    static constexpr int FORWARD_RAY = C == WHITE ? 0 : 1;
    static constexpr uint8_t ENEMY_PAWN = C == WHITE ? BLACK_PAWN : WHITE_PAWN;
    static constexpr int ENEMY_BACK_ROW = C == WHITE ? 4 : 11;
    static constexpr int ENEMY_SECOND_RANK = C == WHITE ? A8 + 16 : A1 - 16;
    static constexpr bool in_enemy_half(int sq) { return C == WHITE ? sq < 128 : sq >= 128; }
};

constexpr bool central_file(int sq) {
    return unsigned(file_of(sq) - 2) < 4;
}

// Knight or bishop on c..f in the enemy half, in front of an enemy pawn, no own pawn on the file.
template <int C> EVAL_INLINE bool outpost(const Position &pos, int sq) {
    using S = side_of<C>;
    return central_file(sq) && S::in_enemy_half(sq) && (file_mask[sq] & pos.pawns[C]) == 0 &&
           pos.board[sq + S::FORWARD].piece == S::ENEMY_PAWN;
}

// No enemy pawn can attack the square now or after one step (fifth and sixth ranks only).
template <int C> EVAL_INLINE bool strong_square(const Position &pos, int sq) {
    const uint64_t m = strong_square_mask[C ^ 1][sq];
    return m != 0 && (m & pos.pawns[C ^ 1]) == 0;
}

// Whether the enemy's back ranks are exposed to C's rooks and queens on open files.
template <int C> EVAL_INLINE bool exposed(const Position &pos) {
    using S = side_of<C>;
    return row_of(pos.piece_list[S::E][0].square) == S::ENEMY_BACK_ROW ||
           (pos.pawns[S::E] & rank_mask[S::ENEMY_SECOND_RANK]) != 0;
}

// The file is free of pawns (own ahead, enemy anywhere) and the enemy's back ranks are exposed:
// its king on its back rank or a pawn still on its second rank.
template <int C> EVAL_INLINE bool open_file(const Position &pos, int sq) {
    using S = side_of<C>;
    return (ray[sq][S::FORWARD_RAY] & pos.pawns[C]) == 0 &&
           (file_mask[sq] & pos.pawns[S::E]) == 0 && exposed<C>(pos);
}

template <int C> void report_hanging(eval_scratch &scratch, int sq, int32_t value) {
    if ((scratch.attacked_by[C ^ 1] & square_bit[sq]) != 0 && value > scratch.hanging[C].value)
        scratch.hanging[C] = {value, uint8_t(sq)};
}

template <int C>
EVAL_INLINE int knightterm(const eval_scratch &scratch, const Position &pos, int sq) {
    const int s = sq64[sq];
    int v = minor_table[s];
    if (outpost<C>(pos, sq)) v += cfg::outpost;
    if (pos.phase[C] < cfg::opening_phase) {
        // Safe: an empty target that no enemy piece attacks.
        const uint64_t free =
            ~(pos.occupied[BLACK] | pos.occupied[WHITE] | scratch.attacked_by[C ^ 1]);
        const int safe = evalbits::popcount(evalbits::tables.knight[63 - s] & free);
        if (knight_mobility[s] >= safe) v -= cfg::bad_knight;
    }
    if (strong_square<C>(pos, sq)) v += cfg::piece_on_strong_square;
    return v;
}

template <int C>
EVAL_INLINE int bishopterm(const eval_scratch &scratch, const Position &pos, int sq) {
    const int s = sq64[sq];
    int v = minor_table[s];
    if (outpost<C>(pos, sq)) v += cfg::outpost;
    if (pos.phase[C] < cfg::opening_phase) {
        // Safe: an empty square on its diagonals before the first piece, not attacked.
        const uint64_t occ = pos.occupied[BLACK] | pos.occupied[WHITE];
        const int safe = evalbits::popcount(evalbits::bishopattack(63 - s, occ) &
                                            ~(occ | scratch.attacked_by[C ^ 1]));
        if (bishop_mobility[s] >= safe) v -= cfg::bad_bishop;
    }
    if (strong_square<C>(pos, sq)) v += cfg::piece_on_strong_square;
    return v;
}

template <int C> EVAL_INLINE int rookterm(const Position &pos, int sq) {
    using S = side_of<C>;
    int v = 0;
    if ((ray[sq][S::FORWARD_RAY] & pos.pawns[C]) == 0) {
        if ((file_mask[sq] & pos.pawns[S::E]) == 0) {
            if (open_file<C>(pos, sq)) v = open_file_bonus[C][row_of(sq)] + cfg::piece_on_open_file;
        } else if (!central_file(sq) && S::in_enemy_half(sq) &&
                   pos.board[sq + S::FORWARD].piece == S::ENEMY_PAWN) {
            v = cfg::outpost;
        }
    }
    if (strong_square<C>(pos, sq)) v += cfg::piece_on_strong_square;
    return v;
}

template <int C>
EVAL_INLINE int queenterm(const Position &pos, int sq, int own_danger, int enemy_danger) {
    int v = queen_table[sq64[sq]];
    if (open_file<C>(pos, sq)) v += open_file_bonus[C][row_of(sq)] + cfg::piece_on_open_file;
    if (strong_square<C>(pos, sq)) v += cfg::piece_on_strong_square;
    if (own_danger > enemy_danger) v += cfg::queen_vs_bad_king;
    return v;
}

// The squares on which colour C's pieces earn the terms that the pawns decide, for all of them
// at once: the outposts of knights and bishops, those of rooks, the strong squares and the
// files open for rooks and queens (which pay only while the enemy's back ranks are exposed).
struct pawn_decided {
    uint64_t outpost, rook_outpost, strong, open;
};

constexpr uint64_t CENTRAL_FILES = 0x3C3C3C3C3C3C3C3Cull; // c..f

template <int C> EVAL_INLINE pawn_decided pawndecided(const Position &pos) {
    constexpr int E = C ^ 1;
    constexpr bool W = C == WHITE;
    constexpr uint64_t ENEMY_HALF = W ? 0xFFFFFFFF00000000ull : 0xFFFFFFFFull;
    // The fifth and sixth ranks (third and fourth for Black), and the nearer of the two.
    constexpr uint64_t STRONG_RANKS = W ? 0x0000FFFF00000000ull : 0x00000000FFFF0000ull;
    constexpr uint64_t NEAR_RANK = W ? 0x000000FF00000000ull : 0x00000000FF000000ull;
    const uint64_t own = pos.pawns[C], enemy = pos.pawns[E];
    const uint64_t before_enemy_pawn = W ? enemy >> 8 : enemy << 8;
    const uint64_t own_pawn_ahead =
        W ? evalbits::fillsouth(own >> 8) : evalbits::fillnorth(own << 8);
    // What an enemy pawn attacks now, and on the nearer rank after one step.
    const uint64_t hit = pawnattacks<E>(enemy);
    const uint64_t hit_after_step = NEAR_RANK & (W ? hit >> 8 : hit << 8);
    return {CENTRAL_FILES & ENEMY_HALF & before_enemy_pawn & ~evalbits::filesof(own),
            ~CENTRAL_FILES & ENEMY_HALF & before_enemy_pawn & ~own_pawn_ahead,
            STRONG_RANKS & ~hit & ~hit_after_step, ~own_pawn_ahead & ~evalbits::filesof(enemy)};
}

// Bad mobility, the term each minor piece needs for itself: off from the opening phase on.
template <int C>
EVAL_INLINE int badminors(const eval_scratch &scratch, const Position &pos, uint64_t knights,
                          uint64_t bishops) {
    using namespace evalbits;
    if (pos.phase[C] >= cfg::opening_phase) return 0;
    const uint64_t occ = pos.occupied[BLACK] | pos.occupied[WHITE],
                   free = ~(occ | scratch.attacked_by[C ^ 1]);
    int score = 0;
    for (uint64_t x = knights; x; x &= x - 1) {
        const int b = __builtin_ctzll(x);
        if (knight_mobility[63 - b] >= popcount(tables.knight[b] & free)) score -= cfg::bad_knight;
    }
    for (uint64_t x = bishops; x; x &= x - 1) {
        const int b = __builtin_ctzll(x);
        if (bishop_mobility[63 - b] >= popcount(bishopattack(b, occ) & free))
            score -= cfg::bad_bishop;
    }
    return score;
}

template <int C>
EVAL_INLINE int piecesof(eval_scratch &scratch, const Position &pos, int own_danger,
                         int enemy_danger) {
    using namespace evalbits;
    const uint64_t *sets = scratch.piece_sets[C];
    const uint64_t knights = sets[KNIGHT], bishops = sets[BISHOP], rooks = sets[ROOK],
                   queens = sets[QUEEN];
    const pawn_decided d = pawndecided<C>(pos);
    int score = tablesum(minor_planes, knights | bishops) + tablesum(queen_planes, queens) +
                badminors<C>(scratch, pos, knights, bishops);
    score += cfg::outpost *
             (popcount((knights | bishops) & d.outpost) + popcount(rooks & d.rook_outpost));
    score +=
        cfg::piece_on_strong_square * popcount((knights | bishops | rooks | queens) & d.strong);
    const uint64_t open = (rooks | queens) & d.open;
    if (open && exposed<C>(pos))
        for (uint64_t x = open; x; x &= x - 1)
            score += open_file_bonus[C][row_of(squareofbit(__builtin_ctzll(x)))] +
                     cfg::piece_on_open_file;
    if (own_danger > enemy_danger) score += cfg::queen_vs_bad_king * popcount(queens);

    for (unsigned odd = scratch.odd_slots[C]; odd; odd &= odd - 1) {
        const int k = __builtin_ctz(odd), piece = pos.board[pos.piece_list[C][k].square].piece;
        if (piece == KING)
            printf(C == WHITE ? "Bad white king detect in eval(): %d in %d"
                              : "Bad black king detect in eval(): %d in %d",
                   KING, k);
        else
            printf(C == WHITE ? "Bad white piece type detect in eval(): %d"
                              : "Bad Black piece type detect in eval(): %d",
                   piece);
    }

    // Walking the slots in order and keeping only strictly greater values leaves the most
    // valuable attacked piece, the lowest slot among equals: the largest of the keys
    // value, 31 - slot, square, which a maximum finds without a branch per piece.
    const uint64_t attacked =
        (sets[KNIGHT] | sets[BISHOP] | sets[ROOK] | sets[QUEEN]) & scratch.attacked_by[C ^ 1];
    if (attacked) {
        const int32_t values[4] = {cfg::knight, cfg::bishop, cfg::rook, cfg::queen};
        int64_t best = INT64_MIN;
        unsigned slots = 0;
        for (uint64_t x = attacked; x; x &= x - 1) {
            const int sq = squareofbit(__builtin_ctzll(x));
            const cell &piece = pos.board[sq];
            const int64_t key =
                int64_t(values[piece.piece - KNIGHT]) * 65536 + (31 - piece.slot) * 256 + sq;
            best = std::max(best, key);
            slots |= 1u << piece.slot;
        }
        scratch.attacked_slots[C] |= uint16_t(slots);
        const int32_t value = int32_t(best >> 16);
        if (value > scratch.hanging[C].value) scratch.hanging[C] = {value, uint8_t(best & 0xFF)};
    }
    return score;
}

} // namespace

// One piece's term with its hanging report, as the piece walk would give it.
template <int C, class Term> int reported(eval_scratch &scratch, int sq, int32_t value, Term term) {
    const int v = term();
    report_hanging<C>(scratch, sq, value);
    return v;
}

int evalknight(eval_scratch &scratch, const Position &pos, int sq, int c) {
    if (c == WHITE)
        return reported<WHITE>(scratch, sq, cfg::knight,
                               [&] { return knightterm<WHITE>(scratch, pos, sq); });
    if (c == BLACK)
        return reported<BLACK>(scratch, sq, cfg::knight,
                               [&] { return knightterm<BLACK>(scratch, pos, sq); });
    return 0;
}

int evalbishop(eval_scratch &scratch, const Position &pos, int sq, int c) {
    if (c == WHITE)
        return reported<WHITE>(scratch, sq, cfg::bishop,
                               [&] { return bishopterm<WHITE>(scratch, pos, sq); });
    if (c == BLACK)
        return reported<BLACK>(scratch, sq, cfg::bishop,
                               [&] { return bishopterm<BLACK>(scratch, pos, sq); });
    puts("Bishop is neither black nor white.");
    return minor_table[sq64[sq]];
}

int evalrook(eval_scratch &scratch, const Position &pos, int sq, int c) {
    if (c == WHITE)
        return reported<WHITE>(scratch, sq, cfg::rook, [&] { return rookterm<WHITE>(pos, sq); });
    if (c == BLACK)
        return reported<BLACK>(scratch, sq, cfg::rook, [&] { return rookterm<BLACK>(pos, sq); });
    return 0;
}

int evalqueen(eval_scratch &scratch, const Position &pos, int sq, int c, int own_danger,
              int enemy_danger) {
    if (c == WHITE)
        return reported<WHITE>(scratch, sq, cfg::queen,
                               [&] { return queenterm<WHITE>(pos, sq, own_danger, enemy_danger); });
    if (c == BLACK)
        return reported<BLACK>(scratch, sq, cfg::queen,
                               [&] { return queenterm<BLACK>(pos, sq, own_danger, enemy_danger); });
    return 0;
}

EVAL_HOT void evalbothpieces(eval_scratch &scratch, const Position &pos, int white_danger,
                             int black_danger, int &white, int &black) {
    white = piecesof<WHITE>(scratch, pos, white_danger, black_danger);
    black = piecesof<BLACK>(scratch, pos, black_danger, white_danger);
}

EVAL_HOT int evalpieces(eval_scratch &scratch, const Position &pos, int c, int own_danger,
                        int enemy_danger) {
    if (c == WHITE) return piecesof<WHITE>(scratch, pos, own_danger, enemy_danger);
    if (c == BLACK) return piecesof<BLACK>(scratch, pos, own_danger, enemy_danger);
    return 0;
}
