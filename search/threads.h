// Lazy SMP: helper threads search the main searcher's root through the shared table.
//
// The main searcher (the thread that runs the drivers) decides the move and keeps the clock;
// each helper is a thread with its own per-searcher state that, while a thinking lasts,
// searches the same root by iterative deepening, the odd ones a ply ahead, and leaves what it
// finds in the transposition table. The helpers stop when the main searcher's thinking ends.
#pragma once

#include <cstdint>
#include <functional>

#include "core/searcher.h"

// Searchers in use, the main one included: 1 until setthreads says otherwise.
int threadcount();
// Ends the helpers (between thinkings only) and starts n - 1 new ones, n held to 1 ..
// MAX_THREADS; each gets evaluation and pawn caches of the main searcher's sizes. The number
// of searchers now running.
int setthreads(int n);
// The number of searchers a Threads option may ask for: the machine's hardware threads, at
// least 1 and at most MAX_THREADS.
int hardwarethreads();

// Runs work(part, parts) once for each part 0 .. parts - 1 at the same time, one part on each
// searcher (the main one takes part 0), and returns when all are done; between thinkings only.
void eachsearcher(const std::function<void(int part, int parts)> &work);

// Called by the main searcher once its root is ready: the helpers copy the position and start.
void startthreads();
// Stops the helpers' search and waits until each is idle again.
void stopthreads();
// The nodes the helpers counted in the current thinking (as last published, every 1024 nodes).
uint64_t helpernodes();
// A helper's slow stop test: publishes its count and answers whether the thinking is over.
bool helperstopdue();
