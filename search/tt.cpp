// Transposition table: three-slot buckets, lookup, store with shallowest-victim replacement
// (every free slot, or with tt_one_slot a single one), clearing and ageing by stamps.

#include <climits>

#include "core/options.h"
#include "position/current.h"
#include "search/tt.h"

static_assert(sizeof(tt_bucket) == TT_BUCKET_BYTES, "the sizing counts 72 bytes per bucket");

tt_bucket *transposition_table;
uint32_t tt_buckets;
uint8_t tt_on;
uint32_t tt_stamp = 1, tt_epoch = 1;

tt_divisor tt_div;
bool tt_single_slot;

// Round-up reciprocal: with l = ceil(log2 d), magic = floor(2^64 (2^l - d) / d) + 1 gives the
// exact quotient of every 64-bit n; d = 1 takes magic 0 and no shifts, so q = n.
static void ttsetdivisor(uint32_t d) {
    if (d <= 1) {
        tt_div = {0, 0, 0};
        return;
    }
    const int l = 32 - __builtin_clz(d - 1);
    const unsigned __int128 num = (unsigned __int128)((uint64_t(1) << l) - d) << 64;
    tt_div = {uint64_t(num / d) + 1, 1, uint8_t(l - 1)};
}

int ttready() {
    ttsetdivisor(tt_buckets);
    tt_on = cfg::use_transposition && transposition_table && tt_buckets;
    tt_single_slot = cfg::tt_one_slot != 0;
    return tt_on;
}

// Before the stamps run out, every entry is stamped anew by its state (free 0, old 1,
// current 2), once in four billion thinkings.
static void ttrestamp() {
    if (tt_stamp != UINT32_MAX) return;
    constexpr uint32_t by_state[3] = {0, 2, 1}; // [TT_FREE, TT_CURRENT, TT_OLD]
    static_assert(TT_FREE == 0 && TT_CURRENT == 1 && TT_OLD == 2);
    for (uint32_t b = 0; b < tt_buckets; ++b)
        for (tt_entry &e : transposition_table[b].slot) {
            tt_record r = ttread(e);
            r.stamp = by_state[ttstate(r)];
            ttwrite(e, r);
        }
    tt_epoch = 1;
    tt_stamp = 2;
}

void ttclear() {
    if (!transposition_table || !tt_buckets) return;
    ttrestamp();
    tt_epoch = ++tt_stamp;
}

int ttlookup(uint32_t b, tt_record *found) {
    tt_bucket &bucket = transposition_table[b];
    int slot = -1;
    // No early exit: when several slots hold the key, the highest one answers.
    for (int i = 0; i < TT_SLOTS; ++i) {
        tt_record r = ttread(bucket.slot[i]);
        if (r.stamp >= tt_epoch && r.key == pos.hash_key) {
            r.stamp = tt_stamp;
            ttwrite(bucket.slot[i], r);
            slot = i;
            if (found) *found = r;
        }
    }
    return slot;
}

static inline void ttput(tt_entry &e, int score, int depth, int bound, move m) {
    ttwrite(e, {pos.hash_key, m, score, uint8_t(depth), uint8_t(bound), tt_stamp});
}

// The slot a one-slot store takes: the one holding the position, else the shallowest free or
// old one, else the shallowest current one, so entries of earlier thinkings survive a store.
static int ttvictim(const tt_record *e) {
    // A current slot ranks after every free or old one, whose depth is a byte.
    constexpr int CURRENT_RANK = 256;
    int victim = 0, victim_rank = INT_MAX;
    for (int i = 0; i < TT_SLOTS; ++i) {
        const uint8_t state = ttstate(e[i]);
        if (state != TT_FREE && e[i].key == pos.hash_key) return i;
        const int rank =
            (state == TT_CURRENT ? CURRENT_RANK : 0) + (state == TT_FREE ? -1 : e[i].depth);
        if (rank < victim_rank) victim = i, victim_rank = rank;
    }
    return victim;
}

// One slot per store: a shallower result does not replace a deeper current one of the same
// position, and a result without a move keeps the move the slot had for it.
static void ttstoreone(tt_entry *slots, const tt_record *e, int score, int depth, int bound,
                       move m) {
    const int victim = ttvictim(e);
    const tt_record &slot = e[victim];
    const uint8_t state = ttstate(slot);
    const bool same = state != TT_FREE && slot.key == pos.hash_key;
    if (same && state == TT_CURRENT && depth < slot.depth) return;
    if (same && !m) m = slot.move;
    ttput(slots[victim], score, depth, bound, m);
}

void ttstore(uint32_t b, int score, int depth, int bound, move m) {
    tt_entry *slots = transposition_table[b].slot;
    tt_record e[TT_SLOTS];
    for (int i = 0; i < TT_SLOTS; ++i) e[i] = ttread(slots[i]);
    if (tt_single_slot) {
        ttstoreone(slots, e, score, depth, bound, m);
        return;
    }
    bool stored = false;
    // Every slot not in current use takes the entry, so an empty bucket gets three copies.
    for (int i = 0; i < TT_SLOTS; ++i) {
        if (e[i].stamp != tt_stamp) {
            ttput(slots[i], score, depth, bound, m);
            stored = true;
        } else if (e[i].key == pos.hash_key) {
            stored = true;
            if (depth >= e[i].depth) ttput(slots[i], score, depth, bound, m);
        }
    }
    if (stored) return;
    int victim = 0;
    if (e[1].depth < e[0].depth) victim = 1;
    if (e[2].depth < (e[0].depth < e[1].depth ? e[0].depth : e[1].depth)) victim = 2;
    ttput(slots[victim], score, depth, bound, m);
}

void ttage() {
    if (!transposition_table) return;
    ttrestamp();
    ++tt_stamp;
}

int tthashfull() {
    if (!tt_on) return 0;
    constexpr uint32_t SAMPLE_BUCKETS = 1000;
    const uint32_t n = tt_buckets < SAMPLE_BUCKETS ? tt_buckets : SAMPLE_BUCKETS;
    uint32_t current = 0;
    for (uint32_t b = 0; b < n; ++b)
        for (const tt_entry &e : transposition_table[b].slot)
            current += ttread(e).stamp == tt_stamp;
    return int(current * 1000 / (n * TT_SLOTS));
}
