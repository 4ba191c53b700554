// The trainer: sparse forward and backward passes, Adam over mini-batches split between threads,
// the held-out loss and the checkpoints.
#include "tools/train/trainer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

#include "tools/cli.h"
#include "tools/epd.h"

namespace train {

namespace {

constexpr double ADAM_BETA1 = 0.9, ADAM_BETA2 = 0.999, ADAM_EPSILON = 1e-8;
constexpr char CHECKPOINT_MAGIC[8] = {'O', 'R', 'V', 'N', 'C', 'K', 'P', '1'};

double sigmoid(double x) {
    return 1 / (1 + std::exp(-x));
}

// Runs work(k) for k = 0 .. threads - 1, k = 0 on the calling thread, and waits for all.
template <class F> void parallel(int threads, F work) {
    std::vector<std::thread> pool;
    for (int k = 1; k < threads; ++k) pool.emplace_back(work, k);
    work(0);
    for (std::thread &t : pool) t.join();
}

// The part [begin, end) of n items that share k of threads takes.
size_t sharebegin(size_t n, int k, int threads) {
    return n * size_t(k) / size_t(threads);
}

// A thread's first-layer outputs of the position it works on.
struct layer_outputs {
    std::vector<float> us, them;
    explicit layer_outputs(int hidden) : us(size_t(hidden)), them(size_t(hidden)) {}
};
// A training thread's layer outputs, and the gradient and loss summed over its positions.
struct scratch : layer_outputs {
    std::vector<float> grad;
    double loss = 0;
    explicit scratch(int hidden) : layer_outputs(hidden), grad(paramcount(hidden), 0.0f) {}
};

// Adds the gradient of one position's loss, through a first layer output acc seen by the
// features index, the half w2 of the output weights, into the gradient of that half.
void backhalf(const float_net &net, float g, const float *acc, const float *w2,
              const uint16_t *index, int count, float *grad, float *gw2) {
    const size_t h = size_t(net.hidden);
    float *gb1 = grad + size_t(FEATURES) * h;
    float dacc[MAX_HIDDEN];
    for (size_t j = 0; j < h; ++j) {
        const float a = acc[j];
        const bool live = a > 0 && a < 1;
        const float v = std::clamp(a, 0.0f, 1.0f);
        gw2[j] += g * v * v;
        dacc[j] = live ? 2 * g * w2[j] * a : 0.0f;
        gb1[j] += dacc[j];
    }
    for (int k = 0; k < count; ++k) {
        float *row = grad + size_t(index[k]) * h;
        for (size_t j = 0; j < h; ++j) row[j] += dacc[j];
    }
}

// The loss of pos, its gradient added into s->grad.
double positiongradient(const float_net &net, const packed_position &pos, double lambda,
                        scratch *s) {
    feature_set f;
    features(pos, &f);
    const double p = sigmoid(forward(net, f, pos.stm, s->us.data(), s->them.data()));
    const double error = p - target(pos, lambda);
    const float g = float(2 * error * p * (1 - p));
    const size_t h = size_t(net.hidden);
    float *grad = s->grad.data(), *gw2 = grad + size_t(FEATURES + 1) * h;
    backhalf(net, g, s->us.data(), net.w2(), f.index[pos.stm].data(), f.count, grad, gw2);
    backhalf(net, g, s->them.data(), net.w2() + h, f.index[pos.stm ^ 1].data(), f.count, grad,
             gw2 + h);
    gw2[2 * h] += g;
    return error * error;
}

double positionloss(const float_net &net, const packed_position &pos, double lambda,
                    layer_outputs *s) {
    feature_set f;
    features(pos, &f);
    const double error =
        sigmoid(forward(net, f, pos.stm, s->us.data(), s->them.data())) - target(pos, lambda);
    return error * error;
}

// One Adam step on the parameters [begin, end) with the mean of the threads' gradients over n
// positions, the gradients cleared for the next batch; then the weights are clipped.
void adamrange(checkpoint *c, std::vector<scratch> *threads, size_t n, double lr, size_t begin,
               size_t end) {
    const double t = double(c->step);
    const float rate =
        float(lr * std::sqrt(1 - std::pow(ADAM_BETA2, t)) / (1 - std::pow(ADAM_BETA1, t)));
    const float inv = 1.0f / float(n), b1 = float(ADAM_BETA1), b2 = float(ADAM_BETA2);
    float *w = c->net.params.data(), *m = c->m.data(), *v = c->v.data();
    for (size_t i = begin; i < end; ++i) {
        float g = 0;
        for (scratch &s : *threads) {
            g += s.grad[i];
            s.grad[i] = 0;
        }
        g *= inv;
        m[i] = b1 * m[i] + (1 - b1) * g;
        v[i] = b2 * v[i] + (1 - b2) * g * g;
        const float step = rate * m[i] / (std::sqrt(v[i]) + float(ADAM_EPSILON));
        w[i] = std::clamp(w[i] - step, -WEIGHT_LIMIT, WEIGHT_LIMIT);
    }
}

// One mini-batch: each thread takes a part of the positions, then a part of the parameters.
double trainbatch(const train_settings &s, const std::vector<packed_position> &train,
                  const std::vector<uint32_t> &order, size_t begin, size_t n, double lr,
                  std::vector<scratch> *threads, checkpoint *c) {
    const int count = int(threads->size());
    parallel(count, [&](int k) {
        // The sum stays local until the end: the threads' records share cache lines.
        scratch &own = (*threads)[size_t(k)];
        double loss = 0;
        for (size_t i = sharebegin(n, k, count); i < sharebegin(n, k + 1, count); ++i)
            loss += positiongradient(c->net, train[order[begin + i]], s.lambda, &own);
        own.loss = loss;
    });
    ++c->step;
    const size_t params = c->net.params.size();
    parallel(count, [&](int k) {
        adamrange(c, threads, n, lr, sharebegin(params, k, count),
                  sharebegin(params, k + 1, count));
    });
    double loss = 0;
    for (const scratch &t : *threads) loss += t.loss;
    return loss;
}

// A Fisher-Yates shuffle of [0, n) drawn from seed, the same on every platform.
std::vector<uint32_t> shuffled(size_t n, uint64_t seed) {
    std::vector<uint32_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = uint32_t(i);
    std::mt19937_64 rng(seed);
    for (size_t i = n; i > 1; --i) std::swap(order[i - 1], order[rng() % i]);
    return order;
}

// The shuffle seed of an epoch, so that a resumed run draws the same orders as an unbroken one.
uint64_t epochseed(uint64_t seed, size_t epoch) {
    return seed ^ (0x9E3779B97F4A7C15ull * (epoch + 1));
}

double learningrate(const train_settings &s, size_t epoch) {
    return s.lr * std::pow(s.lr_decay, double(epoch / size_t(s.lr_step)));
}

// One pass over the training positions; returns their mean loss.
double trainepoch(const train_settings &s, const std::vector<packed_position> &train, size_t epoch,
                  std::vector<scratch> *threads, checkpoint *c) {
    const std::vector<uint32_t> order = shuffled(train.size(), epochseed(s.seed, epoch));
    const double lr = learningrate(s, epoch);
    double loss = 0;
    for (size_t b = 0; b < train.size(); b += size_t(s.batch))
        loss += trainbatch(s, train, order, b, std::min(size_t(s.batch), train.size() - b), lr,
                           threads, c);
    return loss / double(train.size());
}

template <class T> bool writevalues(FILE *f, const T *data, size_t n) {
    return fwrite(data, sizeof(T), n, f) == n;
}
template <class T> bool readvalues(FILE *f, T *data, size_t n) {
    return fread(data, sizeof(T), n, f) == n;
}

} // namespace

double target(const packed_position &pos, double lambda) {
    const double white_result = pos.result / 2.0;
    const bool white = pos.stm == NET_WHITE;
    const double ce = white ? pos.ce : -pos.ce, result = white ? white_result : 1 - white_result;
    return lambda * sigmoid(ce / SCALE) + (1 - lambda) * result;
}

double meanloss(const float_net &net, const std::vector<packed_position> &positions, double lambda,
                int threads) {
    if (positions.empty()) return 0;
    std::vector<double> part(size_t(threads), 0.0);
    parallel(threads, [&](int k) {
        layer_outputs s(net.hidden);
        const size_t n = positions.size();
        double loss = 0;
        for (size_t i = sharebegin(n, k, threads); i < sharebegin(n, k + 1, threads); ++i)
            loss += positionloss(net, positions[i], lambda, &s);
        part[size_t(k)] = loss;
    });
    double sum = 0;
    for (double p : part) sum += p;
    return sum / double(positions.size());
}

double lossgradient(const float_net &net, const packed_position *positions, size_t n, double lambda,
                    std::vector<float> *grad) {
    scratch s(net.hidden);
    double loss = 0;
    for (size_t i = 0; i < n; ++i) loss += positiongradient(net, positions[i], lambda, &s);
    for (size_t i = 0; i < s.grad.size(); ++i) (*grad)[i] += s.grad[i] / float(n);
    return loss / double(n);
}

checkpoint freshcheckpoint(const train_settings &s) {
    checkpoint c;
    c.net = randomnet(s.hidden, s.seed);
    c.m.assign(c.net.params.size(), 0.0f);
    c.v.assign(c.net.params.size(), 0.0f);
    return c;
}

// The file: magic, u32 hidden, u64 step, u32 epochs, the epochs' (train, held-out) losses as
// doubles, then the parameters, Adam's first and second moments as floats (this machine's
// byte order: a checkpoint is for resuming here, the network file is what travels).
bool writecheckpoint(const char *path, const checkpoint &c, std::string *why) {
    FILE *f = fopen(path, "wb");
    if (!f) return *why = std::string("cannot write ") + path, false;
    const uint32_t hidden = uint32_t(c.net.hidden), epochs = uint32_t(c.history.size());
    bool ok = writevalues(f, CHECKPOINT_MAGIC, sizeof CHECKPOINT_MAGIC) &&
              writevalues(f, &hidden, 1) && writevalues(f, &c.step, 1) &&
              writevalues(f, &epochs, 1) && writevalues(f, c.history.data(), epochs) &&
              writevalues(f, c.net.params.data(), c.net.params.size()) &&
              writevalues(f, c.m.data(), c.m.size()) && writevalues(f, c.v.data(), c.v.size());
    ok = fclose(f) == 0 && ok;
    if (!ok) *why = std::string("cannot write ") + path;
    return ok;
}

bool readcheckpoint(const char *path, checkpoint *c, std::string *why) {
    FILE *f = fopen(path, "rb");
    if (!f) return *why = std::string("cannot open ") + path, false;
    char magic[sizeof CHECKPOINT_MAGIC];
    uint32_t hidden = 0, epochs = 0;
    bool ok = readvalues(f, magic, sizeof magic) &&
              !memcmp(magic, CHECKPOINT_MAGIC, sizeof magic) && readvalues(f, &hidden, 1) &&
              hidden > 0 && hidden <= MAX_HIDDEN && hidden % HIDDEN_STEP == 0 &&
              readvalues(f, &c->step, 1) && readvalues(f, &epochs, 1) && epochs < 100000;
    if (ok) {
        const size_t n = paramcount(int(hidden));
        c->net.hidden = int(hidden);
        c->history.resize(epochs);
        c->net.params.resize(n);
        c->m.resize(n);
        c->v.resize(n);
        ok = readvalues(f, c->history.data(), epochs) && readvalues(f, c->net.params.data(), n) &&
             readvalues(f, c->m.data(), n) && readvalues(f, c->v.data(), n) && fgetc(f) == EOF;
    }
    fclose(f);
    if (!ok) *why = std::string(path) + " is not a whole trainer checkpoint";
    return ok;
}

bool loadpositions(const char *path, bool need_ce, std::vector<packed_position> *out) {
    size_t unpacked = 0;
    const bool read = eachepdfile(path, need_ce, [&](const epd_record &rec) {
        packed_position pos;
        if (!packfen(rec.fen.c_str(), &pos)) {
            ++unpacked;
            return;
        }
        pos.ce = int16_t(rec.ce.value_or(0));
        pos.result = uint8_t(std::lround(rec.result * 2));
        out->push_back(pos);
    });
    if (unpacked) fprintf(stderr, "%zu positions with more than 32 pieces skipped\n", unpacked);
    return read && !out->empty();
}

void splitpositions(std::vector<packed_position> positions, double heldout, uint64_t seed,
                    std::vector<packed_position> *train, std::vector<packed_position> *held) {
    const std::vector<uint32_t> order = shuffled(positions.size(), seed);
    const size_t kept = positions.size() - size_t(std::llround(heldout * double(positions.size())));
    train->clear();
    held->clear();
    for (size_t i = 0; i < order.size(); ++i)
        (i < kept ? train : held)->push_back(positions[order[i]]);
}

bool trainepochs(const train_settings &s, const std::vector<packed_position> &train,
                 const std::vector<packed_position> &held, checkpoint *c) {
    std::vector<scratch> threads(size_t(s.threads), scratch(s.hidden));
    for (size_t epoch = c->history.size(); epoch < size_t(s.epochs); ++epoch) {
        const double start = seconds();
        const double train_loss = trainepoch(s, train, epoch, &threads, c);
        const double rate = double(train.size()) / std::max(seconds() - start, 1e-9);
        const double held_loss = meanloss(c->net, held, s.lambda, s.threads);
        c->history.push_back({train_loss, held_loss});
        printf("epoch %3zu  train %.6f  held-out %.6f  %.0f pos/s  lr %.3g\n", epoch + 1,
               train_loss, held_loss, rate, learningrate(s, epoch));
        fflush(stdout);
        if (s.checkpoint_dir.empty()) continue;
        const std::string path = s.checkpoint_dir + "/epoch-" + std::to_string(epoch + 1) + ".ckpt";
        std::string why;
        if (!writecheckpoint(path.c_str(), *c, &why)) {
            fprintf(stderr, "orvan-train: %s\n", why.c_str());
            return false;
        }
    }
    return true;
}

} // namespace train
