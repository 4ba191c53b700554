// Pawn tables: the fitted value of each pawn by its advance and shape, and of each isolated,
// backward or doubled pawn by its file.
#include "eval/pawntables.h"

#include <array>
#include <cstdint>

#include "eval/bitboards.h"
#include "eval/packed.h"
#include "eval/psqtvalues.h"
#include "eval/scratch.h"
#include "position/position.h"

namespace {

using evalbits::filesof;
using evalbits::fillnorth;
using evalbits::fillsouth;
using evalbits::sideways;

constexpr int SEVENTH = 6; // ranks up from the first

// The squares of set and those ahead of them for colour C, and those behind.
template <int C> constexpr uint64_t fillahead(uint64_t set) {
    return C == WHITE ? fillnorth(set) : fillsouth(set);
}
template <int C> constexpr uint64_t fillbehind(uint64_t set) {
    return C == WHITE ? fillsouth(set) : fillnorth(set);
}
template <int C> constexpr uint64_t forward(uint64_t set) {
    return C == WHITE ? set << 8 : set >> 8;
}

// Calls visit(index) for each of colour C's pawns on ranks 2 to 7, lowest bit first: its shape,
// then whether it is isolated or backward, then whether it is doubled.
template <int C, class Visit> EVAL_INLINE void eachpawnterm(const Position &pos, Visit visit) {
    constexpr int E = C ^ 1;
    const uint64_t own = pos.pawns[C], enemy = pos.pawns[E];
    const uint64_t phalanx = own & sideways(own);
    const uint64_t toward_a = pawnsfilea<C>(own, ~0ull), toward_h = pawnsfileh<C>(own, ~0ull);
    const uint64_t opposed = own & fillbehind<C>(forward<E>(enemy));
    const uint64_t isolated = own & ~sideways(filesof(own));
    // Backward: no own pawn beside or behind on a neighbouring file to come up in support, and
    // the stop square attacked by an enemy pawn.
    const uint64_t backward =
        own & ~isolated & ~sideways(fillahead<C>(own)) & forward<E>(pawnattacks<E>(enemy));
    const uint64_t doubled = own & fillbehind<C>(forward<E>(own));
    for (uint64_t x = own; x; x &= x - 1) {
        const int b = __builtin_ctzll(x);
        const int advance = C == WHITE ? b >> 3 : 7 - (b >> 3);
        // A set-up position may hold pawns on the first or last rank.
        if (advance < 1 || advance > SEVENTH) continue;
        const int file = (b & 7) < 4 ? b & 7 : 7 - (b & 7);
        const bool opp = opposed >> b & 1;
        visit(pawnshapeindex(advance, phalanx >> b & 1,
                             int(toward_a >> b & 1) + int(toward_h >> b & 1), opp));
        if (isolated >> b & 1) visit(pawnweaknessindex(PAWN_ISOLATED, file, opp));
        if (backward >> b & 1) visit(pawnweaknessindex(PAWN_BACKWARD, file, opp));
        if (doubled >> b & 1) visit(pawndoubledindex(file));
    }
}

constexpr std::array<int32_t, PAWN_VALUES> packed_pawns = packedtable(pawn_values);
// The walk of pos's terms by colour, for packedsum and listindicesof.
constexpr auto pawnterms(const Position &pos) {
    return [&](auto colour, auto visit) { eachpawnterm<decltype(colour)::value>(pos, visit); };
}

} // namespace

int32_t pawntablevalues(const Position &pos) {
    return packedsum(packed_pawns, pawnterms(pos));
}

int pawntables(const eval_scratch &scratch, int material_phase) {
    return percentof(blendpacked(scratch.pawn_table_values, material_phase), cfg::pawn_tables);
}

int pawnindices(const Position &pos, int c, uint8_t *out) {
    return listindicesof(c, out, PAWN_MAX_TERMS, pawnterms(pos));
}
