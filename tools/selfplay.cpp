// Self-play at a fixed depth: random plies, recorded quiet positions, adjudication.
#include "tools/selfplay.h"
#include "position/current.h"

#include <random>

#include "search/report.h"
#include "search/search.h"
#include "shell/shell.h"
#include "tools/engine.h"
#include "tools/epd.h"

constexpr int NOISY = MF_CAPTURE | MF_ENPASSANT | MF_PROMOTE;

// No pawn, rook or queen and at most one minor piece on the board: nobody can mate.
static bool insufficientmaterial() {
    int minors = 0;
    for (int c = 0; c < 2; ++c) {
        const int8_t *n = pos.piece_count[c];
        if (n[WHITE_PAWN] + n[BLACK_PAWN] + n[ROOK] + n[QUEEN] > 0) return false;
        minors += n[KNIGHT] + n[BISHOP];
    }
    return minors <= 1;
}

// White's score when the rules end the game here, or -1 while it goes on.
static double ruledresult() {
    if (insufficientmaterial()) return 0.5;
    if (!gameover(1)) return -1;
    move moves[MOVES_PER_PLY];
    if (legalmoves(pos, moves) == 0 && pos.in_check[pos.side][0])
        return pos.side == WHITE ? 0.0 : 1.0;
    return 0.5;
}

// The quiescence score of the position from White's point of view.
static int whitescore() {
    pos.ply = 0;
    checkcondition(pos);
    const int s = quiesce(-MATE, MATE);
    return pos.side == WHITE ? s : -s;
}

// The score of the last iteration think() completed, from the side to move's view.
static int last_score;
static void keepscore(const iteration_report &r) {
    last_score = r.score;
}
static const thinking_output SCORE_OUTPUT = {nullptr, keepscore};

double playgame(const char *opening, uint64_t seed, const game_settings &s,
                std::vector<scored_position> *out) {
    if (!setboard(pos, opening)) return -1;
    newgame();
    std::mt19937_64 rng(seed);
    move moves[MOVES_PER_PLY];
    for (int r = 0; r < s.random_plies; ++r) {
        const int n = legalmoves(pos, moves);
        if (n == 0) break;
        makemove(pos, moves[rng() % uint64_t(n)]);
    }
    int decided_plies = 0, last_sign = 0;
    for (int played = 0;; ++played) {
        double result = ruledresult();
        if (result < 0 && (played >= s.max_plies || pos.hply >= MAX_GAME_PLY - 1)) result = 0.5;
        if (result >= 0) return result;
        searcher.max_depth = s.depth;
        unlimitedclock();
        node_limit = s.nodes;
        last_score = 0;
        const move best = think(SCORE_OUTPUT, 0);
        node_limit = 0;
        pos.ply = 0;
        checkcondition(pos);
        if (played >= s.skip_plies && !pos.in_check[pos.side][0] && !(move_flags(best) & NOISY))
            out->push_back({positionfen(), pos.side == WHITE ? last_score : -last_score});
        if (best == 0 || !makemove(pos, best)) return 0.5; // cannot happen after a legal-move test
        const int w = whitescore();
        const int sign = w >= s.win_score ? 1 : w <= -s.win_score ? -1 : 0;
        decided_plies = sign != 0 && sign == last_sign ? decided_plies + 1 : sign != 0;
        last_sign = sign;
        if (decided_plies >= s.win_plies) return sign > 0 ? 1.0 : 0.0;
    }
}
