// Piece-square tables: what each piece is worth on its square in the middlegame and in the
// ending, blended by the material left on the board and scaled by piece_square_tables.
#include "core/options.h"
#include "eval/bitboards.h"
#include "eval/eval.h"
#include "eval/packed.h"
#include "eval/psqtvalues.h"
#include "position/position.h"

namespace {

using namespace evalbits;

// The values by colour, table row (pawn to king) and bit of the square; Black's are White's
// mirrored top to bottom.
struct packed_tables {
    int32_t v[2][PSQT_PIECES][64];
};
constexpr packed_tables make_packed_tables() {
    packed_tables t{};
    for (int p = 0; p < PSQT_PIECES; ++p)
        for (int s = 0; s < 64; ++s) {
            const auto &w = psqt_values[p][s];
            t.v[WHITE][p][63 - s] = packvalues(w[0], w[1]);
            t.v[BLACK][p][63 - (s ^ 56)] = packvalues(w[0], w[1]);
        }
    return t;
}
constexpr packed_tables tables = make_packed_tables();

template <int C> EVAL_INLINE int32_t sumof(int row, uint64_t set) {
    int32_t sum = 0;
    for (; set; set &= set - 1) sum += tables.v[C][row][__builtin_ctzll(set)];
    return sum;
}

template <int C> EVAL_INLINE int32_t packedsum(const eval_scratch &scratch, const Position &pos) {
    const uint64_t *own = scratch.piece_sets[C];
    return sumof<C>(0, pos.pawns[C]) + sumof<C>(1, own[KNIGHT]) + sumof<C>(2, own[BISHOP]) +
           sumof<C>(3, own[ROOK]) + sumof<C>(4, own[QUEEN]) +
           tables.v[C][5][bitindex(pos.piece_list[C][0].square)];
}

} // namespace

EVAL_HOT int piecesquares(const eval_scratch &scratch, const Position &pos, int material_phase) {
    const int32_t packed = packedsum<WHITE>(scratch, pos) - packedsum<BLACK>(scratch, pos);
    return percentof(blendpacked(packed, material_phase), cfg::piece_square_tables);
}
