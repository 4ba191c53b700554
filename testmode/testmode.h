// The interactive testing mode and perft.
#pragma once

#include <cstdint>

#include "position/position.h"

// The 24 positions of the "order" command (the 17th is the bench position); the benchmarks and
// tests measure on the same ones.
extern const char *const ORDER_SUITE[24];

// Sets fen up from a clean slate (counters, table, evaluation cache, line) for a thinking to
// exactly depth plies: a depth and no clock, so that neither the designed budget nor the
// time manager ends it. The order count, the bench and the benchmarks measure this way.
void setfixeddepth(const char *fen, int depth);

// Walks the legal move tree depth plies deep, adding every move played to nodes.
// depth must be 1 .. MAX_PLY - ply; other values are refused and walk nothing.
void perft(int depth);
// The standard leaf count of pos at exactly depth (0 for a refused depth).
uint64_t perftleaves(Position &pos, int depth);
// The same count with the last ply counted rather than played (bulk counting).
uint64_t perftbulk(Position &pos, int depth);
// Keys, tables and piece values enough for counting, with no file read.
void perftsetup();
// Prints "move: count" for each legal move at the root of the current position (bulk: the
// last ply counted rather than played) and returns their sum; 0 for a depth out of 1..MAX_PLY.
uint64_t perftdivide(int depth, bool bulk);
// Runs "orvan perft DEPTH [FEN]" with the arguments after the word perft; the exit status.
int perftmain(int argc, const char *const *argv);
// Runs the testing mode until "quit"; returns 0, or 1 when input ended.
int testmode();
