// Threats: a colour's knights, bishops, rooks and queens that an enemy pawn attacks, that the
// enemy attacks while nothing of their own defends them, and its rooks and queens that an
// enemy knight or bishop attacks; and the fitted value of each attacked man by its type and its
// least valuable attacker. The side to move can parry one threat, rarely two; what the
// quiescence search does not resolve the evaluation still sees.
#include <array>
#include <cstdint>

#include "core/options.h"
#include "eval/bitboards.h"
#include "eval/eval.h"
#include "eval/packed.h"
#include "eval/psqtvalues.h"
#include "position/position.h"

namespace {

using namespace evalbits;

template <int C> EVAL_INLINE int threatsagainst(const eval_scratch &scratch, const Position &pos) {
    constexpr int E = C ^ 1;
    const uint64_t *own = scratch.piece_sets[C];
    const uint64_t heavy = own[ROOK] | own[QUEEN], pieces = own[KNIGHT] | own[BISHOP] | heavy;
    return cfg::threat_by_pawn * popcount(pieces & pawnattacks<E>(pos.pawns[E])) +
           cfg::threat_hanging *
               popcount(pieces & scratch.attacked_by[E] & ~scratch.attacked_by[C]) +
           cfg::threat_by_minor * popcount(heavy & scratch.minor_attacks[E]);
}

// Calls visit(threatindex) for each of colour C's pawns, knights, bishops, rooks and queens
// that the enemy attacks, by type and, within a type, from the lowest bit up.
template <int C, class Visit>
EVAL_INLINE void eachthreatened(const eval_scratch &scratch, const Position &pos, Visit visit) {
    constexpr int E = C ^ 1;
    const uint64_t *own = scratch.piece_sets[C];
    static_assert(VICTIM_PAWN == 0 && VICTIM_KNIGHT == 1 && VICTIM_BISHOP == 2 &&
                  VICTIM_ROOK == 3 && VICTIM_QUEEN == 4);
    const uint64_t victims[THREAT_VICTIMS] = {pos.pawns[C], own[KNIGHT], own[BISHOP], own[ROOK],
                                              own[QUEEN]};
    const uint64_t by_pawn = pawnattacks<E>(pos.pawns[E]);
    // Each attacker type's squares less those a cheaper type attacks; the king's are the rest.
    const uint64_t by_minor = scratch.minor_attacks[E] & ~by_pawn;
    const uint64_t by_rook = scratch.rook_attacks[E] & ~(by_pawn | by_minor);
    const uint64_t by_queen = scratch.queen_attacks[E] & ~(by_pawn | by_minor | by_rook);
    const bool to_move = pos.side == C;
    for (int v = 0; v < THREAT_VICTIMS; ++v)
        for (uint64_t x = victims[v] & scratch.attacked_by[E]; x; x &= x - 1) {
            const uint64_t bit = x & -x;
            const int attacker = bit & by_pawn    ? BY_PAWN
                                 : bit & by_minor ? BY_MINOR
                                 : bit & by_rook  ? BY_ROOK
                                 : bit & by_queen ? BY_QUEEN
                                                  : BY_KING;
            visit(threatindex(v, attacker, (scratch.attacked_by[C] & bit) != 0, to_move));
        }
}

constexpr std::array<int32_t, THREAT_VALUES> packed_threats = packedtable(threat_values);
// The walk of pos's terms by colour, for packedsum and listindicesof.
constexpr auto threatened(const eval_scratch &scratch, const Position &pos) {
    return [&](auto colour, auto visit) {
        eachthreatened<decltype(colour)::value>(scratch, pos, visit);
    };
}

} // namespace

EVAL_HOT void threats(const eval_scratch &scratch, const Position &pos, int &white, int &black) {
    white = threatsagainst<WHITE>(scratch, pos);
    black = threatsagainst<BLACK>(scratch, pos);
}

EVAL_HOT int threattables(const eval_scratch &scratch, const Position &pos, int material_phase) {
    return percentof(
        blendpacked(packedsum(packed_threats, threatened(scratch, pos)), material_phase),
        cfg::threat_tables);
}

int threatindices(const eval_scratch &scratch, const Position &pos, int c, uint8_t *out) {
    return listindicesof(c, out, MAX_MOBILE_PIECES, threatened(scratch, pos));
}
