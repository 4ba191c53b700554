// Passed pawns by their advance: a bonus that grows with its square, more when nothing stands
// in the pawn's way, and in the ending by how much nearer the own king is to its stop square;
// and the fitted values of each passed pawn's advance, path and kings' distances.
#include <array>
#include <cstdint>

#include "core/options.h"
#include "eval/bitboards.h"
#include "eval/eval.h"
#include "eval/packed.h"
#include "eval/psqtvalues.h"
#include "position/position.h"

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

// Calls step(advance, stop, ahead) for each of colour C's passed pawns that can move, lowest
// bit first: its ranks up from the first (1 to 6), the bit of its stop square and the squares
// ahead of it on its file.
template <int C, class Step> EVAL_INLINE void eachpassed(uint64_t passed, Step step) {
    constexpr bool W = C == WHITE;
    for (uint64_t x = passed; x; x &= x - 1) {
        const int b = __builtin_ctzll(x);
        const int advance = W ? b >> 3 : 7 - (b >> 3);
        // A set-up position may hold pawns on the first or last rank: they have no way to go.
        if (advance < 1 || advance > SEVENTH) continue;
        const uint64_t ahead = (FILE_H << (b & 7)) & (W ? ~0ull << b << 1 : (1ull << b) - 1);
        step(advance, W ? b + 8 : b - 8, ahead);
    }
}

template <int C> int passersof(const eval_scratch &scratch, const Position &pos, uint64_t passed) {
    constexpr int E = C ^ 1;
    const uint64_t occ = pos.occupied[BLACK] | pos.occupied[WHITE];
    // A king missing from a set-up position leaves the race out.
    const bool race =
        pos.phase[C] <= cfg::ending_phase && (pos.piece_slots[C] & pos.piece_slots[E] & 1);
    const int own_king = race ? bitindex(pos.piece_list[C][0].square) : 0;
    const int enemy_king = race ? bitindex(pos.piece_list[E][0].square) : 0;
    int score = 0;
    eachpassed<C>(passed, [&](int advance, int stop, uint64_t ahead) {
        const int square = advance * advance;
        score += cfg::passed_pawn_advance * square / (SEVENTH * SEVENTH);
        if (!(ahead & occ) && !(scratch.attacked_by[E] >> stop & 1))
            score += cfg::passed_pawn_free * square / (SEVENTH * SEVENTH);
        if (race) {
            const int lead = kingdistance(enemy_king, stop) - kingdistance(own_king, stop);
            score += cfg::passed_pawn_king * lead * advance / SEVENTH;
        }
    });
    return score;
}

// Calls visit(index) for each of colour C's passed pawns on ranks 2 to 7, lowest bit first:
// its advance and path, then its own king's distance to the stop square and the enemy king's
// (each only while that king is on the board).
template <int C, class Visit>
EVAL_INLINE void eachpasserterm(const eval_scratch &scratch, const Position &pos, Visit visit) {
    constexpr int E = C ^ 1;
    const uint64_t occ = pos.occupied[BLACK] | pos.occupied[WHITE];
    const bool own_king = pos.piece_slots[C] & 1, enemy_king = pos.piece_slots[E] & 1;
    const int own = own_king ? bitindex(pos.piece_list[C][0].square) : 0;
    const int enemy = enemy_king ? bitindex(pos.piece_list[E][0].square) : 0;
    eachpassed<C>(scratch.passed_pawns[C], [&](int advance, int stop, uint64_t ahead) {
        const int path = occ >> stop & 1                      ? PATH_TAKEN
                         : scratch.attacked_by[E] >> stop & 1 ? PATH_ATTACKED
                         : ahead & occ                        ? PATH_HELD
                                                              : PATH_FREE;
        visit(passerpathindex(advance, path));
        if (own_king) visit(passerkingindex(PASSER_OWN_KING, advance, kingdistance(own, stop)));
        if (enemy_king)
            visit(passerkingindex(PASSER_ENEMY_KING, advance, kingdistance(enemy, stop)));
    });
}

constexpr std::array<int32_t, PASSER_VALUES> packed_passers = packedtable(passer_values);
// The walk of pos's terms by colour, for packedsum and listindicesof.
constexpr auto passerterms(const eval_scratch &scratch, const Position &pos) {
    return [&](auto colour, auto visit) {
        eachpasserterm<decltype(colour)::value>(scratch, pos, visit);
    };
}

} // namespace

int passertables(const eval_scratch &scratch, const Position &pos, int material_phase) {
    return percentof(
        blendpacked(packedsum(packed_passers, passerterms(scratch, pos)), material_phase),
        cfg::passer_tables);
}

int passerindices(const eval_scratch &scratch, const Position &pos, int c, uint8_t *out) {
    return listindicesof(c, out, PASSER_MAX_TERMS, passerterms(scratch, pos));
}

int passers(const eval_scratch &scratch, const Position &pos, int c, uint64_t passed) {
    return c == WHITE ? passersof<WHITE>(scratch, pos, passed)
                      : passersof<BLACK>(scratch, pos, passed);
}
