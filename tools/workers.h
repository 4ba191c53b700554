// Worker processes: each tool worker needs a transposition table and options of its own, which
// are process-wide, so the tools share work among forked copies of themselves through pipes.
#pragma once

#include <cstddef>
#include <sys/types.h>

struct worker {
    pid_t pid;
    int to;   // parent writes, the worker reads
    int from; // the worker writes, the parent reads
};

// Forks a worker that runs body(index, in, out) and exits with its return value.
worker startworker(int index, int (*body)(int index, int in, int out, void *arg), void *arg);
// Writes or reads exactly n bytes; false at end of file or on an error.
bool writeall(int fd, const void *data, size_t n);
bool readall(int fd, void *data, size_t n);
// Closes the pipe the worker writes to the parent (once it has ended) and marks it -1.
void closeoutput(worker *w);
// Closes the worker's pipes (those not yet closed, -1) and waits for it; kill = true ends it first.
// Its exit status.
int stopworker(worker *w, bool kill);
