// Passed pawns by their advance: a bonus that grows with its square, more when nothing stands
// in the pawn's way, and in the ending by how much nearer the own king is to its stop square.
#include <cstdint>

#include "eval/bitboards.h"
#include "eval/eval.h"
#include "position/position.h"
#include "shell/config.h"

namespace {

using evalbits::bitindex;
using evalbits::FILE_H;

// The keys are the bonus on the seventh rank, six ranks up from the first.
constexpr int SEVENTH = 6;

// Squares between two bits as a king walks.
inline int kingdistance(int a, int b) {
    const int files = (a & 7) - (b & 7), ranks = (a >> 3) - (b >> 3);
    const int f = files < 0 ? -files : files, r = ranks < 0 ? -ranks : ranks;
    return f > r ? f : r;
}

template <int C> int passersof(uint64_t passed) {
    constexpr int E = C ^ 1;
    constexpr bool W = C == WHITE;
    const uint64_t occ = occupied[BLACK] | occupied[WHITE];
    // A king missing from a set-up position leaves the race out.
    const bool race = phase[C] <= cfg::ending_phase && (piece_slots[C] & piece_slots[E] & 1);
    const int own_king = race ? bitindex(piece_list[C][0].square) : 0;
    const int enemy_king = race ? bitindex(piece_list[E][0].square) : 0;
    int score = 0;
    for (uint64_t x = passed; x; x &= x - 1) {
        const int b = __builtin_ctzll(x);
        const int advance = W ? b >> 3 : 7 - (b >> 3); // ranks up from the first
        // A set-up position may hold pawns on the first or last rank: they have no way to go.
        if (advance < 1 || advance > SEVENTH) continue;
        const uint64_t file = FILE_H << (b & 7);
        const uint64_t ahead = file & (W ? ~0ull << b << 1 : (1ull << b) - 1);
        const int stop = W ? b + 8 : b - 8;
        const int square = advance * advance;
        score += cfg::passed_pawn_advance * square / (SEVENTH * SEVENTH);
        if (!(ahead & occ) && !(attacked_by[E] >> stop & 1))
            score += cfg::passed_pawn_free * square / (SEVENTH * SEVENTH);
        if (race) {
            const int lead = kingdistance(enemy_king, stop) - kingdistance(own_king, stop);
            score += cfg::passed_pawn_king * lead * advance / SEVENTH;
        }
    }
    return score;
}

} // namespace

int passers(int c, uint64_t passed) {
    return c == WHITE ? passersof<WHITE>(passed) : passersof<BLACK>(passed);
}
