// The network's input features: a position packed in 32 bytes, and its active feature indices
// from either side's view.
#pragma once

#include <array>
#include <cstdint>

namespace train {

// Squares as the network numbers them: 0 = a1, 1 = b1, ... 7 = h1, 8 = a2, ... 63 = h8.
// Piece types P N B R Q K = 0..5; colours are the network's own, not the board's.
constexpr int NET_WHITE = 0, NET_BLACK = 1;
constexpr int PIECE_TYPES = 6, SQUARES = 64;
constexpr int FEATURES = 2 * PIECE_TYPES * SQUARES; // 768
constexpr int MAX_PIECES = 32;

// One position as the trainer keeps it in memory, 32 bytes with the padding:
//   occupied  bit s set when square s holds a piece
//   pieces    a nibble per occupied square in rising square order: colour * 6 + type
//   ce        the search score in centipawns from White's view
//   result    White's game result in halves: 0 (0-1), 1 (draw), 2 (1-0)
//   stm       the side to move, NET_WHITE or NET_BLACK
struct packed_position {
    uint64_t occupied;
    std::array<uint8_t, MAX_PIECES / 2> pieces;
    int16_t ce;
    uint8_t result;
    uint8_t stm;
};
static_assert(sizeof(packed_position) == 32);

// The feature of a piece of colour c and type t on square s, seen by perspective p.
constexpr int featureindex(int p, int c, int t, int s) {
    return ((c == p ? 0 : 1) * PIECE_TYPES + t) * SQUARES + (p == NET_WHITE ? s : s ^ 56);
}

// The active features of a position: by perspective, then one per piece.
struct feature_set {
    int count;
    std::array<std::array<uint16_t, MAX_PIECES>, 2> index;
};

// Packs the piece placement and side to move of fen (ce and result left 0); false when the
// placement is not eight ranks of eight squares with at most 32 pieces, or the side is not w/b.
bool packfen(const char *fen, packed_position *out);
// The active features of pos from both perspectives.
void features(const packed_position &pos, feature_set *out);

} // namespace train
