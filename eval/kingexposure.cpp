// King exposure, while the enemy has a queen: the squares just in front of the king that hold
// no pawn of its own, and the files at and beside it without a pawn of its own (counted again
// when no pawn stands on them at all). The shelter term counts only after castling; a king
// driven out of its corner or stuck in the centre needs this to be seen as unsafe.
#include "core/options.h"
#include "eval/bitboards.h"
#include "eval/eval.h"
#include "position/position.h"

namespace {

using namespace evalbits;

constexpr uint64_t RANK_1 = 0xFFull;

template <int C> EVAL_INLINE int exposureof(const Position &pos) {
    constexpr int E = C ^ 1;
    if (pos.piece_count[E][QUEEN] == 0 || !(pos.piece_slots[C] & 1)) return 0;
    const int b = bitindex(pos.piece_list[C][0].square);
    const uint64_t king = 1ull << b;
    // The king's file and its neighbours, and one square of each on the first rank.
    const uint64_t files = filesof(king | (king & ~FILE_H) >> 1 | (king & ~FILE_A) << 1);
    const uint64_t base = files & RANK_1;
    // A diagonal step from an edge file wraps onto the same rank's far file, outside files.
    const uint64_t front = files & (C == WHITE ? king << 8 | king << 7 | king << 9
                                               : king >> 8 | king >> 7 | king >> 9);
    const uint64_t without_own = base & ~filesof(pos.pawns[C]),
                   open = without_own & ~filesof(pos.pawns[E]);
    return cfg::king_shield * popcount(front & ~pos.pawns[C]) +
           cfg::king_open_file * (popcount(without_own) + popcount(open));
}

} // namespace

EVAL_HOT void kingexposures(const Position &pos, int &white, int &black) {
    white = exposureof<WHITE>(pos);
    black = exposureof<BLACK>(pos);
}
