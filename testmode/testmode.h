// The interactive testing mode and perft.
#pragma once

#include <cstdint>

// The 24 positions of the "order" command (the 17th is the bench position); the benchmarks and
// tests measure on the same ones.
extern const char *const ORDER_SUITE[24];

// Walks the legal move tree depth plies deep, adding every move played to nodes.
// depth must be 1 .. MAX_PLY - ply; other values are refused and walk nothing.
void perft(int depth);
// The standard leaf count at exactly depth (0 for a refused depth); resets nodes.
uint64_t perftleaves(int depth);
// The same count with the last ply counted rather than played (bulk counting).
uint64_t perftbulk(int depth);
// Runs the testing mode until "quit"; returns 0, or 1 when input ended.
int testmode();
