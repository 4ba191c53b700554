// Precomputed bit tables and square masks, built once at start-up.
#include <cstring>

#include "position/position.h"

uint8_t bit_count[256];
uint64_t square_bit[256];
uint64_t between[256][256];
uint64_t ray[256][8];
uint64_t adjacent_files[256];
uint64_t support_mask[2][256];
uint64_t passed_mask[2][256];
uint64_t file_mask[256];
uint64_t rank_mask[256];
uint64_t strong_square_mask[2][256];
uint64_t vector_reach[256];

static constexpr int ray_step[8] = {-16, 16, 1, -1, -15, -17, 17, 15};

// The squares beside s on its rank that are on the board (at most two).
static int beside(int s, int out[2]) {
    int n = 0;
    if (on_board[s - 1]) out[n++] = s - 1;
    if (on_board[s + 1]) out[n++] = s + 1;
    return n;
}

void inittables() {
    memset(between, 0, sizeof between);
    memset(ray, 0, sizeof ray);
    memset(square_bit, 0, sizeof square_bit);
    memset(adjacent_files, 0, sizeof adjacent_files);
    memset(support_mask, 0, sizeof support_mask);
    memset(passed_mask, 0, sizeof passed_mask);
    memset(file_mask, 0, sizeof file_mask);
    memset(rank_mask, 0, sizeof rank_mask);
    memset(strong_square_mask, 0, sizeof strong_square_mask);
    memset(vector_reach, 0, sizeof vector_reach);

    for (int v = 0; v < 256; ++v) bit_count[v] = uint8_t(__builtin_popcount(unsigned(v)));
    for (int k = 0; k < 64; ++k) square_bit[square_of[k]] = 1ULL << (63 - k);

    for (int a : square_of)
        for (int b : square_of) {
            int d = step_toward[b - a + 128];
            if (a == b || d == 0 || a + d == b) continue;
            uint64_t m = 0;
            for (int s = a + d; s != b; s += d) m |= square_bit[s];
            between[a][b] = m;
        }

    for (int s : square_of)
        for (int t : square_of)
            if (attack_vector[s - t + 128]) vector_reach[s] |= square_bit[t];

    for (int s : square_of)
        for (int d = 0; d < 8; ++d) {
            uint64_t m = 0;
            for (int t = s + ray_step[d]; on_board[t]; t += ray_step[d]) m |= square_bit[t];
            ray[s][d] = m;
        }

    for (int s : square_of) {
        int x[2];
        int n = beside(s, x);
        int rank = rank_of(s);
        for (int i = 0; i < n; ++i) {
            adjacent_files[s] |= ray[x[i]][0] | ray[x[i]][1] | square_bit[x[i]];
            if (rank == 2)
                support_mask[WHITE][s] |= square_bit[x[i]];
            else if (rank > 2)
                support_mask[WHITE][s] |= square_bit[x[i]] | ray[x[i]][1];
            if (rank == 7)
                support_mask[BLACK][s] |= square_bit[x[i]];
            else if (rank < 7)
                support_mask[BLACK][s] |= square_bit[x[i]] | ray[x[i]][0];
            if (rank != 1) passed_mask[WHITE][s] |= ray[x[i]][0];
            if (rank != 8) passed_mask[BLACK][s] |= ray[x[i]][1] | square_bit[x[i]];
        }
        if (rank != 1) passed_mask[WHITE][s] |= ray[s][0];
        if (rank != 8) passed_mask[BLACK][s] |= ray[s][1];
        file_mask[s] = ray[s][0] | ray[s][1] | square_bit[s];
        rank_mask[s] = ray[s][2] | ray[s][3] | square_bit[s];

        int f = file_of(s);
        uint64_t &w = strong_square_mask[WHITE][s], &b = strong_square_mask[BLACK][s];
        if (rank == 3 || rank == 4) {
            if (f != 0) w |= square_bit[s + 15];
            if (f != 7) w |= square_bit[s + 17];
        }
        if (rank == 4) {
            if (f != 0) w |= square_bit[s + 31];
            if (f != 7) w |= square_bit[s + 33];
        }
        if (rank == 6 || rank == 5) {
            if (f != 0) b |= square_bit[s - 17];
            if (f != 7) b |= square_bit[s - 15];
        }
        if (rank == 5) {
            if (f != 0) b |= square_bit[s - 33];
            if (f != 7) b |= square_bit[s - 31];
        }
    }
}
