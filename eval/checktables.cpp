// Check tables: the fitted value of the safe checks each colour's pieces have against the enemy
// king, by type and number of squares.
#include "eval/checktables.h"

#include <array>
#include <cstdint>

#include "core/options.h"
#include "eval/attacks.h"
#include "eval/bitboards.h"
#include "eval/packed.h"
#include "eval/psqtvalues.h"
#include "eval/scratch.h"
#include "position/position.h"

namespace {

using namespace evalbits;

// Calls visit(index) for each type of colour C's pieces, knight first, that reaches a safe
// square from which it would check the enemy king.
template <int C, class Visit>
EVAL_INLINE void eachcheck(const eval_scratch &scratch, const Position &pos, Visit visit) {
    constexpr int E = C ^ 1;
    if (!(pos.piece_slots[E] & 1)) return; // a set-up position without that king
    const int k = bitindex(pos.piece_list[E][0].square);
    const uint64_t occ = pos.occupied[WHITE] | pos.occupied[BLACK];
    const uint64_t safe = ~(pos.occupied[C] | scratch.attacked_by[E]);
    const uint64_t diagonal = bishopattack(k, occ) & safe, straight = rookattack(k, occ) & safe;
    const uint64_t checks[CHECKERS] = {
        tables.knight[k] & safe & scratch.knight_attacks[C], diagonal & scratch.bishop_attacks[C],
        straight & scratch.rook_attacks[C], (diagonal | straight) & scratch.queen_attacks[C]};
    const bool to_move = pos.side == C;
    for (int t = 0; t < CHECKERS; ++t)
        if (checks[t]) visit(checkindex(t, popcount(checks[t]), to_move));
}

constexpr std::array<int32_t, CHECK_VALUES> packed_checks = packedtable(check_values);
// The walk of pos's terms by colour, for packedsum and listindicesof.
constexpr auto checkterms(const eval_scratch &scratch, const Position &pos) {
    return
        [&](auto colour, auto visit) { eachcheck<decltype(colour)::value>(scratch, pos, visit); };
}

} // namespace

EVAL_HOT int checktables(const eval_scratch &scratch, const Position &pos, int material_phase) {
    return percentof(
        blendpacked(packedsum(packed_checks, checkterms(scratch, pos)), material_phase),
        cfg::check_tables);
}

int checkindices(const eval_scratch &scratch, const Position &pos, int c, uint8_t *out) {
    return listindicesof(c, out, CHECK_MAX_TERMS, checkterms(scratch, pos));
}
