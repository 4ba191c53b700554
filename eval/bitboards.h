// Attack tables by bit index and bit helpers shared by the evaluation's source files.
//
// Bit index b = 63 - sq64 (h1 = 0, a8 = 63), the numbering of the position's bitboards. Ray
// directions are those of the position's ray table: 0 toward rank 8, 1 toward rank 1, 2 toward
// file h, 3 toward file a, 4 rank 8 and file h, 5 rank 8 and file a, 6 rank 1 and file h,
// 7 rank 1 and file a. Directions 0, 3, 4 and 5 run toward higher bits.
#pragma once

#include <array>
#include <cstdint>

#include "eval/eval.h"
#include "position/position.h"

namespace evalbits {

struct attack_tables {
    std::array<std::array<uint64_t, 8>, 64> ray{};
    std::array<uint64_t, 64> knight{}, king{};
    std::array<std::array<uint64_t, 64>, 2> pawn{}; // [colour][bit]: the two diagonal squares
    // [bit]: the square's file, diagonal (toward rank 8 and file h) and anti-diagonal, without it.
    std::array<std::array<uint64_t, 3>, 64> line{};
    // [position in the rank][the six inner squares' occupancy]: the squares a rook reaches.
    std::array<std::array<uint8_t, 64>, 8> rank{};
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
    for (int b = 0; b < 64; ++b) {
        t.line[b][0] = t.ray[b][0] | t.ray[b][1];
        t.line[b][1] = t.ray[b][4] | t.ray[b][7];
        t.line[b][2] = t.ray[b][5] | t.ray[b][6];
    }
    for (int p = 0; p < 8; ++p)
        for (int inner = 0; inner < 64; ++inner) {
            const int occ = inner << 1;
            for (int step : {-1, 1})
                for (int q = p + step; q >= 0 && q < 8; q += step) {
                    t.rank[p][inner] |= uint8_t(1 << q);
                    if (occ & (1 << q)) break;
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

// The attacks counted on the squares of a set, summed over them. Eight attackers of one
// square are rare enough that the upper planes are read only when they hold one of the squares.
EVAL_INLINE int attackson(const attack_count &n, uint64_t squares) {
    int sum = popcount(n.plane[0] & squares) + 2 * popcount(n.plane[1] & squares) +
              4 * popcount(n.plane[2] & squares);
    if ((n.plane[3] | n.plane[4]) & squares) [[unlikely]]
        sum += 8 * popcount(n.plane[3] & squares) + 16 * popcount(n.plane[4] & squares);
    return sum;
}

// The squares of a line (a file or a diagonal, without the slider's own bit) that a slider
// reaches up to and including the first occupied one each way: below the slider by
// subtraction, above it by the same on the board flipped top to bottom.
inline uint64_t lineattack(uint64_t occ, uint64_t line, uint64_t bit) {
    uint64_t forward = occ & line, reverse = __builtin_bswap64(forward);
    forward -= bit;
    reverse -= __builtin_bswap64(bit);
    return (forward ^ __builtin_bswap64(reverse)) & line;
}
inline uint64_t rankattack(int b, uint64_t occ) {
    const int shift = b & 56;
    return uint64_t(tables.rank[b & 7][(occ >> (shift + 1)) & 63]) << shift;
}
inline uint64_t bishopattack(int b, uint64_t occ) {
    const uint64_t bit = 1ull << b;
    return lineattack(occ, tables.line[b][1], bit) | lineattack(occ, tables.line[b][2], bit);
}
inline uint64_t rookattack(int b, uint64_t occ) {
    return lineattack(occ, tables.line[b][0], 1ull << b) | rankattack(b, occ);
}

} // namespace evalbits
