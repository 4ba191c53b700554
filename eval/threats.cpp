// Threats: a colour's knights, bishops, rooks and queens that an enemy pawn attacks, that the
// enemy attacks while nothing of their own defends them, and its rooks and queens that an
// enemy knight or bishop attacks. The side to move can parry one threat, rarely two; what the
// quiescence search does not resolve the evaluation still sees.
#include "eval/bitboards.h"
#include "eval/eval.h"
#include "position/position.h"
#include "shell/config.h"

namespace {

using namespace evalbits;

// The squares colour C's knights and bishops attack.
template <int C> EVAL_INLINE uint64_t minorattacks(uint64_t occ) {
    uint64_t a = 0;
    for (uint64_t x = piece_sets[C][KNIGHT]; x; x &= x - 1) a |= tables.knight[__builtin_ctzll(x)];
    for (uint64_t x = piece_sets[C][BISHOP]; x; x &= x - 1)
        a |= bishopattack(__builtin_ctzll(x), occ);
    return a;
}

template <int C> EVAL_INLINE int threatsagainst() {
    constexpr int E = C ^ 1;
    constexpr uint64_t ALL = ~0ull;
    const uint64_t *own = piece_sets[C];
    const uint64_t heavy = own[ROOK] | own[QUEEN], pieces = own[KNIGHT] | own[BISHOP] | heavy;
    const uint64_t by_pawn = pawnsfilea<E>(pawns[E], ALL) | pawnsfileh<E>(pawns[E], ALL);
    int penalty = cfg::threat_by_pawn * popcount(pieces & by_pawn) +
                  cfg::threat_hanging * popcount(pieces & attacked_by[E] & ~attacked_by[C]);
    if (cfg::threat_by_minor && heavy)
        penalty += cfg::threat_by_minor *
                   popcount(heavy & minorattacks<E>(occupied[BLACK] | occupied[WHITE]));
    return penalty;
}

} // namespace

EVAL_HOT void threats(int &white, int &black) {
    white = threatsagainst<WHITE>();
    black = threatsagainst<BLACK>();
}
