// A UCI engine run as a referee through pipes: start-up, one evaluation to a fixed depth, its
// score from White's point of view.
#pragma once

#include <string>
#include <sys/types.h>

// Every score is kept within this many centipawns either way, and a mate is scored at it: a
// won position never outweighs a mate, and a curve fed the score saturates.
constexpr int REFEREE_SCORE_CAP = 2000;

struct referee {
    pid_t pid = -1;
    int to = -1;         // the engine's standard input
    int from = -1;       // its standard output
    std::string pending; // read but not yet a whole line
    int timeout_s = 0;   // the longest wait for an answer, in seconds
};

// Starts the engine at path and readies it (uci, one thread, hash_mb of hash, isready); false
// with *why set when it cannot be started or does not answer. Ignores SIGPIPE from then on, so
// that writing to an engine that died fails instead of ending the process.
bool startreferee(const char *path, int hash_mb, int timeout_s, referee *r, std::string *why);
// Clears the engine's tables and waits until it is ready, so that what follows does not depend
// on what it searched before.
bool clearreferee(referee *r, std::string *why);
// The engine's score of fen searched to depth, in centipawns from White's point of view
// (capped); false with *why set when it dies, hangs or ends its search without a score.
bool referee_eval(referee *r, const std::string &fen, int depth, int *white_cp, std::string *why);
// Asks the engine to quit, then ends it and waits for it.
void stopreferee(referee *r);

// The score of one info line, from the side to move's point of view and capped; false when the
// line carries none.
bool parsescore(const std::string &line, int *cp);
