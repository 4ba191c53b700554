// The selective techniques' parameters: the keys clamped to sane ranges, the reduction table.
#include <cmath>

#include "core/options.h"
#include "search/search.h"

// Copies the search switches and numbers from cfg into sel, holding the numbers to fixed limits,
// and derives lmr_table from two of them. selectiveready() does both in one pass. think() calls it
// before the root moves are scored, so a changed key among those copied here takes effect at the
// next thinking.
selective_params sel;
uint8_t lmr_table[64][64];

namespace {

int clamp(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// A key held to its registry bounds: option.ini and the drivers already hold it, but tests and
// tools may write the variables directly.
int bounded(const int32_t &key) {
    const option_entry &o = optionof(&key);
    return clamp(key, o.min, o.max);
}

// A key that is off at 0 (or below) and otherwise held to lo..its registry maximum: the
// registry's range is 0..max, and this rule lifts the smallest values on to lo.
int clampedoff(const int32_t &key, int lo) {
    return key <= 0 ? 0 : clamp(key, lo, optionof(&key).max);
}

// r(d, m) = base + ln d * ln m / divisor, all in hundredths of a ply, rounded down; built again
// only when the keys change, since every thinking asks for it.
void buildreductions() {
    static int built_base = -1, built_divisor = -1;
    if (sel.lmr_base == built_base && sel.lmr_divisor == built_divisor) return;
    built_base = sel.lmr_base;
    built_divisor = sel.lmr_divisor;
    for (int d = 0; d < 64; ++d)
        for (int m = 0; m < 64; ++m) {
            const double r =
                d && m ? sel.lmr_base / 100.0 + std::log(d) * std::log(m) * 100.0 / sel.lmr_divisor
                       : 0.0;
            lmr_table[d][m] = uint8_t(clamp(int(r), 0, 63));
        }
}

} // namespace

void selectiveready() {
    // The registry cannot see the search's limits; the verification depth's bound is this one.
    static_assert(MAX_PLY == 128, "null_move_verify_depth's registry maximum is MAX_PLY");
    sel.mate_relative = cfg::mate_distance_in_table;
    sel.null_move = cfg::null_move;
    sel.null_reduction = bounded(cfg::null_move_reduction);
    sel.null_divisor = clampedoff(cfg::null_move_depth_divisor, 1);
    sel.null_verify_depth = clampedoff(cfg::null_move_verify_depth, 2);
    sel.null_min_pieces = bounded(cfg::null_move_min_pieces);
    sel.late_move_reduction = cfg::late_move_reduction;
    sel.lmr_base = bounded(cfg::lmr_base);
    sel.lmr_divisor = bounded(cfg::lmr_divisor);
    buildreductions();
    sel.see_ordering = cfg::see_ordering;
    sel.quiesce_see = cfg::quiesce_see_pruning;
    sel.rfp_margin = clampedoff(cfg::reverse_futility_margin, 1);
    sel.lmp_base = clampedoff(cfg::late_move_pruning, 1);
    sel.iir = cfg::internal_iterative_reduction;
    sel.aspiration_growth = clampedoff(cfg::aspiration_widening, 10);
    sel.futility_move_margin = clampedoff(cfg::futility_move_margin, 1);
    sel.razoring_margin = clampedoff(cfg::razoring_margin, 1);
    sel.history_malus = cfg::history_malus;
    sel.lmr_pv_less = cfg::lmr_pv_less;
    sel.quiesce_evasions = cfg::quiesce_evasions;
    sel.history_gravity = cfg::history_gravity;
    sel.pvs_after_first = cfg::pvs_after_first;
    sel.continuation_history = cfg::continuation_history;
    sel.lmr_history = clampedoff(cfg::lmr_history, 256);
    sel.improving = cfg::improving;
    sel.quiesce_table = cfg::quiesce_table;
    sel.null_eval_divisor = clampedoff(cfg::null_move_eval_divisor, 10);
    sel.history_pruning = clampedoff(cfg::history_pruning, 1);
    sel.singular_margin = clampedoff(cfg::singular_extension, 1);
    sel.see_margin = clampedoff(cfg::see_pruning, 1);
}
