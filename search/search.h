// Search: transposition table, move ordering, clock, quiescence, alpha-beta and thinking.
//
//   tt_entry     check u64 | data u64: move u32, score i32 | meta u64: depth u8, bound u8,
//                stamp u32 in the high half                                        (24 bytes)
//   tt_bucket    three entries, slots 0, 1, 2, visited in that order              (72 bytes)
//
// Scores are from the side to move's point of view; a side mated at ply p scores p - MATE.
#pragma once

#include <cstdint>

#include "core/monotonic.h"
#include "position/current.h"
#include "position/position.h"
#include "search/worker.h"

constexpr int MATE = 10000;
// Scores beyond this bound are mates, their distance counted in plies.
constexpr int MATE_BOUND = MATE - MAX_PLY;

// ---- transposition table ------------------------------------------------------------------------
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

// Recomputes tt_on from use_transposition and the allocation, and tt_div from tt_buckets;
// think() runs it on entry.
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

// ---- ordering and principal variation ---------------------------------------------------------
// Neither a capture nor a promotion.
inline bool quietmove(move m) {
    return (move_flags(m) & (MF_CAPTURE | MF_PROMOTE)) == 0;
}
// History, countermove and killer update for a quiet move that raised alpha or cut off.
void updateorder(move m, int depth);
// The history malus: the quiet moves tried before a quiet cutoff lose what a cutoff at this
// depth earns, down to 0 without history gravity and toward the bound of -16384 with it.
void penalisequiets(const move *tried, int count, int depth);
// Puts m in front of the line found one ply deeper: the principal variation from this ply.
inline void updatepv(move m) {
    searcher.pv[pos.ply][pos.ply] = m;
    for (int k = pos.ply + 1; k < searcher.pv_length[pos.ply + 1]; ++k)
        searcher.pv[pos.ply][k] = searcher.pv[pos.ply + 1][k];
    searcher.pv_length[pos.ply] = searcher.pv_length[pos.ply + 1];
}
// Clears what a fresh thinking learns from scratch: history, killers, countermoves, lines.
void clearorder();

// ---- move picker (search/picker.cpp) ----------------------------------------------------------
// The staged move picker of a search node: which move the move loop tries next, and why.
// Stages, in the order they hand out moves:
//   generate      the moves, then the last iteration's line at this ply while the search
//                 follows it
//   table         the transposition table's move
//   capture_keys, captures   captures and promotions by generator score (without
//                 see_ordering: the moves scored -1 or more); with see_ordering a losing one
//                 is set aside
//   counter, killer1, killer2   quiet moves that cut off here or after the previous move
//   quiet_scores, quiets   the rest by history (and continuation) score, taken once on entry
//   bad_captures  the captures set aside, in the order the quiet stage left them
// Each stage takes the first untried entry of the best score and swaps it to the front of the
// untried ones, so that the order of equal scores is the generator's as shuffled by the
// earlier picks: node counts depend on it.
enum class pick_stage : uint8_t {
    generate,
    table,
    capture_keys,
    captures,
    counter,
    killer1,
    killer2,
    quiet_scores,
    quiets,
    bad_captures,
    // Without see_ordering: the one capture a dropped quiet stage had left to hand out.
    quiet_leftover,
};

// One node's picker, on the move loop's stack; its entries are move_stack[first_move[ply],
// first_move[ply + 1]), generated by the first call of pick().
struct move_picker {
    const tt_entry *hit; // the slot the node's lookup found, null for none
    pick_stage stage = pick_stage::generate;
    // Set once no quiet move of the quiet stage is wanted (late-move or history pruning):
    // they are then neither scored nor handed out.
    bool skip_quiets = false;
    int next = 0, end = 0; // the first untried entry and the end of the node's entries
    move pv_move = 0;      // the principal-variation move handed out first, or 0

    explicit move_picker(const tt_entry *tt_hit) : hit(tt_hit) {}

    // The next move to try, or 0 when there is none.
    move pick();
    // No more quiet moves of the quiet stage: what it would still hand out (without
    // see_ordering the captures scored below -1) comes in the same order all the same.
    void skipquiets() { skip_quiets = true; }
    // Whether the move picked last is a quiet move of the quiet stage.
    bool latequiet() const {
        return stage == pick_stage::quiets && quietmove(pos.move_stack[next - 1].m);
    }
    // The quiet stage's score of the move picked last: its history, with continuation_history
    // also what it earned after the two moves before it.
    int quietscore() const { return searcher.pick_keys[next - 1]; }

  private:
    move tofront(int i);
    int finduntried(move m) const;
    int bestkey() const;
    void keycaptures();
    int bestcapture();
    int nonquietsleft() const;
    void scorequiets();
    move firstnonquiet();
    move afterquiets();
    move pickquiet();
};

// ---- clock --------------------------------------------------------------------------------------
extern int time_budget; // milliseconds
// How the designed budget was set: a share of a period ("level" with moves), a share of each
// reported clock ("level 0" then "time"), or a fixed time per move ("st").
constexpr int TIME_PER_PERIOD = 0, TIME_OF_CLOCK = 1, TIME_PER_MOVE = 2;
extern uint32_t search_start; // clock_ms when the thinking's command arrived (see timestart())
extern uint64_t node_limit;   // the thinking stops once it has counted this many nodes; 0: none

// The stop test reads the clock at every node whose count is a multiple of the check interval,
// a power of two up to POLL_INTERVAL: halved when the gap between two reads passed
// CHECK_GAP_MAX_US (slow nodes, a loaded machine), doubled when it stayed under
// CHECK_GAP_MIN_US, so that a deadline is seen within about a millisecond however fast the
// nodes come. Each thinking starts reading at every node. The input and the node limit are read
// every POLL_INTERVAL nodes (the input at every node of a ponder search), which every interval
// divides: where a search meets a line or its node limit does not depend on the clock.
constexpr uint32_t POLL_INTERVAL = 1024;
constexpr uint64_t CHECK_GAP_MIN_US = 250, CHECK_GAP_MAX_US = 500;
// The next mask after a gap of gap_us between two reads of the clock.
uint32_t nextcheckmask(uint32_t mask, uint64_t gap_us);
// Reads at every node from now on: a thinking starts so, whatever the last one learnt.
void checkeverynode();
// The slow half of the stop test, at every node whose count the check interval divides and at
// every node of a ponder search: paces the interval, reads the clock, and every POLL_INTERVAL
// nodes the input (see input.h) and the node limit.
int stopdue();
// Counts the node; 1 (with stop_search set) when the thinking must stop.
inline int stoptest() {
    ++searcher.nodes;
    searcher.sel_depth = pos.ply > searcher.sel_depth ? pos.ply : searcher.sel_depth;
    if ((searcher.nodes & searcher.check_mask) == 0 || searcher.pondering) return stopdue();
    return 0;
}

// ---- selective search ---------------------------------------------------------------------------
// The selective techniques' keys, clamped to the ranges the README states; all zero (every
// technique off) until selectiveready() reads them.
struct selective_params {
    bool mate_relative, null_move, late_move_reduction, see_ordering, quiesce_see, iir;
    int null_reduction;       // plies, 0..6
    int null_divisor;         // depth / null_divisor more plies; 0 none, else 1..64
    int null_verify_depth;    // verification search from this depth on; 0 none, else 2..MAX_PLY
    int null_min_pieces;      // pieces besides pawns and king a null move needs, 1..8
    int lmr_base;             // hundredths of a ply, 0..300
    int lmr_divisor;          // hundredths, 50..1000
    int rfp_margin;           // centipawns per ply of depth, 0 (off)..2000
    int lmp_base;             // quiet moves kept at depth d: lmp_base + d * d; 0 (off)..64
    int aspiration_growth;    // percent the window grows by on each failure; 0 (off), 10..1000
    int futility_move_margin; // centipawns per ply of depth, 0 (off)..2000
    int razoring_margin;      // centipawns per ply of depth, 0 (off)..2000
    bool history_malus, lmr_pv_less, quiesce_evasions, history_gravity, pvs_after_first;
    bool continuation_history, improving, tt_one_slot, quiesce_table;
    int lmr_history;       // quiet-stage score per ply of reduction less; 0 (off), 256..1000000
    int null_eval_divisor; // centipawns above beta per further null-move ply; 0 (off), 10..10000
    int history_pruning;   // quiet-stage score below -this per ply prunes; 0 (off), 1..1000000
    int singular_margin;   // centipawns per ply below the table score; 0 (off), 1..100
    int see_margin;        // centipawns per ply a pruned move loses by SEE; 0 (off), 1..2000
};
extern selective_params sel;
// Late-move reductions in plies by [depth][legal move number], both capped at 63.
extern uint8_t lmr_table[64][64];
// Reads the keys into sel and builds lmr_table; think() runs it on entry.
void selectiveready();

// Whether move m of the side to move wins at least threshold on its square when both sides go
// on taking there with their cheapest piece (pinned pieces take too, the lowest slot among
// equal values) and each may stop: decided by as few captures as settle it. m is pseudo-legal.
bool see_ge(move m, int threshold);
// Whether the capture e, scored by the generator, loses material: only a capture by a piece
// worth more than its victim is given to see_ge().
inline bool losingcapture(const move_entry &e) {
    return e.score < 0 && (move_flags(e.m) & MF_CAPTURE) && !see_ge(e.m, 0);
}

// A mate score as the table keeps it: counted from the node, not from the root.
inline int scoretotable(int s) {
    if (!sel.mate_relative) return s;
    return s > MATE_BOUND ? s + pos.ply : s < -MATE_BOUND ? s - pos.ply : s;
}
inline int scorefromtable(int s) {
    if (!sel.mate_relative) return s;
    return s > MATE_BOUND ? s - pos.ply : s < -MATE_BOUND ? s + pos.ply : s;
}

// Starts fetching the position's table bucket, which the draw tests and prunings then hide.
inline uint32_t fetchbucket() {
    if (!tt_on) return 0;
    const uint32_t bucket = ttindex();
    const char *line = reinterpret_cast<const char *>(&transposition_table[bucket]);
    __builtin_prefetch(line);
    __builtin_prefetch(line + sizeof(tt_bucket) - 1); // a bucket may straddle two lines
    return bucket;
}
// The table lookup: hit is the slot found (null for none); true with the score when its entry
// decides the null-window node. Principal-variation nodes never take a cutoff from the table.
bool probe(uint32_t bucket, int depth, int &alpha, int &beta, const tt_entry *&hit, int &score);

// ---- searches -----------------------------------------------------------------------------------
// Capture search below the horizon.
int quiesce(int alpha, int beta);
// Alpha-beta search of a node below the root (ply >= 1); depth 0 or less hands over to quiesce.
int search(int alpha, int beta, int depth);

// ---- thinking -----------------------------------------------------------------------------------
// The root moves a thinking may choose among (UCI "go searchmoves"); none listed: every legal
// move. The driver sets them before think().
extern move root_only[MOVES_PER_PLY];
extern int root_only_count;
// How many best root moves the main searcher ranks and reports (UCI MultiPV); 1 is the
// ordinary search.
constexpr int MAX_MULTIPV = 256;
extern int multipv;
struct thinking_output; // search/report.h
// Chooses a move by iterative deepening, telling out about each iteration. resume = 1
// continues after a successful ponder. Returns 0 only when there is no legal move; stopped
// before its first iteration ends it returns the first root move.
move think(const thinking_output &out, int resume);
// A helper's thinking on the position and max_depth it was given: iterative deepening without
// output or clock until its depth or the main searcher's stop.
void helperdeepen();
// The root node: walks root_moves in their order and counts the nodes under each; it shares
// search()'s move loop.
int searchroot(int alpha, int beta, int depth);
// The root starts on move m, the number-th of the root list (from 1), at depth: the progress
// the thinking reports (see report.h), and the move a fail high is reported with.
void rootprogress(int depth, move m, int number);
// Window for the next iteration after score s was searched in (*alpha, *beta): the full
// window and 1 when s left or touched the window (the iteration is searched again), else 0.
int nextwindow(int s, int *alpha, int *beta);
// With aspiration_widening: after score s left the window (*alpha, *beta), moves the side it
// failed on out by *delta, grown first by the widening percentage, or opens the full window
// once *delta passes ASPIRATION_FULL; 1 then (search again), 0 when s lies inside or failed on
// a bound already at -MATE or MATE.
constexpr int ASPIRATION_MIN = 10, ASPIRATION_FULL = 1000;
int widenwindow(int s, int *alpha, int *beta, int *delta);
