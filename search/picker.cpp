// The staged move picker: its stages, the scores it orders by and the selection of each pick.
#include "search/picker.h"
#include "position/current.h"

#include <cstdio>
#include <utility>

#include <emmintrin.h>

namespace {

// The key of an entry the current stage does not hand out: below every history and every
// generator score, so that a losing capture set aside waits for the last stage.
constexpr int32_t SET_ASIDE = INT_MIN;
constexpr int LANES = 4; // keys to a 128-bit register

// Each lane of high raised to the key at the same lane of the four keys from at.
inline __m128i raised(__m128i high, const int32_t *at) {
    const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    const __m128i above = _mm_cmpgt_epi32(k, high);
    return _mm_or_si128(_mm_and_si128(above, k), _mm_andnot_si128(above, high));
}

// The highest of keys[from, to), SET_ASIDE when there are none.
inline int32_t highestkey(const int32_t *keys, int from, int to) {
    __m128i high = _mm_set1_epi32(SET_ASIDE);
    int i = from;
    for (; i + LANES <= to; i += LANES) high = raised(high, keys + i);
    alignas(16) int32_t lane[LANES];
    _mm_store_si128(reinterpret_cast<__m128i *>(lane), high);
    int32_t best = SET_ASIDE;
    for (const int32_t k : lane) best = k > best ? k : best;
    for (; i < to; ++i) best = keys[i] > best ? keys[i] : best;
    return best;
}

// The first of keys[from, to) equal to key, which one of them is.
inline int firstwith(const int32_t *keys, int from, int to, int32_t key) {
    const __m128i wanted = _mm_set1_epi32(key);
    int i = from;
    for (; i + LANES <= to; i += LANES) {
        const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i *>(keys + i));
        const int hits = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(k, wanted)));
        if (hits) return i + __builtin_ctz(unsigned(hits));
    }
    while (keys[i] != key) ++i;
    return i;
}

// The countermove answering the move that led to the current position, or 0.
inline move countermovehere() {
    return pos.hply > 0 && pos.game_history[pos.hply - 1].move ? countermoveslot() : 0;
}

// The quiet stage's score of quiet move m: its history and its continuation entries, held
// below INT_MAX since a history without gravity may stand there.
inline int32_t historyscore(const continuation_rows &c, move m) {
    const int from = move_from(m), to = move_to(m);
    long long s = searcher.history[from][to];
    const int key = continuationkey(pos.board[from].piece, to);
    for (const int16_t *row : c.rows)
        if (row) s += row[key];
    return s > INT_MAX ? INT_MAX : int32_t(s);
}

} // namespace

// Exchanges entry i with the first untried entry, which then counts as tried; their keys go
// with them.
move move_picker::tofront(int i) {
    const int n = next++;
    const move_entry chosen = pos.move_stack[i];
    pos.move_stack[i] = pos.move_stack[n];
    pos.move_stack[n] = chosen;
    std::swap(searcher.pick_keys[i], searcher.pick_keys[n]);
    return chosen.m;
}

int move_picker::finduntried(move m) const {
    for (int i = next; i < end; ++i)
        if (pos.move_stack[i].m == m) return i;
    return -1;
}

// The first untried entry of the highest key, or -1 when every key left is SET_ASIDE: two passes
// over the compact keys, four at a time, since these scans are the picker's largest cost.
int move_picker::bestkey() const {
    const int32_t best = highestkey(searcher.pick_keys, next, end);
    return best == SET_ASIDE ? -1 : firstwith(searcher.pick_keys, next, end, best);
}

// The capture stage's keys: with see_ordering every capture and promotion by its generator
// score, without it the moves scored -1 or more (captures and promotions that win or trade by
// their values).
void move_picker::keycaptures() {
    for (int i = next; i < end; ++i) {
        const move_entry &e = pos.move_stack[i];
        const bool candidate = sel.see_ordering ? !quietmove(e.m) : e.score > -1;
        searcher.pick_keys[i] = candidate ? e.score : SET_ASIDE;
    }
}

// The untried capture of the highest key that does not lose material (with see_ordering), or
// -1; the losing ones met on the way are marked BAD_CAPTURE.
int move_picker::bestcapture() {
    for (;;) {
        const int at = bestkey();
        if (at < 0 || !sel.see_ordering || !losingcapture(pos.move_stack[at])) return at;
        pos.move_stack[at].score = BAD_CAPTURE;
        searcher.pick_keys[at] = SET_ASIDE;
    }
}

int move_picker::nonquietsleft() const {
    int n = 0;
    for (int i = next; i < end; ++i) n += !quietmove(pos.move_stack[i].m);
    return n;
}

// A snapshot: history learnt below this node does not reorder it.
void move_picker::scorequiets() {
    const continuation_rows rows = continuationrows();
    for (int i = next; i < end; ++i) {
        // A losing capture set aside scores below every quiet move, whose history may be
        // negative under gravity.
        const move_entry &e = pos.move_stack[i];
        searcher.pick_keys[i] = e.score == BAD_CAPTURE ? SET_ASIDE : historyscore(rows, e.m);
    }
}

move move_picker::firstnonquiet() {
    for (int i = next; i < end; ++i)
        if (!quietmove(pos.move_stack[i].m)) return tofront(i);
    return 0;
}

// What the quiet stage leaves: with see_ordering the captures set aside, else nothing, or the
// one capture a dropped quiet stage had still to hand out.
move move_picker::afterquiets() {
    stage = sel.see_ordering ? pick_stage::bad_captures : pick_stage::quiet_leftover;
    return firstnonquiet();
}

// The quiet stage. Once its quiet moves are dropped, what it leaves depends on their order only
// when two or more other entries are left (the picks shuffle those); then the quiet moves are
// still taken in order, unseen by the loop.
move move_picker::pickquiet() {
    if (skip_quiets && nonquietsleft() < 2) return afterquiets();
    for (int at; (at = bestkey()) >= 0;) {
        const move m = tofront(at);
        if (!skip_quiets || !quietmove(m)) return m;
    }
    return afterquiets();
}

move move_picker::pick() {
    int i;
    switch (stage) {
    case pick_stage::generate:
        genmoves(pos);
        next = pos.first_move[pos.ply];
        end = pos.first_move[pos.ply + 1];
        if (end == next) return 0;
        stage = pick_stage::table;
        if (searcher.follow_pv && searcher.last_pv[pos.ply]) {
            if ((i = finduntried(searcher.last_pv[pos.ply])) >= 0) {
                pv_move = searcher.last_pv[pos.ply];
                return tofront(i);
            }
            searcher.follow_pv = 0;
        }
        [[fallthrough]];
    case pick_stage::table:
        stage = pick_stage::capture_keys;
        if (hit && tt_on) {
            // Read now: deeper nodes may have rewritten the slot since the lookup.
            const move h = ttmove(*hit);
            if (h && h != pv_move && (i = finduntried(h)) >= 0) return tofront(i);
        }
        [[fallthrough]];
    case pick_stage::capture_keys:
        stage = pick_stage::captures;
        keycaptures();
        [[fallthrough]];
    case pick_stage::captures: {
        if (next >= end) return 0;
        const int at = bestcapture();
        if (at >= 0) return tofront(at);
        stage = pick_stage::counter;
    }
        [[fallthrough]];
    case pick_stage::counter: {
        const move c = countermovehere();
        if (c && (i = finduntried(c)) >= 0) {
            stage = pick_stage::killer1;
            return tofront(i);
        }
    }
        [[fallthrough]];
    case pick_stage::killer1: {
        const move k = searcher.killers[pos.ply].first;
        if (k && (i = finduntried(k)) >= 0) {
            stage = pick_stage::killer2;
            return tofront(i);
        }
    }
        [[fallthrough]];
    case pick_stage::killer2: {
        stage = pick_stage::quiet_scores;
        const move k = searcher.killers[pos.ply].second;
        if (k && (i = finduntried(k)) >= 0) return tofront(i);
    }
        [[fallthrough]];
    case pick_stage::quiet_scores:
        stage = pick_stage::quiets;
        // Quiet moves dropped before their stage are scored only if their order counts.
        if (skip_quiets && nonquietsleft() < 2) return afterquiets();
        scorequiets();
        [[fallthrough]];
    case pick_stage::quiets: return pickquiet();
    case pick_stage::bad_captures:
    case pick_stage::quiet_leftover: return firstnonquiet();
    }
    printf("Unexpected tree status.\n");
    return 0;
}
