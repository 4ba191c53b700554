// One game of the engine against itself at a fixed depth or node budget, with the quiet positions
// it passed and the search's score of each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct game_settings {
    int depth = 4;        // iterative deepening to this depth on every move ...
    uint64_t nodes = 0;   // ... stopped once a search has counted this many nodes (0: no budget)
    int random_plies = 4; // random legal moves played first, not recorded
    int skip_plies = 8;   // plies after the random ones that are not recorded
    int win_score = 1000; // centipawns from White's view past which a game is decided ...
    int win_plies = 8;    // ... when it stays past them this many plies running
    int max_plies = 400;  // a game this long is a draw
};

// A recorded position and the score of the search that chose its move, in centipawns from
// White's view (a mate scores near MATE, within the EPD reader's CE_LIMIT).
struct scored_position {
    std::string fen;
    int score;
    bool operator==(const scored_position &) const = default;
};

// Plays a game from the opening record; the random moves come from seed alone, so the same
// arguments give the same game. Appends the recorded positions (not in check, best move neither
// a capture nor a promotion) to out. Returns White's score (1, 0.5, 0), or -1 when the opening
// is refused.
double playgame(const char *opening, uint64_t seed, const game_settings &s,
                std::vector<scored_position> *out);
