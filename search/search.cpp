// Alpha-beta search and the move loop it shares with the root: draws, prunings, table, null
// move, reductions, check extension, PVS.
#include <climits>
#include <cstdio>

#include "core/options.h"
#include "eval/eval.h"
#include "eval/network.h"
#include "position/current.h"
#include "search/search.h"

// Starts fetching what the child just moved to reads first: its table bucket, and without the
// network its evaluation-cache entry (for its futility, beta pruning or stand pat).
static inline void prefetchchild() {
    fetchbucket();
    if (!networkon()) evalprefetch(scratch, pos);
}

bool probe(uint32_t bucket, int depth, int &alpha, int &beta, const tt_entry *&hit, int &score) {
    tt_record e;
    const int slot = ttlookup(bucket, &e);
    if (slot < 0) return false;
    hit = &transposition_table[bucket].slot[slot];
    if (e.depth < depth || beta - 1 != alpha) return false;
    const int s = scorefromtable(e.score);
    switch (e.bound) {
    case TT_LOWER:
        if (s >= beta) break;
        if (s > alpha) alpha = s;
        return false;
    case TT_UPPER:
        if (s <= alpha) break;
        if (s < beta) beta = s;
        return false;
    case TT_EXACT:
        if (e.move && validmove(pos, e.move)) {
            searcher.pv[pos.ply][pos.ply] = e.move;
            if (searcher.pv_length[pos.ply + 1] != 0) {
                for (int k = pos.ply + 1; k < searcher.pv_length[pos.ply + 1]; ++k)
                    searcher.pv[pos.ply][k] = searcher.pv[pos.ply + 1][k];
                searcher.pv_length[pos.ply] = searcher.pv_length[pos.ply + 1];
            }
        }
        break;
    default: printf("Bad flag in transposition table\n"); return false;
    }
    score = s;
    return true;
}

namespace {

constexpr int NULL_MIN_DEPTH = 2, RFP_MAX_DEPTH = 3, LMP_MAX_DEPTH = 3, LMR_MIN_DEPTH = 3,
              IIR_MIN_DEPTH = 4, FUTILE_MAX_DEPTH = 3, RAZOR_MAX_DEPTH = 2,
              HISTORY_PRUNE_MAX_DEPTH = 3, SEE_PRUNE_MAX_DEPTH = 5;
// The evaluation's lead over beta adds at most this many plies to the null move's reduction.
constexpr int NULL_EVAL_MAX_PLIES = 3;
// Singular extensions: from this depth on, for a table move whose entry is at most this many
// plies shallower, and never past twice the iteration's depth so that chains of them end.
constexpr int SINGULAR_MIN_DEPTH = 8, SINGULAR_ENTRY_SLACK = 3, SINGULAR_PLY_FACTOR = 2;
// Quiet moves a node remembers for the history malus; a node rarely tries more.
constexpr int MAX_TRIED_QUIETS = 64;

// A ply's static evaluation in check.
constexpr int NO_EVAL = INT_MIN;

// Repetitions: near the root a position must have occurred twice before, deeper once since
// the last irreversible move. Only positions with the same side to move are compared.
inline int repetition() {
    if (pos.ply <= 3) {
        int seen = 0;
        for (int i = pos.hply - 2; i >= searcher.null_floor; i -= 2)
            if (pos.game_history[i].hash == pos.hash_key) ++seen;
        return seen >= 2;
    }
    int oldest = pos.hply - pos.fifty > 0 ? pos.hply - pos.fifty : 0;
    if (oldest < searcher.null_floor) oldest = searcher.null_floor;
    for (int i = pos.hply - 2; i >= oldest; i -= 2)
        if (pos.game_history[i].hash == pos.hash_key) return 1;
    return 0;
}

inline bool drawn() {
    return pos.fifty > 99 || repetition();
}

// Beta pruning's safety test: the eval e at or above beta stands unless the queen is at stake
// and losing two thirds of it would bring e below beta.
inline int betaprune(int e, int beta) {
    // After a cached evaluation the piece at stake is the first attacked one in list order.
    if (scratch.hanging[pos.side].value == -1)
        scratch.hanging[pos.side] = firstattacked(scratch, pos, pos.side);
    if (scratch.hanging[pos.side].value != cfg::queen) return 1;
    return e - (2 * cfg::queen) / 3 >= beta;
}

// Futility pruning far below alpha and beta pruning above beta, by material, 1 or 2 plies from
// the leaves: true with the node's score when it ends here.
bool materialprune(int alpha, int beta, int depth, int &score) {
    const int balance = pos.material[pos.side] - pos.material[pos.xside];
    const bool null_window = beta - 1 == alpha;
    const bool quiet_entry =
        !pos.in_check[pos.side][pos.ply] && !pos.in_check[pos.xside][pos.ply - 1];
    if (cfg::do_futility_pruning && null_window && balance < alpha && quiet_entry) {
        if (depth == 1 && alpha >= balance + cfg::futility_margin) {
            score = balance + cfg::futility_margin;
            return true;
        }
        if (depth == 2 && alpha >= balance + cfg::ext_futility_margin) {
            score = balance + cfg::ext_futility_margin;
            return true;
        }
    }
    if (cfg::do_beta_pruning && null_window && balance > beta && quiet_entry && depth <= 2) {
        const int e = eval(scratch, pos, 1);
        if (e >= beta && betaprune(e, beta)) {
            score = e;
            return true;
        }
    }
    return false;
}

// How many pieces besides pawns and king the side to move has: the fewer, the nearer zugzwang.
inline int pieces() {
    const int8_t *n = pos.piece_count[pos.side];
    return n[KNIGHT] + n[BISHOP] + n[ROOK] + n[QUEEN];
}

// The null move's reduction: the keys' plies, more with depth and, with null_move_eval_divisor,
// with the evaluation e's lead over beta, since a pass far above beta rarely fails.
inline int nullreduction(int depth, int e, int beta) {
    int r = sel.null_reduction + (sel.null_divisor ? depth / sel.null_divisor : 0);
    if (sel.null_eval_divisor) {
        const int more = (e - beta) / sel.null_eval_divisor;
        r += more < NULL_EVAL_MAX_PLIES ? more : NULL_EVAL_MAX_PLIES;
    }
    return r;
}

// Null-move pruning: when passing still fails high on a reduced search, so does the node (and
// at high depth a reduced search without passing must agree). True with the score, or on stop.
bool nullmovecut(int beta, int depth, int e, int &score) {
    const int r = nullreduction(depth, e, beta);
    const int nd = depth - 1 - r > 0 ? depth - 1 - r : 0;
    const int floor = searcher.null_floor, following = searcher.follow_pv;
    // The child's move list starts where this node's, not yet generated, would.
    pos.first_move[pos.ply + 1] = pos.first_move[pos.ply];
    makenull(pos);
    searcher.null_floor = pos.hply;
    searcher.follow_pv = 0;
    int s = -search(-beta, -beta + 1, nd);
    unmakenull(pos);
    searcher.null_floor = floor;
    searcher.follow_pv = following;
    score = 0;
    if (searcher.stop_search) return true;
    if (s < beta) return false;
    // A mate found by passing proves nothing about the moves.
    if (s > MATE_BOUND) s = beta;
    if (sel.null_verify_depth && depth >= sel.null_verify_depth) {
        searcher.null_verifying = true;
        const int v = search(beta - 1, beta, nd);
        searcher.null_verifying = false;
        if (searcher.stop_search) return true;
        if (v < beta) return false;
    }
    score = s;
    return true;
}

// Reverse futility (static null move) and null-move pruning at null-window nodes not in check:
// true with the node's score when it ends here.
bool staticprune(int alpha, int beta, int depth, bool improving, int &score) {
    if (!sel.rfp_margin && !sel.null_move) return false;
    if (beta - 1 != alpha || pos.in_check[pos.side][pos.ply] || beta > MATE_BOUND ||
        beta < -MATE_BOUND)
        return false;
    const int e = eval(scratch, pos, 1);
    if (sel.rfp_margin && depth <= RFP_MAX_DEPTH &&
        e - sel.rfp_margin * (depth - improving) >= beta) {
        score = e;
        return true;
    }
    if (sel.null_move && depth >= NULL_MIN_DEPTH && e >= beta && !searcher.null_verifying &&
        pos.game_history[pos.hply - 1].move && pieces() >= sel.null_min_pieces)
        return nullmovecut(beta, depth, e, score);
    return false;
}

// Whether the side to move's evaluation rose since its last move; records this node's.
bool improvingnode() {
    if (!sel.improving) return false;
    const int e = pos.in_check[pos.side][pos.ply] ? NO_EVAL : eval(scratch, pos, 1);
    searcher.static_eval[pos.ply] = e;
    return pos.ply >= 2 && e != NO_EVAL && searcher.static_eval[pos.ply - 2] != NO_EVAL &&
           e > searcher.static_eval[pos.ply - 2];
}

inline bool nomatescore(int alpha) {
    return alpha > -MATE_BOUND && alpha < MATE_BOUND;
}

// Razoring: a null-window node near the leaves whose evaluation lies far below alpha goes to
// the quiescence search; true with its score when that cannot rise above alpha either.
bool razor(int alpha, int beta, int depth, int &score) {
    if (!sel.razoring_margin || depth > RAZOR_MAX_DEPTH || beta - 1 != alpha ||
        pos.in_check[pos.side][pos.ply] || !nomatescore(alpha))
        return false;
    if (eval(scratch, pos, 1) + sel.razoring_margin * depth > alpha) return false;
    const int s = quiesce(alpha, beta);
    score = searcher.stop_search ? 0 : s;
    return searcher.stop_search || s <= alpha;
}

// Futility of the quiet moves: at a null-window node near the leaves whose evaluation plus a
// margin per ply stays at or below alpha, a late quiet move that gives no check cannot help.
inline bool quietsfutile(int alpha, int beta, int depth, bool evading) {
    return sel.futility_move_margin && beta - 1 == alpha && !evading && depth <= FUTILE_MAX_DEPTH &&
           nomatescore(alpha) && eval(scratch, pos, 1) + sel.futility_move_margin * depth <= alpha;
}

inline bool givescheck() {
    return attacked(pos, pos.piece_list[pos.side][0].square, pos.xside);
}

// The reduction of the move just made, the legal-th at this node, leaving at least one ply;
// with lmr_history a ply less per lmr_history of its quiet-stage score (more when negative),
// with improving a ply more when the node is not improving.
inline int reduction(int depth, int legal, int nd, int score, bool improving) {
    int r = lmr_table[depth < 63 ? depth : 63][legal < 63 ? legal : 63];
    if (sel.lmr_history) r -= score / sel.lmr_history;
    if (sel.improving && !improving) ++r;
    return r < 0 ? 0 : r < nd ? r : nd - 1;
}

// The score of the move just made: a reduced null-window search first when r > 0, then the
// full depth, with a null window once alpha has been raised (pvs) and the full one if it lands
// inside. 0 on stop.
int searchmove(int alpha, int beta, int nd, int r, bool pvs) {
    if (r > 0) {
        const int s = -search(-alpha - 1, -alpha, nd - r);
        if (searcher.stop_search) return 0;
        if (s <= alpha) return s;
    }
    if (!pvs) return -search(-beta, -alpha, nd);
    const int s = -search(-alpha - 1, -alpha, nd);
    if (searcher.stop_search) return 0;
    if (alpha < s && s < beta) return -search(-beta, -alpha, nd);
    return s;
}

// The move loop: below the root the picker's moves, with late-move pruning and reductions
// and a table store; at the root the root list in its order, counting the nodes under each
// move from before on.
template <bool Root>
int moveloop(int alpha, int beta, int depth, const tt_entry *hit, uint32_t bucket, uint64_t before,
             bool improving, move extended) {
    const bool evading = pos.in_check[pos.side][pos.ply];
    // Check extension: a node in check does not lose depth.
    const int nd = evading ? depth : depth - 1;
    const bool reducing = !Root && sel.late_move_reduction && !evading && depth >= LMR_MIN_DEPTH;
    // Late-move, history and SEE pruning act only at null-window nodes not in check, not yet lost.
    const bool prunable = !Root && beta - 1 == alpha && !evading && alpha > -MATE_BOUND;
    const int keep =
        prunable && sel.lmp_base && depth <= LMP_MAX_DEPTH ? sel.lmp_base + depth * depth : INT_MAX;
    const bool futile = !Root && quietsfutile(alpha, beta, depth, evading);
    // History pruning: near the leaves a late quiet move whose score says it has failed here
    // again and again is not tried.
    const int prune_below = prunable && sel.history_pruning && depth <= HISTORY_PRUNE_MAX_DEPTH
                                ? -sel.history_pruning * depth
                                : INT_MIN;
    // SEE pruning: near the leaves a late quiet move or a losing capture that gives away more
    // than the margin per ply on its square is not tried.
    const int see_floor = prunable && sel.see_margin && depth <= SEE_PRUNE_MAX_DEPTH
                              ? -sel.see_margin * depth
                              : INT_MIN;
    move tried_quiets[MAX_TRIED_QUIETS];
    int quiet_count = 0;
    move best = 0;
    int bound = TT_UPPER, legal = 0, i = Root ? searcher.root_first : 0;
    bool searched = false, pvs = false;
    move_picker picker(hit);
    for (;;) {
        move m;
        if constexpr (Root) {
            if (i >= searcher.root_count) break;
            m = searcher.root_moves[i++].move;
            rootprogress(depth, m, i);
        } else if ((m = picker.pick()) == 0) {
            break;
        }
        if (!Root && m == searcher.excluded[pos.ply]) continue;
        const bool late = !Root && picker.latequiet();
        const int score = late ? picker.quietscore() : 0;
        // The quiet stage goes by falling score: once one late move is pruned so, all are.
        if (late && legal > 0 && score < prune_below) {
            picker.skipquiets();
            continue;
        }
        if (see_floor != INT_MIN && legal > 0 &&
            (late || (!Root && picker.stage == pick_stage::bad_captures)) && !see_ge(m, see_floor))
            continue;
        if (!makemove(pos, m)) continue;
        // Late-move pruning: from the keep-th legal move on, no late quiet move is tried.
        if (++legal >= keep) picker.skipquiets();
        // Futility and reductions spare only a late quiet move that gives no check.
        const bool spare = late && legal > 1 && (futile || reducing) && !givescheck();
        if (futile && spare) {
            unmakemove(pos);
            continue;
        }
        if constexpr (!Root) prefetchchild();
        int r = reducing && spare ? reduction(depth, legal, nd, score, improving) : 0;
        if (r > 0 && sel.lmr_pv_less && beta - 1 != alpha) --r;
        const int s = searchmove(alpha, beta, m == extended ? nd + 1 : nd, r, pvs);
        unmakemove(pos);
        if constexpr (Root) {
            searcher.root_moves[i - 1].subtree_nodes = searcher.nodes - before;
            before = searcher.nodes;
        }
        if (searcher.stop_search) return 0;
        searched = true;
        // With pvs_after_first the moves after the first are tried on a null window even
        // while none has raised alpha: most fail low, and proving that is cheaper.
        if (sel.pvs_after_first) pvs = true;
        if (s < beta && sel.history_malus && quietmove(m) && quiet_count < MAX_TRIED_QUIETS)
            tried_quiets[quiet_count++] = m;
        if (s <= alpha) continue;
        if (s >= beta) {
            updateorder(m, depth);
            if (sel.history_malus && quietmove(m)) penalisequiets(tried_quiets, quiet_count, depth);
            if (!Root && tt_on && !searcher.excluded[pos.ply])
                ttstore(bucket, scoretotable(s), depth, TT_LOWER, m);
            return s;
        }
        updatepv(m);
        updateorder(m, depth);
        alpha = s;
        best = m;
        bound = TT_EXACT;
        pvs = true;
    }
    // Left without the excluded move, the node has nothing else: that move is singular.
    if (!searched)
        return !Root && searcher.excluded[pos.ply] ? alpha : evading ? pos.ply - MATE : 0;
    if (!Root && tt_on && !searcher.excluded[pos.ply])
        ttstore(bucket, scoretotable(alpha), depth, bound, best);
    return alpha;
}

// Singular extension: the table move, when a reduced search of every other move stays below its
// entry's score less a margin per ply, is the only good move here and is searched a ply deeper.
// The move to extend, 0 for none (or on stop).
move singularmove(const tt_entry *hit, int depth, uint32_t bucket) {
    if (!sel.singular_margin || depth < SINGULAR_MIN_DEPTH || !hit) return 0;
    // Read now: the prunings since the lookup may have stored into the slot.
    const tt_record e = ttread(*hit);
    if (e.key != pos.hash_key || !e.move || e.bound == TT_UPPER ||
        e.depth < depth - SINGULAR_ENTRY_SLACK ||
        pos.ply >= SINGULAR_PLY_FACTOR * searcher.root_depth || !validmove(pos, e.move))
        return 0;
    const int tt_score = scorefromtable(e.score);
    if (!nomatescore(tt_score)) return 0;
    const int singular_beta = tt_score - sel.singular_margin * depth;
    const move candidate = e.move;
    searcher.excluded[pos.ply] = candidate;
    const int s = moveloop<false>(singular_beta - 1, singular_beta, (depth - 1) / 2, nullptr,
                                  bucket, 0, false, 0);
    searcher.excluded[pos.ply] = 0;
    return !searcher.stop_search && s < singular_beta ? candidate : 0;
}

} // namespace

int search(int alpha, int beta, int depth) {
    if (depth <= 0) return quiesce(alpha, beta);
    if (stoptest()) return 0;
    searcher.pv_length[pos.ply] = pos.ply;
    const uint32_t bucket = fetchbucket();
    if (drawn()) return 0;
    if (pos.ply > MAX_PLY - 2) return beta;
    checkcondition(pos);
    int score;
    if (materialprune(alpha, beta, depth, score)) return score;
    const tt_entry *hit = nullptr;
    if (tt_on && probe(bucket, depth, alpha, beta, hit, score)) return score;
    const bool improving = improvingnode();
    if (staticprune(alpha, beta, depth, improving, score)) return score;
    if (razor(alpha, beta, depth, score)) return score;
    // Internal iterative reduction: without a table move the ordering is poor, so go shallower.
    if (sel.iir && depth >= IIR_MIN_DEPTH && !(hit && ttmove(*hit))) --depth;
    const move extended = singularmove(hit, depth, bucket);
    if (searcher.stop_search) return 0;
    return moveloop<false>(alpha, beta, depth, hit, bucket, 0, improving, extended);
}

int searchroot(int alpha, int beta, int depth) {
    const uint64_t before = searcher.nodes;
    if (stoptest()) return 0;
    searcher.pv_length[0] = 0;
    searcher.root_depth = depth;
    improvingnode(); // the root's evaluation is what its grandchildren compare theirs with
    return moveloop<true>(alpha, beta, depth, nullptr, 0, before, false, 0);
}
