// One game of the engine against itself at a fixed depth, with the quiet positions it passed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct game_settings {
    int depth = 4;        // iterative deepening to this depth on every move
    int random_plies = 4; // random legal moves played first, not recorded
    int skip_plies = 8;   // plies after the random ones that are not recorded
    int win_score = 1000; // centipawns from White's view past which a game is decided ...
    int win_plies = 8;    // ... when it stays past them this many plies running
    int max_plies = 400;  // a game this long is a draw
};

// Plays a game from the opening record; the random moves come from seed alone, so the same
// arguments give the same game. Appends the FENs of the recorded positions (not in check, best
// move neither a capture nor a promotion) to fens. Returns White's score (1, 0.5, 0), or -1
// when the opening is refused.
double playgame(const char *opening, uint64_t seed, const game_settings &s,
                std::vector<std::string> *fens);
