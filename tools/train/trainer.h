// Training the network: the loss and its gradient, Adam, mini-batches split over threads,
// held-out loss, checkpoints.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/train/features.h"
#include "tools/train/network.h"

namespace train {

struct train_settings {
    double heldout = 0.05; // fraction of the positions kept out of training
    int epochs = 20;
    int batch = 16384;
    double lr = 0.001;
    double lr_decay = 0.3; // the learning rate is multiplied by this ...
    int lr_step = 8;       // ... every this many epochs
    double lambda = 0.75;  // weight of the score against the game result in the target
    int hidden = FILE_HIDDEN;
    int threads = 1;
    uint64_t seed = 1;
    std::string checkpoint_dir; // a checkpoint per epoch when not empty
};

// The training target of pos in [0, 1], from the side to move's view.
double target(const packed_position &pos, double lambda);
// The mean loss of the network over positions.
double meanloss(const float_net &net, const std::vector<packed_position> &positions, double lambda,
                int threads = 1);
// The mean loss over positions [0, n) and, added into grad (paramcount entries), its gradient.
double lossgradient(const float_net &net, const packed_position *positions, size_t n, double lambda,
                    std::vector<float> *grad);

struct loss_point {
    double train, heldout;
};

// Everything a run needs to go on where it stopped: the weights, Adam's moments and step, and
// the losses of the epochs done.
struct checkpoint {
    float_net net;
    std::vector<float> m, v;
    uint64_t step = 0;
    std::vector<loss_point> history;
};
checkpoint freshcheckpoint(const train_settings &s);
bool writecheckpoint(const char *path, const checkpoint &c, std::string *why);
bool readcheckpoint(const char *path, checkpoint *c, std::string *why);

// The positions of an EPD file, with ce required when need_ce; false (said on stderr) when the
// file cannot be read or holds no position.
bool loadpositions(const char *path, bool need_ce, std::vector<packed_position> *out);
// Splits positions, in an order drawn from seed, into a training and a held-out part.
void splitpositions(std::vector<packed_position> positions, double heldout, uint64_t seed,
                    std::vector<packed_position> *train, std::vector<packed_position> *held);

// Trains c for the epochs after those already in its history, printing a line per epoch and
// writing a checkpoint per epoch when the settings name a directory; false (said on stderr)
// when a checkpoint cannot be written.
bool trainepochs(const train_settings &s, const std::vector<packed_position> &train,
                 const std::vector<packed_position> &held, checkpoint *c);

} // namespace train
