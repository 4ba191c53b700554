// The transposition table shared by the searchers: buckets of three slots, each slot written
// and read whole.
//
//   tt_entry     check u64 | data u64: move u32, score i32 | meta u64: depth u8, bound u8,
//                stamp u32 in the high half                                        (24 bytes)
//   tt_bucket    three entries, slots 0, 1, 2, visited in that order              (72 bytes)
#pragma once

#include <cstdint>

#include "position/current.h"
#include "position/position.h"

constexpr uint8_t TT_UPPER = 0, TT_LOWER = 1, TT_EXACT = 2;
constexpr uint8_t TT_FREE = 0, TT_CURRENT = 1, TT_OLD = 2;
constexpr int TT_SLOTS = 3;
constexpr int TT_BUCKET_BYTES = 72; // what the sizing counts per bucket

// An entry's state is told by its stamp: the current thinking's stamp makes it current, a
// stamp since the last clear old, an earlier one free. So clearing and ageing the table are a
// new stamp each, not a pass over it; a zeroed table is free.
struct tt_record {
    uint64_t key;
    uint32_t move;
    int32_t score;
    uint8_t depth;
    uint8_t bound;
    uint32_t stamp;
};
// A slot as it lies in the shared table, read and written only through ttread and ttwrite.
// The check word is the key xor the other two: a slot read while another searcher writes it,
// half old and half new, shows a key that is not the position's and so is never used.
struct tt_entry {
    uint64_t check, data, meta;
};
// Each word is loaded and stored whole (relaxed atomics: plain moves on x86-64).
inline tt_record ttread(const tt_entry &e) {
    const uint64_t check = __atomic_load_n(&e.check, __ATOMIC_RELAXED);
    const uint64_t data = __atomic_load_n(&e.data, __ATOMIC_RELAXED);
    const uint64_t meta = __atomic_load_n(&e.meta, __ATOMIC_RELAXED);
    return {check ^ data ^ meta, uint32_t(data),     int32_t(uint32_t(data >> 32)),
            uint8_t(meta),       uint8_t(meta >> 8), uint32_t(meta >> 32)};
}
inline void ttwrite(tt_entry &e, const tt_record &r) {
    const uint64_t data = r.move | uint64_t(uint32_t(r.score)) << 32;
    const uint64_t meta = r.depth | uint64_t(r.bound) << 8 | uint64_t(r.stamp) << 32;
    __atomic_store_n(&e.check, r.key ^ data ^ meta, __ATOMIC_RELAXED);
    __atomic_store_n(&e.data, data, __ATOMIC_RELAXED);
    __atomic_store_n(&e.meta, meta, __ATOMIC_RELAXED);
}
struct tt_bucket {
    tt_entry slot[TT_SLOTS];
};
// Allocated at start-up when use_transposition is on; null otherwise.
extern tt_bucket *transposition_table;
extern uint32_t tt_buckets;
// 1 while the table may be used: switched on, allocated and not empty. Set by ttready().
extern uint8_t tt_on;
// The stamp of the current thinking, and the first stamp given since the last clear; both
// at least 1.
extern uint32_t tt_stamp, tt_epoch;
inline uint8_t ttstate(const tt_record &e) {
    return e.stamp == tt_stamp ? TT_CURRENT : e.stamp >= tt_epoch ? TT_OLD : TT_FREE;
}

// hash_key % tt_buckets by a multiply and shifts (a 64-bit division costs tens of cycles on
// every node); ttready() sets them for the current tt_buckets.
struct tt_divisor {
    uint64_t magic;
    uint8_t shift1, shift2;
};
extern tt_divisor tt_div;

// With tt_one_slot a store takes one slot of its bucket instead of every free one; set by
// ttready().
extern bool tt_single_slot;

// Recomputes tt_on from use_transposition and the allocation, tt_div from tt_buckets and
// tt_single_slot from tt_one_slot; think() runs it on entry.
int ttready();
// Every entry of every bucket becomes free; nothing without a table.
void ttclear();
// The bucket of the current position: exactly hash_key % tt_buckets.
inline uint32_t ttindex() {
    const uint64_t n = pos.hash_key;
    const uint64_t hi = uint64_t((unsigned __int128)n * tt_div.magic >> 64);
    const uint64_t q = (hi + ((n - hi) >> tt_div.shift1)) >> tt_div.shift2;
    return uint32_t(n - q * tt_buckets);
}
// The slot of bucket b holding hash_key (the last one when several do), or -1, with its entry
// in *found when given; every slot found becomes current.
int ttlookup(uint32_t b, tt_record *found = nullptr);
// The move the slot holds for the current position, 0 when it holds another's (or none).
inline move ttmove(const tt_entry &e) {
    const tt_record r = ttread(e);
    return r.key == pos.hash_key ? r.move : 0;
}
// Per mille of the first thousand buckets' slots (all of them in a smaller table) that the
// current thinking wrote or found; 0 without a table.
int tthashfull();
// Records a search result for the current position in bucket b.
void ttstore(uint32_t b, int score, int depth, int bound, move m);
// Every current entry becomes old; run at the start of a fresh thinking.
void ttage();
