// Mobility: the squares each knight, bishop, rook and queen reaches that hold no piece of its
// own and no enemy pawn attacks, weighted per piece type, and valued by their count in the
// fitted mobility tables. genattacks counts them as it builds the attack sets.
#include "core/options.h"
#include "eval/bitboards.h"
#include "eval/eval.h"
#include "eval/packed.h"
#include "position/position.h"

namespace {

int weighted(const int32_t (&reach)[8]) {
    return reach[KNIGHT] * cfg::mobility_knight + reach[BISHOP] * cfg::mobility_bishop +
           reach[ROOK] * cfg::mobility_rook + reach[QUEEN] * cfg::mobility_queen;
}

} // namespace

void mobilities(const eval_scratch &scratch, int &white, int &black) {
    white = weighted(scratch.reach_counts[WHITE]);
    black = weighted(scratch.reach_counts[BLACK]);
}

int mobilitytables(const eval_scratch &scratch, int material_phase) {
    const int32_t packed = scratch.mobility_packed[WHITE] - scratch.mobility_packed[BLACK];
    return percentof(blendpacked(packed, material_phase), cfg::mobility_tables);
}
