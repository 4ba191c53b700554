// Search: transposition table, move ordering, clock, quiescence, alpha-beta and thinking.
#pragma once

#include <cstdint>

#include "position/position.h"

constexpr int MATE = 10000;

// ---- transposition table ------------------------------------------------------------------------
constexpr uint8_t TT_UPPER = 0, TT_LOWER = 1, TT_EXACT = 2;
constexpr uint8_t TT_FREE = 0, TT_CURRENT = 1, TT_OLD = 2;
constexpr int TT_SLOTS = 3;
constexpr int TT_BUCKET_BYTES = 72; // what the sizing counts per bucket

//   tt_entry: key u64 | move u32 | score i32 | depth u8 | bound u8 | state u8
struct tt_entry {
    uint64_t key;
    uint32_t move;
    int32_t score;
    uint8_t depth;
    uint8_t bound;
    uint8_t state;
};
struct tt_bucket {
    tt_entry slot[TT_SLOTS];
};
// Allocated at start-up when use_transposition is on; null otherwise.
extern tt_bucket *transposition_table;
extern uint32_t tt_buckets;

void ttclear();
// The slot of bucket b holding hash_key (the last one when several do), or -1.
int ttlookup(uint32_t b);
void ttstore(uint32_t b, int score, int depth, int bound, move m);
// Every current entry becomes old; run at the start of a fresh thinking.
void ttage();

// ---- ordering and principal variation -----------------------------------------------------------------
extern move last_pv[MAX_PLY];
extern move pv[MAX_PLY][MAX_PLY];
extern int pv_length[MAX_PLY];

// ---- clock -----------------------------------------------------------------------------------------------
extern uint32_t nodes;
extern int time_budget; // milliseconds
extern int time_mode;   // 2 after "st": the clock is read at every node
extern int stop_search;
extern int pondering;
// Wall clock in milliseconds, wrapping modulo 2^32.
uint32_t clock_ms();
// 1 if standard input can be read without waiting.
int inputready();

// ---- thinking --------------------------------------------------------------------------------------------
extern int max_depth;
extern int last_depth;
// Chooses a move by iterative deepening; mode 0 silent, 1 xboard lines, 2 console table.
// resume = 1 continues after a successful ponder. Returns 0 when no iteration completed.
move think(int mode, int resume);
int searchroot(int alpha, int beta, int depth);
int search(int alpha, int beta, int depth);
int quiesce(int alpha, int beta, int qdepth);
