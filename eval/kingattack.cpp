// King attack: the pieces that reach the enemy king's zone, scored by the square of their
// attack units, so that a few pieces joining an attack count far more than each alone, or by
// the fitted value of the units. genattacks counts the units as it builds the attack sets.
#include <array>
#include <cstdint>

#include "core/options.h"
#include "eval/bitboards.h"
#include "eval/eval.h"
#include "eval/packed.h"
#include "eval/psqtvalues.h"
#include "position/position.h"

namespace {

// One piece near the king is no attack yet: a lone raider is parried by the king's guard.
constexpr int MIN_ATTACKERS = 2;
// king_attack is the bonus at this many units; the bonus grows with their square.
constexpr int64_t REFERENCE_UNITS = 10;
// Beyond this the position is lost or won on other terms; the cap also bounds odd weights.
constexpr int64_t MAX_BONUS = 500;

int attackof(const eval_scratch &scratch, const Position &pos, int c) {
    if (scratch.king_zone_attackers[c] < MIN_ATTACKERS || pos.piece_count[c][QUEEN] == 0) return 0;
    const int64_t units = scratch.king_zone_units[c];
    const int64_t bonus = cfg::king_attack * units * units / (REFERENCE_UNITS * REFERENCE_UNITS);
    return int(bonus > MAX_BONUS ? MAX_BONUS : bonus < -MAX_BONUS ? -MAX_BONUS : bonus);
}

constexpr std::array<int32_t, KING_ATTACK_VALUES> packed_values = packedtable(king_attack_values);

} // namespace

void kingattacks(const eval_scratch &scratch, const Position &pos, int &white, int &black) {
    white = attackof(scratch, pos, WHITE);
    black = attackof(scratch, pos, BLACK);
}

int kingattackindexof(const eval_scratch &scratch, const Position &pos, int c) {
    return kingattackindex(scratch.king_zone_units[c], pos.piece_count[c][QUEEN] != 0);
}

int kingattacktables(const eval_scratch &scratch, const Position &pos, int material_phase) {
    const int32_t packed = packed_values[size_t(kingattackindexof(scratch, pos, WHITE))] -
                           packed_values[size_t(kingattackindexof(scratch, pos, BLACK))];
    return percentof(blendpacked(packed, material_phase), cfg::king_attack_tables);
}
