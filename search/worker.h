// The search worker: what one searcher's thinking changes besides its position.
//
//   killer       first, second (move words) | first_hits, second_hits (the slots' counters)
//   root_entry   move | quiescence score | nodes spent under it in the last iteration
#pragma once

#include <cstdint>

#include "eval/scratch.h"
#include "position/position.h"

struct killer_record {
    move first;
    move second;
    int first_hits;
    int second_hits;
};
// A move's key in the continuation table: its piece code and sq64 of its destination.
constexpr int CONTINUATION_KEYS = 8 * 64;

struct root_entry {
    uint32_t move;
    int score;
    uint64_t subtree_nodes;
};

struct thinking_output; // search/report.h

struct search_worker {
    int index; // 0 on the main searcher, 1.. on the helpers

    // ---- ordering and lines
    int history[256][256]; // [from][to] on the 16x16 board
    // [side to move][key of an earlier move][key of the quiet move]: what a quiet move earned
    // when it followed that move one or two plies before it; within ±16384 by gravity.
    int16_t continuation[2][CONTINUATION_KEYS][CONTINUATION_KEYS];
    killer_record killers[MAX_PLY];
    move countermove[64][64][256]; // [sq64 from][sq64 to][flags] of the previous move
    move pv[MAX_PLY][MAX_PLY];
    int pv_length[MAX_PLY];
    move last_pv[MAX_PLY];
    int follow_pv;
    // The keys the capture and quiet stages select the entries of move_stack by, kept apart so
    // that the selection reads them four at a time.
    int32_t pick_keys[MOVE_STACK_SIZE];

    // ---- counters and the stop test; the driver sets the modes on the main searcher, a helper
    // keeps its own, never set
    uint64_t nodes;
    int time_mode;
    int stop_search;
    int pondering;
    int sel_depth; // the deepest ply a node of the thinking was visited at
    // The check interval less one (a mask of the node count), when the clock was last read and
    // the longest gap between two reads since the thinking began (the searcher descheduled).
    uint32_t check_mask;
    uint64_t check_us, longest_gap_us;

    // ---- the tree
    // The game record index of the first position after the latest null move on the line:
    // repetitions are not looked for across a pass.
    int null_floor;
    // Set while a null move's cut is verified: no null move in that search.
    bool null_verifying;
    // With improving, each ply's static evaluation (NO_EVAL in check): a node compares its own
    // with the one two plies up, where the same side was to move.
    int static_eval[MAX_PLY];
    // The move a singular test leaves out at its ply (0: none), and the iteration's depth.
    move excluded[MAX_PLY];
    int root_depth;

    // ---- the root
    root_entry root_moves[MOVES_PER_PLY];
    int root_count;
    // The root search walks root_moves from this index on: the moves before it are the lines
    // MultiPV has already ranked at this depth. 0 outside MultiPV.
    int root_first;
    int max_depth;
    int last_depth;
    // The root move searched last: after a fail high, the move that failed high.
    move root_current;
    // The main searcher's output while its thinking lasts, for what is reported between the
    // iterations; null on the helpers, which report nothing.
    const thinking_output *reporting;
};
// The worker and the evaluation scratch of this thread's searcher.
extern PER_SEARCHER search_worker searcher;
extern PER_SEARCHER eval_scratch scratch;
