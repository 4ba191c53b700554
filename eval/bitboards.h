// Attack tables by bit index and bit helpers shared by the evaluation's source files.
//
// Bit index b = 63 - sq64 (h1 = 0, a8 = 63), the numbering of the position's bitboards. Ray
// directions are those of the position's ray table: 0 toward rank 8, 1 toward rank 1, 2 toward
// file h, 3 toward file a, 4 rank 8 and file h, 5 rank 8 and file a, 6 rank 1 and file h,
// 7 rank 1 and file a. Directions 0, 3, 4 and 5 run toward higher bits.
#pragma once

#include <array>
#include <cstdint>

#include "position/position.h"

namespace evalbits {

struct attack_tables {
    std::array<std::array<uint64_t, 8>, 64> ray{};
    std::array<uint64_t, 64> knight{}, king{};
    std::array<std::array<uint64_t, 64>, 2> pawn{}; // [colour][bit]: the two diagonal squares
};

constexpr uint64_t bitof(int row, int col) {
    return 1ull << (63 - (8 * row + col));
}
constexpr bool inside(int row, int col) {
    return row >= 0 && row < 8 && col >= 0 && col < 8;
}

constexpr attack_tables make_attack_tables() {
    attack_tables t{};
    constexpr int dr[8] = {-1, 1, 0, 0, -1, -1, 1, 1}, dc[8] = {0, 0, 1, -1, 1, -1, 1, -1};
    constexpr int nr[8] = {-2, -2, -1, -1, 1, 1, 2, 2}, nc[8] = {-1, 1, -2, 2, -2, 2, -1, 1};
    for (int b = 0; b < 64; ++b) {
        const int row = (63 - b) / 8, col = (63 - b) % 8; // row 0 = rank 8, col 0 = file a
        for (int d = 0; d < 8; ++d) {
            for (int r = row + dr[d], c = col + dc[d]; inside(r, c); r += dr[d], c += dc[d])
                t.ray[b][d] |= bitof(r, c);
            if (inside(row + dr[d], col + dc[d])) t.king[b] |= bitof(row + dr[d], col + dc[d]);
            if (inside(row + nr[d], col + nc[d])) t.knight[b] |= bitof(row + nr[d], col + nc[d]);
        }
        for (int dcol : {-1, 1}) {
            if (inside(row - 1, col + dcol)) t.pawn[WHITE][b] |= bitof(row - 1, col + dcol);
            if (inside(row + 1, col + dcol)) t.pawn[BLACK][b] |= bitof(row + 1, col + dcol);
        }
    }
    return t;
}
inline constexpr attack_tables tables = make_attack_tables();

inline int bitindex(int sq) {
    return 63 - sq64[sq];
}
inline int squareofbit(int b) {
    return square_of[63 - b];
}

// Left by genattacks for the piece terms: the squares of each colour's pieces by piece code,
// and the slots from 1 up that hold a king or an unknown code.
extern uint64_t piece_sets[2][8];
extern uint16_t odd_slots[2];

// Counting bits is one instruction on x86-64 processors made since about 2008, but not in the
// baseline instruction set the engine is built for. The procedures that count most are built
// twice and the loader picks the version the processor can run (GCC only: clang 14 miscompiles
// calls to such procedures from other files).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__POPCNT__)
#define EVAL_HOT __attribute__((target_clones("popcnt", "default")))
#else
#define EVAL_HOT
#endif
// For the templates inside those procedures, so that each version gets its own copy.
#define EVAL_INLINE [[gnu::always_inline]] inline

inline int popcount(uint64_t x) {
    return __builtin_popcountll(x);
}

// Squares a slider on bit b reaches along direction D: up to and including the first occupied
// one. A sentinel bit at the far corner stands in for "no blocker": its own ray is empty.
template <int D> inline uint64_t rayattack(int b, uint64_t occ) {
    const uint64_t r = tables.ray[b][D], blockers = r & occ;
    const int first = (D == 0 || D == 3 || D == 4 || D == 5)
                          ? __builtin_ctzll(blockers | 1ull << 63)
                          : 63 - __builtin_clzll(blockers | 1);
    return r ^ tables.ray[first][D];
}
inline uint64_t bishopattack(int b, uint64_t occ) {
    return rayattack<4>(b, occ) | rayattack<5>(b, occ) | rayattack<6>(b, occ) |
           rayattack<7>(b, occ);
}
inline uint64_t rookattack(int b, uint64_t occ) {
    return rayattack<0>(b, occ) | rayattack<1>(b, occ) | rayattack<2>(b, occ) |
           rayattack<3>(b, occ);
}

} // namespace evalbits
