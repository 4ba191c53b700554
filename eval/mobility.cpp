// Mobility: the squares each knight, bishop, rook and queen reaches that hold no piece of its
// own and no enemy pawn attacks, weighted per piece type.
#include "eval/bitboards.h"
#include "eval/eval.h"
#include "position/position.h"
#include "shell/config.h"

namespace {

using namespace evalbits;

template <int C> EVAL_INLINE int mobilityof(uint64_t occ) {
    constexpr int E = C ^ 1;
    constexpr uint64_t ALL = ~0ull;
    const uint64_t *sets = piece_sets[C];
    const uint64_t enemy_pawns = pawns[E];
    const uint64_t safe =
        ~(occupied[C] | pawnsfilea<E>(enemy_pawns, ALL) | pawnsfileh<E>(enemy_pawns, ALL));
    int knight_squares = 0, bishop_squares = 0, rook_squares = 0, queen_squares = 0;
    for (uint64_t x = sets[KNIGHT]; x; x &= x - 1)
        knight_squares += popcount(tables.knight[__builtin_ctzll(x)] & safe);
    for (uint64_t x = sets[BISHOP]; x; x &= x - 1)
        bishop_squares += popcount(bishopattack(__builtin_ctzll(x), occ) & safe);
    for (uint64_t x = sets[ROOK]; x; x &= x - 1)
        rook_squares += popcount(rookattack(__builtin_ctzll(x), occ) & safe);
    for (uint64_t x = sets[QUEEN]; x; x &= x - 1) {
        const int b = __builtin_ctzll(x);
        queen_squares += popcount((bishopattack(b, occ) | rookattack(b, occ)) & safe);
    }
    return knight_squares * cfg::mobility_knight + bishop_squares * cfg::mobility_bishop +
           rook_squares * cfg::mobility_rook + queen_squares * cfg::mobility_queen;
}

} // namespace

bool mobilityon() {
    return (cfg::mobility_knight | cfg::mobility_bishop | cfg::mobility_rook |
            cfg::mobility_queen) != 0;
}

EVAL_HOT void mobilities(int &white, int &black) {
    const uint64_t occ = occupied[BLACK] | occupied[WHITE];
    white = mobilityof<WHITE>(occ);
    black = mobilityof<BLACK>(occ);
}
