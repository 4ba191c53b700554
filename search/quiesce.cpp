// Quiescence search: stand pat, the delta filter on the piece at stake, then the captures.
#include "core/options.h"
#include "eval/eval.h"
#include "eval/network.h"
#include "position/current.h"
#include "search/search.h"

// Whether winning the opponent's piece at stake (plus half a pawn) could lift stand to alpha.
// After a cached evaluation the piece is the first attacked one in list order.
static int capturescanreach(int stand, int alpha, int half_pawn) {
    const int at_stake = scratch.hanging[pos.xside].value;
    if (at_stake != -1) return stand + half_pawn + at_stake >= alpha;
    if (stand + half_pawn >= alpha) return 1;
    const hanging_rec &first = firstattacked(scratch, pos, pos.xside);
    return first.square != 0 && stand + half_pawn + first.value >= alpha;
}

// Stable sort of move_stack[start, end), highest generator score first.
static void sortcaptures(int start, int end) {
    for (int i = start + 1; i < end; ++i) {
        const move_entry e = pos.move_stack[i];
        int j = i;
        for (; j > start && pos.move_stack[j - 1].score < e.score; --j)
            pos.move_stack[j] = pos.move_stack[j - 1];
        pos.move_stack[j] = e;
    }
}

// The first of the highest-scored moves of move_stack[start, end): what the sort puts first.
static int bestcapture(int start, int end) {
    int best = start;
    for (int i = start + 1; i < end; ++i)
        if (pos.move_stack[i].score > pos.move_stack[best].score) best = i;
    return best;
}

// Searches move_stack[i] unless it is illegal or a losing capture to skip; true when the node is
// done, alpha then holding its result (the score of a cutoff, or 0 when the search stops).
static bool searchcapture(int i, int &alpha, int beta, bool skip_losing, bool &any) {
    const move m = pos.move_stack[i].m;
    if (skip_losing && losingcapture(pos.move_stack[i])) return false;
    if (!makemove(pos, m)) return false;
    any = true;
    if (!networkon()) evalprefetch(scratch, pos);
    const int s = -quiesce(-beta, -alpha);
    unmakemove(pos);
    if (searcher.stop_search) {
        alpha = 0;
        return true;
    }
    if (s > alpha) {
        alpha = s;
        if (s >= beta) return true;
        updatepv(m);
    }
    return false;
}

// Searches the moves generated at this ply, highest generator score first, skipping the captures
// that lose material when asked: alpha as raised, or the score of a cutoff. any says whether a
// move was legal. Most nodes cut off on their first move, so it is found and searched before the
// others are sorted.
static int searchgenerated(int alpha, int beta, bool skip_losing, bool &any) {
    const int start = pos.first_move[pos.ply], end = pos.first_move[pos.ply + 1];
    if (start == end || searchcapture(bestcapture(start, end), alpha, beta, skip_losing, any))
        return alpha;
    sortcaptures(start, end);
    for (int i = start + 1; i < end; ++i)
        if (searchcapture(i, alpha, beta, skip_losing, any)) break;
    return alpha;
}

// The side to move is in check: no standing pat, every legal move is tried, and none is mate.
static int evasions(int alpha, int beta) {
    genmoves(pos);
    bool any = false;
    const int s = searchgenerated(alpha, beta, false, any);
    return any ? s : pos.ply - MATE;
}

// The node below the table: stand pat or the captures.
static int standorcapture(int alpha, int beta) {
    if (sel.quiesce_evasions) {
        checkcondition(pos);
        if (pos.in_check[pos.side][pos.ply]) return evasions(alpha, beta);
    }
    const int stand = eval(scratch, pos, 1);
    const int half_pawn = cfg::pawn >> 1;
    // Standing pat at or above beta ends the node. (A pessimistic refusal in the first plies,
    // stand less the piece at stake and half a pawn below beta, would still fail high: raising
    // alpha to stand closes the window of every capture below. So pessimistic_depth does nothing.)
    if (stand >= beta) return stand;
    if (stand > alpha)
        alpha = stand;
    else if (!capturescanreach(stand, alpha, half_pawn))
        return stand;

    // Only the moves need the check and pin record, and no other node reads this ply's.
    if (!sel.quiesce_evasions) checkcondition(pos);
    gencaptures(pos);
    bool any = false;
    return searchgenerated(alpha, beta, sel.quiesce_see, any);
}

// A capture line met again, by transposition or by the next iteration, is taken from the table;
// its entries have depth 0, so they never decide a node of the main search.
static int quiescethroughtable(int alpha, int beta) {
    const uint32_t bucket = fetchbucket();
    const tt_entry *hit = nullptr;
    int score;
    if (probe(bucket, 0, alpha, beta, hit, score)) return score;
    const int s = standorcapture(alpha, beta);
    if (searcher.stop_search) return s;
    const uint8_t bound = s >= beta ? TT_LOWER : s > alpha ? TT_EXACT : TT_UPPER;
    // A node that fails low may return its stand pat when no capture can reach alpha, though a
    // capture may still gain: only alpha bounds its value from above.
    ttstore(bucket, scoretotable(bound == TT_UPPER ? alpha : s), 0, bound, 0);
    return s;
}

int quiesce(int alpha, int beta) {
    if (stoptest()) return 0;
    searcher.pv_length[pos.ply] = pos.ply;
    if (pos.ply > MAX_PLY - 2) return eval(scratch, pos, 1);
    return sel.quiesce_table && tt_on ? quiescethroughtable(alpha, beta)
                                      : standorcapture(alpha, beta);
}
