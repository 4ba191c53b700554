// A GUI's side of an engine: start it on pipes, send it lines, read its lines with time limits.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct engine_proc {
    std::string name;
    pid_t pid = -1;
    int to = -1;         // the engine's standard input
    int from = -1;       // the engine's standard output
    std::string pending; // output read but not yet split into lines
    bool ended = false;  // its output has closed
};

// Starts bin with args in dir; its standard error is discarded. 1 when it runs.
int engine_start(engine_proc &e, const std::string &name, const std::string &bin,
                 const std::vector<std::string> &args, const std::string &dir);
// Sends one line (a line end is added).
void engine_send(engine_proc &e, const std::string &line);
// The next line of any of the engines, waiting at most timeout_ms in all: 1 with *who its index
// and line without its line end; 0 on time-out or when every engine's output has ended.
int engine_readany(engine_proc *const *engines, int count, int timeout_ms, int *who,
                   std::string &line);
// The next line of one engine, as engine_readany.
int engine_readline(engine_proc &e, std::string &line, int timeout_ms);
// Reads e's lines until one starts with prefix (1, the line in *line) or timeout_ms passes
// (0); every line read is appended to *seen when seen is not null.
int engine_expect(engine_proc &e, const std::string &prefix, int timeout_ms, std::string *line,
                  std::string *seen = nullptr);
// Sends quit, closes its input and waits up to timeout_ms for it to end (killing it after
// that); returns its exit status, or 128 + signal.
int engine_stop(engine_proc &e, int timeout_ms = 5000);
// Milliseconds of a monotonic clock.
long long monotonic_ms();
