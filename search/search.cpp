// Alpha-beta search below the root: draws, futility and beta pruning, table, check extension, PVS.
#include <cstdio>

#include "eval/eval.h"
#include "search/search.h"
#include "shell/config.h"

// Repetitions: near the root a position must have occurred twice before, deeper once since
// the last irreversible move. Only positions with the same side to move are compared.
static inline int repetition() {
    if (ply <= 3) {
        int seen = 0;
        for (int i = hply - 2; i >= 0; i -= 2)
            if (game_history[i].hash == hash_key) ++seen;
        return seen >= 2;
    }
    const int oldest = hply - fifty > 0 ? hply - fifty : 0;
    for (int i = hply - 2; i >= oldest; i -= 2)
        if (game_history[i].hash == hash_key) return 1;
    return 0;
}

// Beta pruning's safety test: the eval e at or above beta stands unless the queen is at stake
// and losing two thirds of it would bring e below beta.
static inline int betaprune(int e, int beta) {
    // After a cached evaluation the piece at stake is the first attacked one in list order.
    if (hanging[side].value == -1) hanging[side] = first_attacked[side];
    if (hanging[side].value != cfg::queen) return 1;
    return e - (2 * cfg::queen) / 3 >= beta;
}

int search(int alpha, int beta, int depth) {
    if (depth == 0) return quiesce(alpha, beta, cfg::pessimistic_depth);
    if (stoptest()) return 0;
    pv_length[ply] = ply;
    // The bucket is fetched from memory while the draw tests and the prunings run.
    const uint32_t bucket = tt_on ? ttindex() : 0;
    if (tt_on) {
        const char *line = reinterpret_cast<const char *>(&transposition_table[bucket]);
        __builtin_prefetch(line);
        __builtin_prefetch(line + sizeof(tt_bucket) - 1); // a bucket may straddle two lines
    }

    if (fifty > 99) return 0;
    if (repetition()) return 0;
    if (ply > MAX_PLY - 2) return beta;

    checkcondition();
    const int balance = material[side] - material[xside];
    const bool null_window = beta - 1 == alpha;
    const bool quiet_entry = !in_check[side][ply] && !in_check[xside][ply - 1];

    if (cfg::do_futility_pruning && null_window && balance < alpha && quiet_entry) {
        if (depth == 1 && alpha >= balance + cfg::futility_margin)
            return balance + cfg::futility_margin;
        if (depth == 2 && alpha >= balance + cfg::ext_futility_margin)
            return balance + cfg::ext_futility_margin;
    }
    if (cfg::do_beta_pruning && null_window && balance > beta && quiet_entry && depth <= 2) {
        const int e = eval(1);
        if (e >= beta && betaprune(e, beta)) return e;
    }

    const tt_entry *hit = nullptr;
    if (tt_on) {
        const int slot = ttlookup(bucket);
        if (slot >= 0) hit = &transposition_table[bucket].slot[slot];
        // Principal-variation nodes never take a cutoff from the table.
        if (hit && hit->depth >= depth && null_window) {
            const int score = hit->score;
            switch (hit->bound) {
            case TT_LOWER:
                if (score >= beta) return score;
                if (score > alpha) alpha = score;
                break;
            case TT_UPPER:
                if (score <= alpha) return score;
                if (score < beta) beta = score;
                break;
            case TT_EXACT:
                if (hit->move && validmove(hit->move)) {
                    pv[ply][ply] = hit->move;
                    if (pv_length[ply + 1] != 0) {
                        for (int k = ply + 1; k < pv_length[ply + 1]; ++k)
                            pv[ply][k] = pv[ply + 1][k];
                        pv_length[ply] = pv_length[ply + 1];
                    }
                }
                return score;
            default: printf("Bad flag in transposition table\n"); break;
            }
        }
    }

    move best = 0;
    int bound = TT_UPPER;
    bool searched = false, pvs = false;
    tree_status[ply] = TS_GENERATE;
    // Check extension: a node in check does not lose depth.
    const int nd = in_check[side][ply] ? depth : depth - 1;
    for (move m; (m = pickmove(hit)) != 0;) {
        if (!makemove(m)) continue;
        evalprefetch(); // the child's futility, beta pruning or stand pat reads it
        int s;
        if (pvs) {
            s = -search(-alpha - 1, -alpha, nd);
            if (stop_search) {
                unmakemove();
                return 0;
            }
            if (alpha < s && s < beta) s = -search(-beta, -alpha, nd);
        } else {
            s = -search(-beta, -alpha, nd);
        }
        unmakemove();
        if (stop_search) return 0;
        searched = true;
        if (s <= alpha) continue;
        if (s >= beta) {
            updateorder(m, depth);
            if (tt_on) ttstore(bucket, s, depth, TT_LOWER, m);
            return s;
        }
        updatepv(m);
        updateorder(m, depth);
        alpha = s;
        best = m;
        bound = TT_EXACT;
        pvs = true;
    }
    if (searched) {
        if (tt_on) ttstore(bucket, alpha, depth, bound, best);
        return alpha;
    }
    return in_check[side][ply] ? ply - MATE : 0;
}
