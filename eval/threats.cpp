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

template <int C> EVAL_INLINE int threatsagainst() {
    constexpr int E = C ^ 1;
    const uint64_t *own = piece_sets[C];
    const uint64_t heavy = own[ROOK] | own[QUEEN], pieces = own[KNIGHT] | own[BISHOP] | heavy;
    return cfg::threat_by_pawn * popcount(pieces & pawnattacks<E>(pawns[E])) +
           cfg::threat_hanging * popcount(pieces & attacked_by[E] & ~attacked_by[C]) +
           cfg::threat_by_minor * popcount(heavy & minor_attacks[E]);
}

} // namespace

EVAL_HOT void threats(int &white, int &black) {
    white = threatsagainst<WHITE>();
    black = threatsagainst<BLACK>();
}
