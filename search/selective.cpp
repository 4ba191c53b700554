// The selective techniques' parameters: the keys clamped to sane ranges, the reduction table.
#include <cmath>

#include "core/options.h"
#include "search/search.h"

selective_params sel;
uint8_t lmr_table[64][64];

namespace {

int clamp(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// A key that is off at 0 (or below) and otherwise held to lo..hi.
int clampedoff(int v, int lo, int hi) {
    return v <= 0 ? 0 : clamp(v, lo, hi);
}

// r(d, m) = base + ln d * ln m / divisor, all in hundredths of a ply, rounded down.
void buildreductions() {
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
    sel.mate_relative = cfg::mate_distance_in_table;
    sel.null_move = cfg::null_move;
    sel.null_reduction = clamp(cfg::null_move_reduction, 0, 6);
    sel.null_divisor = clampedoff(cfg::null_move_depth_divisor, 1, 64);
    sel.null_verify_depth = clampedoff(cfg::null_move_verify_depth, 2, MAX_PLY);
    sel.null_min_pieces = clamp(cfg::null_move_min_pieces, 1, 8);
    sel.late_move_reduction = cfg::late_move_reduction;
    sel.lmr_base = clamp(cfg::lmr_base, 0, 300);
    sel.lmr_divisor = clamp(cfg::lmr_divisor, 50, 1000);
    buildreductions();
    sel.see_ordering = cfg::see_ordering;
    sel.quiesce_see = cfg::quiesce_see_pruning;
    sel.rfp_margin = clampedoff(cfg::reverse_futility_margin, 1, 2000);
    sel.lmp_base = clampedoff(cfg::late_move_pruning, 1, 64);
    sel.iir = cfg::internal_iterative_reduction;
    sel.aspiration_growth = clampedoff(cfg::aspiration_widening, 10, 1000);
    sel.futility_move_margin = clampedoff(cfg::futility_move_margin, 1, 2000);
    sel.razoring_margin = clampedoff(cfg::razoring_margin, 1, 2000);
    sel.history_malus = cfg::history_malus;
    sel.lmr_pv_less = cfg::lmr_pv_less;
    sel.quiesce_evasions = cfg::quiesce_evasions;
    sel.history_gravity = cfg::history_gravity;
    sel.pvs_after_first = cfg::pvs_after_first;
    sel.continuation_history = cfg::continuation_history;
    sel.lmr_history = clampedoff(cfg::lmr_history, 256, 1000000);
    sel.improving = cfg::improving;
    sel.tt_one_slot = cfg::tt_one_slot;
    sel.quiesce_table = cfg::quiesce_table;
    sel.null_eval_divisor = clampedoff(cfg::null_move_eval_divisor, 10, 10000);
    sel.history_pruning = clampedoff(cfg::history_pruning, 1, 1000000);
    sel.singular_margin = clampedoff(cfg::singular_extension, 1, 100);
    sel.see_margin = clampedoff(cfg::see_pruning, 1, 2000);
}
