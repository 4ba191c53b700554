// Move ordering: history, killers, countermoves, principal variations and the staged picker.
#include <climits>
#include <cstdio>
#include <cstring>

#include "search/search.h"

PER_SEARCHER int history[256][256];
PER_SEARCHER int16_t continuation[2][CONTINUATION_KEYS][CONTINUATION_KEYS];
PER_SEARCHER killer_record killers[MAX_PLY];
PER_SEARCHER move countermove[64][64][256];
PER_SEARCHER move pv[MAX_PLY][MAX_PLY];
PER_SEARCHER int pv_length[MAX_PLY];
PER_SEARCHER move last_pv[MAX_PLY];
PER_SEARCHER int follow_pv;
PER_SEARCHER uint8_t tree_status[MAX_PLY];
PER_SEARCHER int next_move[MAX_PLY];
PER_SEARCHER move pv_tried[MAX_PLY];

// The quiet stage's mark for a losing capture set aside: below every history.
constexpr int32_t SET_ASIDE = INT_MIN;
// History gravity: the bound, and the bonus of a cutoff at depth d, 16 d² up to 1600.
constexpr int HISTORY_LIMIT = 16384, GRAVITY_BONUS_SCALE = 16, GRAVITY_MAX_BONUS = 1600;

// The countermove slot answering the move that led to the current position.
static inline move &countermoveslot() {
    const move prev = game_history[hply - 1].move;
    return countermove[sq64[move_from(prev)]][sq64[move_to(prev)]][move_flags(prev)];
}

static inline int continuationkey(int piece, int to) {
    return piece * 64 + sq64[to];
}

// The continuation rows of the current position: after the opponent's last move and after our
// own move before it (null where there was none, or a null move).
struct continuation_rows {
    int16_t *rows[2];
};
static continuation_rows continuationrows() {
    continuation_rows r{{nullptr, nullptr}};
    if (!sel.continuation_history) return r;
    for (int back = 1; back <= 2 && back <= hply; ++back) {
        const hist_rec &h = game_history[hply - back];
        if (h.move)
            r.rows[back - 1] = continuation[side][continuationkey(h.moved_piece, move_to(h.move))];
    }
    return r;
}

// The quiet stage's score of quiet move m: its history and its continuation entries, held
// below INT_MAX since a history without gravity may stand there.
static inline int32_t quietscore(const continuation_rows &c, move m) {
    const int from = move_from(m), to = move_to(m);
    long long s = history[from][to];
    const int key = continuationkey(board[from].piece, to);
    for (const int16_t *row : c.rows)
        if (row) s += row[key];
    return s > INT_MAX ? INT_MAX : int32_t(s);
}

// Exchanges entry i with the first untried entry, which then counts as tried.
static inline move tofront(int i) {
    const int n = next_move[ply]++;
    const move_entry chosen = move_stack[i];
    move_stack[i] = move_stack[n];
    move_stack[n] = chosen;
    return chosen.m;
}

static inline int finduntried(move m, int end) {
    for (int i = next_move[ply]; i < end; ++i)
        if (move_stack[i].m == m) return i;
    return -1;
}

// The untried move with the highest generator score above -1 (captures and promotions that
// win or trade by their values), or -1.
static inline int bestscored(int end) {
    int best = -1, at = -1;
    for (int i = next_move[ply]; i < end; ++i)
        if (move_stack[i].score > best) best = move_stack[i].score, at = i;
    return at;
}

// The untried capture or promotion with the highest generator score that does not lose
// material, or -1; the losing ones met on the way are marked BAD_CAPTURE.
static int bestgoodcapture(int end) {
    for (;;) {
        int best = BAD_CAPTURE, at = -1;
        for (int i = next_move[ply]; i < end; ++i) {
            const move_entry &e = move_stack[i];
            if (!quietmove(e.m) && e.score > best) best = e.score, at = i;
        }
        if (at < 0 || !losingcapture(move_stack[at])) return at;
        move_stack[at].score = BAD_CAPTURE;
    }
}

move pickmove(const tt_entry *tt_hit) {
    const int start = first_move[ply];
    int end = first_move[ply + 1];
    int i;
    switch (tree_status[ply]) {
    case TS_GENERATE:
        genmoves();
        end = first_move[ply + 1];
        if (end == start) return 0;
        next_move[ply] = start;
        tree_status[ply] = TS_HASH_MOVE;
        pv_tried[ply] = 0;
        if (follow_pv && last_pv[ply]) {
            if ((i = finduntried(last_pv[ply], end)) >= 0) {
                pv_tried[ply] = last_pv[ply];
                return tofront(i);
            }
            follow_pv = 0;
        }
        [[fallthrough]];
    case TS_HASH_MOVE:
        tree_status[ply] = TS_CAPTURES;
        if (tt_hit && tt_on) {
            // Read now: deeper nodes may have rewritten the slot since the lookup.
            const move h = ttmove(*tt_hit);
            if (h && h != pv_tried[ply] && (i = finduntried(h, end)) >= 0) return tofront(i);
        }
        [[fallthrough]];
    case TS_CAPTURES: {
        if (next_move[ply] >= end) return 0;
        const int at = sel.see_ordering ? bestgoodcapture(end) : bestscored(end);
        if (at >= 0) return tofront(at);
        tree_status[ply] = TS_COUNTER;
    }
        [[fallthrough]];
    case TS_COUNTER:
        if (hply > 0 && game_history[hply - 1].move) {
            const move c = countermoveslot();
            if (c && (i = finduntried(c, end)) >= 0) {
                tree_status[ply] = TS_KILLER1;
                return tofront(i);
            }
        }
        [[fallthrough]];
    case TS_KILLER1: {
        const move k = killers[ply].first;
        if (k && (i = finduntried(k, end)) >= 0) {
            tree_status[ply] = TS_KILLER2;
            return tofront(i);
        }
    }
        [[fallthrough]];
    case TS_KILLER2: {
        tree_status[ply] = TS_HISTORY;
        const move k = killers[ply].second;
        if (k && (i = finduntried(k, end)) >= 0) return tofront(i);
    }
        [[fallthrough]];
    case TS_HISTORY: {
        // A snapshot: history learnt below this node does not reorder it.
        const continuation_rows rows = continuationrows();
        for (i = next_move[ply]; i < end; ++i) {
            // A losing capture set aside scores below every quiet move, whose history may be
            // negative under gravity.
            move_stack[i].history_score =
                move_stack[i].score == BAD_CAPTURE ? SET_ASIDE : quietscore(rows, move_stack[i].m);
        }
        tree_status[ply] = TS_QUIET;
    }
        [[fallthrough]];
    case TS_QUIET: {
        int best = SET_ASIDE, at = -1;
        for (i = next_move[ply]; i < end; ++i)
            if (move_stack[i].history_score > best) best = move_stack[i].history_score, at = i;
        if (at >= 0) return tofront(at);
        if (!sel.see_ordering) return 0;
        tree_status[ply] = TS_BAD_CAPTURES;
    }
        [[fallthrough]];
    case TS_BAD_CAPTURES:
        // Only the losing captures are left, in generation order.
        return next_move[ply] < end ? tofront(next_move[ply]) : 0;
    default: printf("Unexpected tree status.\n"); return 0;
    }
}

// With gravity a history moves by the bonus less its own share of it, so that it stays within
// ±HISTORY_LIMIT and recent cutoffs outweigh old ones.
static inline void gravitate(int &h, int bonus) {
    h += bonus - int((long long)h * (bonus < 0 ? -bonus : bonus) / HISTORY_LIMIT);
}

static inline int gravitybonus(int depth) {
    const int b = GRAVITY_BONUS_SCALE * depth * depth;
    return b < GRAVITY_MAX_BONUS ? b : GRAVITY_MAX_BONUS;
}

// The continuation entries of quiet move m, which is about to be played here, always under
// gravity: 16-bit entries need its bound.
static void continuationupdate(const continuation_rows &rows, move m, int bonus) {
    const int key = continuationkey(board[move_from(m)].piece, move_to(m));
    for (int16_t *row : rows.rows)
        if (row) {
            int h = row[key];
            gravitate(h, bonus);
            row[key] = int16_t(h);
        }
}

void updateorder(move m, int depth) {
    if (!quietmove(m)) return;
    int &h = history[move_from(m)][move_to(m)];
    if (sel.history_gravity) {
        gravitate(h, gravitybonus(depth));
    } else {
        // Saturating, so that a long run of resumed thinkings cannot wrap a value negative and
        // hide the move from the last picker stage.
        const long long grown = (long long)h + (long long)depth * depth;
        h = grown > INT_MAX ? INT_MAX : int(grown);
    }
    continuationupdate(continuationrows(), m, gravitybonus(depth));
    if (hply > 0 && game_history[hply - 1].move) countermoveslot() = m;
    killer_record &k = killers[ply];
    if (m == k.first) {
        if (k.first_hits < INT_MAX) ++k.first_hits;
    } else if (m == k.second) {
        if (k.second_hits < INT_MAX) ++k.second_hits;
        if (k.second_hits > k.first_hits) {
            k.second = k.first;
            k.first = m;
        }
    } else {
        k.second = m;
        k.second_hits = 1;
    }
}

void penalisequiets(const move *tried, int count, int depth) {
    const int malus = depth * depth, pull = gravitybonus(depth);
    const continuation_rows rows = continuationrows();
    for (int i = 0; i < count; ++i) {
        int &h = history[move_from(tried[i])][move_to(tried[i])];
        if (sel.history_gravity)
            gravitate(h, -pull);
        else
            h = h > malus ? h - malus : 0; // without gravity histories stay at 0 and above
        continuationupdate(rows, tried[i], -pull);
    }
}

void clearorder() {
    memset(history, 0, sizeof history);
    // Without the key nothing reads or writes the 1 MB table.
    if (sel.continuation_history) memset(continuation, 0, sizeof continuation);
    memset(static_cast<void *>(killers), 0, sizeof killers);
    // Only made moves index the table, and their flags are the generator's: a twentieth of the
    // table's 4 MB is all a thinking can have written.
    for (auto &from : countermove)
        for (auto &to : from)
            for (const uint8_t flags : generated_flags) to[flags] = 0;
    memset(pv, 0, sizeof pv);
    memset(pv_length, 0, sizeof pv_length);
    memset(last_pv, 0, sizeof last_pv);
}
