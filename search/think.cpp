// Thinking: the root list, the root search, iterative deepening with aspiration.
#include <algorithm>
#include <cstring>

#include "core/options.h"
#include "eval/network.h"
#include "position/current.h"
#include "search/input.h"
#include "search/report.h"
#include "search/search.h"
#include "search/strength.h"
#include "search/threads.h"
#include "search/timeman.h"

move root_only[MOVES_PER_PLY];
int root_only_count;
int multipv = 1;
uint32_t report_quiet_ms = REPORT_QUIET_MS;

// The lines MultiPV ranked at the last depth, best first; only the main searcher ranks.
struct ranked_line {
    root_entry entry; // the move with its score
    int length;
    move moves[MAX_PLY];
};
static ranked_line ranked[MAX_MULTIPV];
// The best lines of the last depth MultiPV completed: what the strength limit chooses among.
// A copy, since a depth broken off has already overwritten ranks.
static ranked_line settled[MAX_CHOICES];
static int settled_count;

// A stable insertion sort, the largest key first: equal keys keep their order, and nothing is
// allocated during a thinking.
template <class T, class Key> static void sortdescending(T *a, int n, Key key) {
    for (int i = 1; i < n; ++i) {
        const T e = a[i];
        int j = i;
        for (; j > 0 && key(a[j - 1]) < key(e); --j) a[j] = a[j - 1];
        a[j] = e;
    }
}
static void sortbyscore() {
    sortdescending(searcher.root_moves, searcher.root_count,
                   [](const root_entry &e) { return e.score; });
}
static void sortbysubtree() {
    sortdescending(searcher.root_moves, searcher.root_count,
                   [](const root_entry &e) { return e.subtree_nodes; });
}

static bool allowedatroot(move m) {
    return root_only_count == 0 ||
           std::find(root_only, root_only + root_only_count, m) != root_only + root_only_count;
}

// The legal root moves in generation order (those searchmoves allows), each scored by a
// quiescence search.
static void buildroot() {
    searcher.root_count = 0;
    for (int i = pos.first_move[0]; i < pos.first_move[1]; ++i) {
        const move m = pos.move_stack[i].m;
        if (!allowedatroot(m) || !makemove(pos, m)) continue;
        const int score = stoptest() ? 0 : -quiesce(-MATE, MATE);
        unmakemove(pos);
        searcher.root_moves[searcher.root_count++] = {m, score, 0};
    }
    sortbyscore();
}

static bool quietover() {
    return clock_ms() - search_start >= report_quiet_ms;
}

// Whether the thinking ranks several lines (MultiPV) rather than searching for one.
static bool ranking() {
    return multipv > 1 && searcher.root_count > 1;
}

void rootprogress(int depth, move m, int number) {
    searcher.root_current = m;
    if (searcher.reporting && searcher.reporting->progress && quietover())
        searcher.reporting->progress({depth, m, number});
}

// The moves of a line that ends at its first empty word.
static int linelength(const move *line) {
    int n = 0;
    while (n < MAX_PLY && line[n]) ++n;
    return n;
}

// A window failed at depth d with the bound s: high with the move that failed high, low with
// the last depth's line, which the depth no longer holds to.
static void reportfail(int d, int s, bool high) {
    if (!searcher.reporting || !searcher.reporting->fail || !quietover()) return;
    const move *line = high ? &searcher.root_current : searcher.last_pv;
    searcher.reporting->fail({d, searcher.sel_depth, s, clock_ms() - search_start,
                              searcher.nodes + helpernodes(), line,
                              high ? 1 : linelength(searcher.last_pv), ranking() ? 1 : 0,
                              high ? score_bound::lower : score_bound::upper});
}

// The root at depth d on the window (alpha, beta), its fail reported: the score.
static int searchwindow(int d, int alpha, int beta) {
    searcher.follow_pv = 1;
    const int s = searchroot(alpha, beta, d);
    if (searcher.stop_search) return s;
    // A window open to the mate bound on the side it failed did not fail: nothing lies beyond.
    if (s >= beta && beta < MATE)
        reportfail(d, s, true);
    else if (s <= alpha && alpha > -MATE)
        reportfail(d, s, false);
    return s;
}

int nextwindow(int s, int *alpha, int *beta) {
    if (s <= *alpha || s >= *beta) {
        *alpha = -MATE;
        *beta = MATE;
        return 1;
    }
    *alpha = s - cfg::aspiration_window;
    *beta = s + cfg::aspiration_window;
    return 0;
}

int widenwindow(int s, int *alpha, int *beta, int *delta) {
    if (s > *alpha && s < *beta) return 0;
    // A bound already at the mate score cannot move out: a mated root scores -MATE on any window.
    if (s <= *alpha ? *alpha == -MATE : *beta == MATE) return 0;
    *delta += *delta * sel.aspiration_growth / 100;
    if (*delta > ASPIRATION_FULL) {
        *alpha = -MATE;
        *beta = MATE;
    } else if (s <= *alpha) {
        *alpha = s - *delta > -MATE ? s - *delta : -MATE;
    } else {
        *beta = s + *delta < MATE ? s + *delta : MATE;
    }
    return 1;
}

// The first widening step: the configured window, at least a tenth of a pawn.
static int aspirationstart() {
    return cfg::aspiration_window > ASPIRATION_MIN ? cfg::aspiration_window : ASPIRATION_MIN;
}

// The root of a fresh search at ply 0: phase, check record, moves and the root list.
static void readyroot() {
    computephase(pos);
    checkcondition(pos);
    genmoves(pos);
    buildroot();
    readyrootaccumulator(scratch, pos);
    searcher.nodes = 0;
    searcher.sel_depth = 0;
}

// One iteration of depth d, searched again as the window asks; false when stopped. alpha and
// beta hold the next iteration's window on return, s the score.
static bool iterate(int d, int &alpha, int &beta, int &s) {
    s = searchwindow(d, alpha, beta);
    if (searcher.stop_search) return false;
    if (sel.aspiration_growth) {
        for (int delta = aspirationstart(); widenwindow(s, &alpha, &beta, &delta);) {
            s = searchwindow(d, alpha, beta);
            if (searcher.stop_search) return false;
        }
        nextwindow(s, &alpha, &beta);
    } else if (nextwindow(s, &alpha, &beta)) {
        s = searchwindow(d, -MATE, MATE);
        if (searcher.stop_search) return false;
    }
    return true;
}

// After a completed iteration: its line is the one the next follows first, and the root moves
// are ordered by the nodes spent under them.
static void keepline() {
    memset(searcher.last_pv, 0, sizeof searcher.last_pv);
    for (int k = 0; k < searcher.pv_length[0]; ++k) searcher.last_pv[k] = searcher.pv[0][k];
    sortbysubtree();
}

// The move the root search found for rank k goes to index k of the root list, the moves it
// passed keeping their order behind it; its line is kept as that rank's. False when the line
// does not start with a move left to rank.
static bool rank(int k, int score) {
    int at = k;
    while (at < searcher.root_count && searcher.root_moves[at].move != searcher.pv[0][0]) ++at;
    if (at == searcher.root_count) return false;
    const root_entry found = searcher.root_moves[at];
    for (; at > k; --at) searcher.root_moves[at] = searcher.root_moves[at - 1];
    searcher.root_moves[k] = found;
    searcher.root_moves[k].score = score;
    ranked[k].entry = searcher.root_moves[k];
    ranked[k].length = searcher.pv_length[0];
    std::copy_n(searcher.pv[0], searcher.pv_length[0], ranked[k].moves);
    return true;
}

// The ranked lines in score order (stable), the root list's first moves with them; the line
// of the best is the one the next depth follows first.
static void sortranked(int count) {
    sortdescending(ranked, count, [](const ranked_line &l) { return l.entry.score; });
    for (int k = 0; k < count; ++k) searcher.root_moves[k] = ranked[k].entry;
    // Element-wise: the sanitizer takes a thread-local array handed to memset for a null one.
    std::fill_n(searcher.last_pv, MAX_PLY, move(0));
    std::copy_n(ranked[0].moves, ranked[0].length, searcher.last_pv);
}

// MultiPV: at each depth the best root move as the ordinary search finds it, then the best of
// the others on a full window, and so on, each line reported with its rank once the depth is
// done.
static move deepenranked(const thinking_output &out, int first) {
    move best = searcher.root_moves[0].move;
    const int count = multipv < searcher.root_count ? multipv : searcher.root_count;
    int alpha = -MATE, beta = MATE;
    for (int d = first; d <= searcher.max_depth; ++d) {
        searcher.last_depth = d;
        int done = 0;
        for (; done < count; ++done) {
            searcher.root_first = done;
            int s;
            if (done == 0) {
                if (!iterate(d, alpha, beta, s)) break;
            } else {
                searcher.follow_pv = 0;
                s = searchroot(-MATE, MATE, d);
            }
            if (searcher.stop_search || searcher.pv_length[0] == 0 || !rank(done, s)) break;
            if (done == 0) best = searcher.root_moves[0].move;
        }
        searcher.root_first = 0;
        if (searcher.stop_search) return best;
        // Scores beyond the mate bounds (extreme weights) can leave a depth without a line; as
        // in deepen(), the move found stands and the next depth is searched.
        if (done == 0) continue;
        sortranked(done);
        settled_count = std::min(done, MAX_CHOICES);
        std::copy_n(ranked, settled_count, settled);
        best = searcher.root_moves[0].move;
        if (out.iteration)
            for (int k = 0; k < done; ++k)
                out.iteration({d, searcher.sel_depth, ranked[k].entry.score,
                               clock_ms() - search_start, searcher.nodes + helpernodes(),
                               ranked[k].moves, ranked[k].length, k + 1});
        if (!timenext(best, ranked[0].entry.score)) break;
    }
    return best;
}

// Iterative deepening from depth first, telling out about each iteration and asking the time
// manager before the next; the best move of the last completed one.
static move deepen(const thinking_output &out, int first) {
    if (ranking()) return deepenranked(out, first);
    int alpha = -MATE, beta = MATE;
    // A search stopped before its first iteration ends still answers with a legal move: the
    // best root move by its quiescence score.
    move best = searcher.root_count > 0 ? searcher.root_moves[0].move : 0;
    for (int d = first; d <= searcher.max_depth; ++d) {
        searcher.last_depth = d;
        int s;
        if (!iterate(d, alpha, beta, s)) return best;
        // Scores beyond the mate bounds (extreme weights) can fail every root move low
        // and leave no line; the last move found stands then.
        if (searcher.pv_length[0] > 0) best = searcher.pv[0][0];
        keepline();
        if (out.iteration)
            out.iteration({d, searcher.sel_depth, s, clock_ms() - search_start,
                           searcher.nodes + helpernodes(), searcher.last_pv,
                           searcher.pv_length[0]});
        if (!timenext(best, s)) break;
    }
    return best;
}

// The drivers' limits and the evaluation switch, which the strength limit narrows for one
// thinking.
struct driver_limits {
    uint64_t nodes;
    int depth, lines;
    uint8_t network;
};

// The strength limit's nodes and depth where they are below the driver's, and its lines. The
// ratings were measured with the hand-written evaluation, which the limit therefore plays by:
// the network, stronger at the same nodes, would play far above the rating asked for.
static driver_limits holdtoprofile(const strength_profile &p) {
    const driver_limits given = {node_limit, searcher.max_depth, multipv, cfg::nnue};
    node_limit = node_limit ? std::min(node_limit, p.nodes) : p.nodes;
    searcher.max_depth = std::min(searcher.max_depth, p.depth);
    multipv = std::max(multipv, p.lines);
    cfg::nnue = 0;
    return given;
}

static void releaseprofile(const driver_limits &given) {
    node_limit = given.nodes;
    searcher.max_depth = given.depth;
    multipv = given.lines;
    cfg::nnue = given.network;
}

// The strength limit's move: one of the last completed depth's lines, whose line becomes the
// one the ponder move comes from and the next thinking follows first.
static move chooseline(const strength_profile &p, move best) {
    if (settled_count == 0) return best;
    int scores[MAX_CHOICES];
    for (int k = 0; k < settled_count; ++k) scores[k] = settled[k].entry.score;
    const ranked_line &line = settled[pickline(scores, settled_count, p, strengthdraw())];
    std::fill_n(searcher.last_pv, MAX_PLY, move(0));
    std::copy_n(line.moves, line.length, searcher.last_pv);
    return line.entry.move;
}

move think(const thinking_output &out, int resume) {
    timestart();
    inputnewthinking();
    checkeverynode();
    pos.ply = 0;
    searcher.nodes = 0;
    searcher.stop_search = 0;
    ttready();
    selectiveready();
    int first = 1;
    if (resume == 1) {
        first = searcher.last_depth - 1 > 1 ? searcher.last_depth - 1 : 1;
    } else {
        searcher.last_depth = 1;
        clearorder();
        if (tt_on) ttage();
    }
    readyroot();
    strength_profile limit;
    const bool limited = strengthlimit(&limit);
    const driver_limits given = limited ? holdtoprofile(limit) : driver_limits{};
    settled_count = 0;
    startthreads();
    if (out.start) out.start();
    searcher.reporting = &out;
    move best = deepen(out, first);
    searcher.reporting = nullptr;
    stopthreads();
    if (limited) {
        best = chooseline(limit, best);
        releaseprofile(given);
    }
    timefinished(uint32_t(searcher.longest_gap_us / 1000));
    return best;
}

void helperdeepen() {
    checkeverynode();
    pos.ply = 0;
    searcher.nodes = 0;
    searcher.stop_search = 0;
    searcher.last_depth = 1;
    clearorder();
    readyroot();
    // Half the helpers a ply ahead, so that the searchers spread over two depths.
    int alpha = -MATE, beta = MATE, s;
    for (int d = 1 + searcher.index % 2; d <= searcher.max_depth; ++d) {
        searcher.last_depth = d;
        if (!iterate(d, alpha, beta, s)) return;
        keepline();
    }
}
