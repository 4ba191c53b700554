// The network evaluation: the quantised weights, the accumulators along the search stack, the
// output layer, and the file the weights are read from.
//
// A perspective network 768 -> 256 x 2 -> 1 with SCReLU, in integers:
//   feature  ((own ? 0 : 1) * 6 + type) * 64 + square, squares 0 = a1 .. 63 = h8 seen from the
//            perspective's side (Black's flipped by rank), types P N B R Q K = 0..5
//   acc_p    b1 + the W1 rows of every piece on the board           int16 lanes
//   output   (sum over both halves of clamp(acc, 0, QA)^2 * W2 / QA + b2) * SCALE / (QA * QB)
//
//   file     "ORVNNUE1" | u32 hidden (256) | i16 W1[768][256] | i16 b1[256] | i16 W2[512]
//            (side to move's half first) | i32 b2 | u32 FNV-1a of every byte before it,
//            little-endian and without padding: 394772 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/options.h"
#include "eval/netshape.h"
#include "eval/scratch.h"
#include "position/position.h"

constexpr char NET_MAGIC[8] = {'O', 'R', 'V', 'N', 'N', 'U', 'E', '1'};
constexpr size_t NET_FILE_BYTES = sizeof NET_MAGIC + 4 + NET_INPUTS * NET_HIDDEN * 2 +
                                  NET_HIDDEN * 2 + 2 * NET_HIDDEN * 2 + 4 + 4;

//   network { w1 i16[768][256], b1 i16[256], w2 i16[512], b2 i32 }: the rows 32-byte aligned,
//   so that a row is eight whole AVX2 loads.
struct network {
    alignas(32) int16_t w1[NET_INPUTS][NET_HIDDEN];
    alignas(32) int16_t b1[NET_HIDDEN];
    alignas(32) int16_t w2[2 * NET_HIDDEN];
    int32_t b2;
};

// The network in use: the built-in one, or the one eval_file names; replaced only between
// searches, when an option changes. Each change has a new generation, so that no accumulator
// of the old weights is taken for one of the new.
extern const network *active_network;
extern uint32_t network_generation;

// Whether evaluate() answers with the network: the switch is on and a network is loaded.
inline bool networkon() {
    return cfg::nnue && active_network != nullptr;
}

// The feature of a piece of colour c and type t (0..5) on square s (0 = a1) seen from
// perspective p (WHITE or BLACK).
constexpr int featureindex(int p, int c, int t, int s) {
    return ((c == p ? 0 : 1) * 6 + t) * 64 + (p == WHITE ? s : s ^ 56);
}

// The first layer of the current position computed from its pieces.
void refreshaccumulator(const Position &pos, const network &n, accumulator &a);
// The accumulator of the current position at accumulators[ply]: kept when it holds it, else
// brought forward from the nearest ancestor on the stack that holds its own position, by the
// rows the moves since then change, or refreshed when that would add more rows than the pieces.
const accumulator &currentaccumulator(eval_scratch &scratch, const Position &pos, const network &n);

// The output layer on the side to move's first layer and the other side's, in centipawns for
// the side to move. Both versions give the same integer for every input, the AVX2 one on
// processors that have it.
int outputportable(const network &n, const int16_t *stm, const int16_t *other);
#if defined(__x86_64__)
int outputavx2(const network &n, const int16_t *stm, const int16_t *other);
#endif
// Whether this processor runs outputavx2.
bool avx2available();

// The network's score of the current position for the side to move, in centipawns.
int networkscore(eval_scratch &scratch, const Position &pos);
// Computes the root's accumulator when the network is on: the search rarely evaluates the root
// itself, and without it every first evaluation below a root move would refresh from scratch.
void readyrootaccumulator(eval_scratch &scratch, const Position &pos);

// Reads a network file into n; "" when it is one, else the one line saying why not (n may
// then hold part of it).
std::string readnetwork(const char *path, network &n);
// Loads the network path names in place of the one in use; "" when loaded, else the one line
// saying why not, the network in use kept.
std::string loadnetwork(const char *path);
// Follows the options: loads the network cfg::eval_file names when it is not the one last
// tried, or again with reread; an empty name goes back to the built-in network. Returns the
// line to tell the user, or "".
std::string followevalfile(bool reread = false);
