// The perspective network 768 -> H x 2 -> 1 with SCReLU: the float weights the trainer learns,
// the quantised file the engine reads, and reference evaluations of both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/train/features.h"

namespace train {

constexpr int FILE_HIDDEN = 256; // the only hidden size a network file may hold
constexpr int HIDDEN_STEP = 8;   // the hidden size is a multiple of this ...
constexpr int MAX_HIDDEN = 4096; // ... and at most this
constexpr int QA = 255, QB = 64;
constexpr int SCALE = 400;            // centipawns per unit of the network's output
constexpr float WEIGHT_LIMIT = 1.98f; // |weight| after every step, so that quantising fits int16
constexpr char NET_MAGIC[8] = {'O', 'R', 'V', 'N', 'N', 'U', 'E', '1'};

// Every float parameter in one array, so that the optimiser, the clipping and the checkpoints
// walk it as one:
//   [0, 768 H)          W1, feature-major: the H weights of feature 0, then feature 1, ...
//   [768 H, 769 H)      b1
//   [769 H, 771 H)      W2: the side to move's half, then the other side's
//   771 H               b2
struct float_net {
    int hidden = 0;
    std::vector<float> params;

    const float *w1() const { return params.data(); }
    const float *b1() const { return params.data() + size_t(FEATURES) * size_t(hidden); }
    const float *w2() const { return b1() + hidden; }
    float b2() const { return w2()[2 * hidden]; }
};
// The number of float parameters of a network with h hidden neurons.
constexpr size_t paramcount(int h) {
    return size_t(FEATURES + 3) * size_t(h) + 1;
}
// A network of h hidden neurons with small random first-layer weights and output weights drawn
// from seed, biases 0.
float_net randomnet(int h, uint64_t seed);

// The quantised weights, laid out as in the file.
struct quantised_net {
    int hidden = 0;
    std::vector<int16_t> w1; // FEATURES * hidden, feature-major
    std::vector<int16_t> b1; // hidden
    std::vector<int16_t> w2; // 2 * hidden: side to move's half first
    int32_t b2 = 0;
};
quantised_net quantise(const float_net &net);
// The float network whose weights the quantised ones stand for.
float_net dequantise(const quantised_net &q);

// The network's output (before SCALE) for features f with stm to move, the first layer's
// outputs left in us and them (hidden entries each).
double forward(const float_net &net, const feature_set &f, int stm, float *us, float *them);
// The network's output (before SCALE) for pos, side to move's view.
double floatoutput(const float_net &net, const packed_position &pos);
// Centipawns from the side to move's view: the float network, and the integer formula the
// engine computes on the quantised one; INT32_MIN when the FEN's placement or side is malformed.
double floateval(const float_net &net, const char *fen);
int referenceeval(const quantised_net &net, const char *fen);
int referenceeval(const quantised_net &net, const packed_position &pos);

// Writes net in the file format: magic, H, W1, b1, W2, b2, FNV-1a checksum; false with *why set
// when the file cannot be written.
bool writenet(const char *path, const quantised_net &net, std::string *why);
// Writes bytes as the whole file at path; false with *why set when it cannot.
bool writefile(const char *path, const std::vector<uint8_t> &bytes, std::string *why);
// Reads a network file; false with *why set (one line) when it cannot be read or its size,
// magic, hidden size or checksum is wrong. Only FILE_HIDDEN is accepted unless any_hidden.
bool readnet(const char *path, quantised_net *net, std::string *why, bool any_hidden = false);

} // namespace train
