// The thinking output: what think() tells a driver after each iteration, in the driver's words.
//
//   iteration_report   depth | deepest ply reached | score | ms since the start | nodes | line
//   thinking_output    start (before the first iteration) | iteration (after each completed one)
//
// A driver picks one output for a thinking; the search loop, the time decisions and the line
// stay in think(), so that no driver repeats them.
#pragma once

#include <cstdint>

#include "position/position.h"

struct iteration_report {
    int depth;
    int seldepth;
    int score; // side to move's view, mates as in search.h
    uint32_t elapsed_ms;
    uint64_t nodes;
    const move *pv;
    int pv_length;
    int multipv = 0; // the line's rank under MultiPV (1 is the best), 0 without MultiPV
};

struct thinking_output {
    void (*start)();                              // null: nothing to print first
    void (*iteration)(const iteration_report &r); // null: nothing printed
};

// No output; the xboard thinking lines ("post"); the console's table with its header line.
extern const thinking_output SILENT_OUTPUT, XBOARD_OUTPUT, CONSOLE_OUTPUT;

// Writes one thinking line (mode 1 xboard, 2 console) for depth d, score s, elapsed_ms and
// nodes n, with the line of the last iteration.
void printthinking(int mode, int d, int s, uint32_t elapsed_ms, uint64_t n);
