// A middlegame and an endgame value in one word, so that one addition sums both, and their
// blend by the material on the board: what the fitted tables of the evaluation share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "position/position.h"

constexpr int32_t packvalues(int mg, int eg) {
    return int32_t(uint32_t(eg) << 16) + mg;
}
constexpr int middlegameof(int32_t packed) {
    return int16_t(uint16_t(uint32_t(packed)));
}
constexpr int endgameof(int32_t packed) {
    return (packed + 0x8000) >> 16;
}

// The material on the board for blending middlegame and ending: minor pieces count 1, rooks 2
// and queens 4, of both colours, up to 24 with every piece on.
constexpr int FULL_MATERIAL_PHASE = 24;
inline int materialphase(const Position &pos) {
    int sum = 0;
    for (int c = 0; c < 2; ++c)
        sum += pos.piece_count[c][KNIGHT] + pos.piece_count[c][BISHOP] +
               2 * pos.piece_count[c][ROOK] + 4 * pos.piece_count[c][QUEEN];
    return sum < FULL_MATERIAL_PHASE ? sum : FULL_MATERIAL_PHASE;
}

// A fitted table of {middlegame, endgame} pairs, packed.
template <size_t N> constexpr std::array<int32_t, N> packedtable(const int16_t (&values)[N][2]) {
    std::array<int32_t, N> t{};
    for (size_t i = 0; i < N; ++i) t[i] = packvalues(values[i][0], values[i][1]);
    return t;
}

// The middlegame's share is material_phase / FULL_MATERIAL_PHASE, the ending's the rest.
constexpr int blendpacked(int32_t packed, int material_phase) {
    return (middlegameof(packed) * material_phase +
            endgameof(packed) * (FULL_MATERIAL_PHASE - material_phase)) /
           FULL_MATERIAL_PHASE;
}

// A blended value times a key's percentage, in 64 bits so that no percentage the file may hold
// overflows the product.
constexpr int percentof(int blended, int32_t percent) {
    return int(int64_t(blended) * percent / 100);
}

// Lists the indices that each(visit) passes to visit into out, at most cap of them, and returns
// how many: how a tool reads the indices of a fitted term.
template <class Each> int listindices(uint8_t *out, int cap, Each each) {
    int n = 0;
    each([out, cap, &n](int i) {
        if (n < cap) out[n++] = uint8_t(i);
    });
    return n;
}

// A fitted term's walk is each(colour, visit): it calls visit(index) for each of the colour's
// indices, the colour given as a colour_constant so that the walk can be a template on it.
template <int C> using colour_constant = std::integral_constant<int, C>;

// The packed values of White's indices less those of Black's.
template <size_t N, class Each>
[[gnu::always_inline]] inline int32_t packedsum(const std::array<int32_t, N> &table, Each each) {
    int32_t packed = 0;
    each(colour_constant<WHITE>{}, [&packed, &table](int i) { packed += table[size_t(i)]; });
    each(colour_constant<BLACK>{}, [&packed, &table](int i) { packed -= table[size_t(i)]; });
    return packed;
}

// listindices() of colour c's indices.
template <class Each> int listindicesof(int c, uint8_t *out, int cap, Each each) {
    return listindices(out, cap, [c, each](auto visit) {
        if (c == WHITE)
            each(colour_constant<WHITE>{}, visit);
        else
            each(colour_constant<BLACK>{}, visit);
    });
}
