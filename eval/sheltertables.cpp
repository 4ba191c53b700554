// Shelter tables: the fitted value of each king's three files by the own pawn that shields it
// and the enemy pawn that storms it.
#include "eval/sheltertables.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "eval/bitboards.h"
#include "eval/packed.h"
#include "eval/psqtvalues.h"
#include "position/position.h"

namespace {

using evalbits::bitindex;
using evalbits::FILE_H;

// A set-up position may hold pawns on the first or last rank; they shelter nothing.
constexpr uint64_t INNER_RANKS = 0x00FFFFFFFFFFFF00ull;

// The rank, counted from colour C's side (1 on its second), of the pawn of set nearest C's first
// rank; 0 when set is empty.
template <int C> constexpr int nearestrank(uint64_t set) {
    if (!set) return 0;
    return C == WHITE ? __builtin_ctzll(set) >> 3 : 7 - ((63 - __builtin_clzll(set)) >> 3);
}

// Calls visit(index) for each of the files at and beside colour C's king, h side first: its
// shelter, then its storm.
template <int C, class Visit> EVAL_INLINE void eachshelterterm(const Position &pos, Visit visit) {
    constexpr int E = C ^ 1;
    if (!(pos.piece_slots[C] & 1)) return; // a set-up position without that king
    const int b = bitindex(pos.piece_list[C][0].square);
    const int king_rank = C == WHITE ? b >> 3 : 7 - (b >> 3);
    const uint64_t ahead =
        (C == WHITE ? ~0ull << (8 * king_rank) : ~0ull >> (8 * king_rank)) & INNER_RANKS;
    const uint64_t own = pos.pawns[C] & ahead, enemy = pos.pawns[E] & ahead;
    // Bit files run from h (0) to a (7); a king on an edge file keeps the two inner files.
    const int middle = std::clamp(b & 7, 1, 6);
    for (int f = middle - 1; f <= middle + 1; ++f) {
        const uint64_t file = FILE_H << f;
        const int ours = nearestrank<C>(own & file), theirs = nearestrank<C>(enemy & file);
        const int folded = f < 4 ? f : 7 - f;
        visit(shelterindex(folded, ours));
        visit(stormindex(folded, theirs, ours != 0 && theirs == ours + 1));
    }
}

constexpr std::array<int32_t, SHELTER_VALUES> packed_shelters = packedtable(shelter_values);
// The walk of pos's terms by colour, for packedsum and listindicesof.
constexpr auto shelterterms(const Position &pos) {
    return
        [&pos](auto colour, auto visit) { eachshelterterm<decltype(colour)::value>(pos, visit); };
}

} // namespace

EVAL_HOT int sheltertables(const Position &pos, int material_phase) {
    return percentof(blendpacked(packedsum(packed_shelters, shelterterms(pos)), material_phase),
                     cfg::shelter_tables);
}

int shelterindices(const Position &pos, int c, uint8_t *out) {
    return listindicesof(c, out, SHELTER_MAX_TERMS, shelterterms(pos));
}
