// A middlegame and an endgame value in one word, so that one addition sums both, and their
// blend by the material on the board: what the fitted tables of the evaluation share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "eval/eval.h"

constexpr int32_t packvalues(int mg, int eg) {
    return int32_t(uint32_t(eg) << 16) + mg;
}
constexpr int middlegameof(int32_t packed) {
    return int16_t(uint16_t(uint32_t(packed)));
}
constexpr int endgameof(int32_t packed) {
    return (packed + 0x8000) >> 16;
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
