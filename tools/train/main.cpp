// orvan-train: trains the perspective network on labelled EPD positions and writes its file.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/cli.h"
#include "tools/train/network.h"
#include "tools/train/png.h"
#include "tools/train/trainer.h"

namespace {

// The option strings stay null until given, and the later steps test for null to decide whether to
// resume, make the checkpoint folder, or write a network or plot.
struct settings {
    const char *data = nullptr;
    const char *out = nullptr;
    const char *checkpoint = nullptr;
    const char *resume = nullptr;
    const char *plot = nullptr;
    train::train_settings train;
};

// Returns the exit status 2 itself, so that main can print the text and leave in one statement.
int usage() {
    fprintf(stderr,
            "usage: orvan-train --data FILE [--out NET] [--plot PNG] [--checkpoint DIR]\n"
            "         [--resume CHECKPOINT] [--epochs N] [--batch N] [--lr X] [--lr-decay X]\n"
            "         [--lr-step N] [--lambda X] [--held-out X] [--hidden N] [--threads N]\n"
            "         [--seed N]\n");
    return 2;
}

// text as a decimal number in [lo, hi] into *v, when given.
bool real(const char *text, double lo, double hi, double *v) {
    // An option that was not given counts as success and leaves *v alone, so the default already
    // in the training settings stands.
    if (!text) return true;
    char *end;
    errno = 0;
    const double x = strtod(text, &end);
    // Refuses empty text, trailing characters (0.5x) and values strtod reports as out of range.
    // The range test is written negated because a NaN fails both comparisons: x < lo || x > hi
    // would let it through.
    if (errno || end == text || *end || !(x >= lo && x <= hi)) return false;
    *v = x;
    return true;
}

// Integers are range-checked by the option table. Real numbers are first collected as text and
// converted by real() in the return expression, which stops at the first failure; settings may be
// partly filled by then, so they are usable only when this returns true.
bool parseargs(int argc, char **argv, settings *s) {
    train::train_settings &t = s->train;
    const char *heldout = nullptr, *lr = nullptr, *decay = nullptr, *lambda = nullptr;
    int threads = 1, seed = 1;
    const bool parsed =
        parseoptions(argc, argv,
                     {{"--data", &s->data},
                      {"--out", &s->out},
                      {"--checkpoint", &s->checkpoint},
                      {"--resume", &s->resume},
                      {"--plot", &s->plot},
                      {"--held-out", &heldout},
                      {"--lr", &lr},
                      {"--lr-decay", &decay},
                      {"--lambda", &lambda}},
                     {{"--epochs", &t.epochs, 1, 100000},
                      {"--batch", &t.batch, 1, 1 << 24},
                      {"--lr-step", &t.lr_step, 1, 100000},
                      {"--hidden", &t.hidden, train::HIDDEN_STEP, train::MAX_HIDDEN},
                      {"--threads", &threads, 0, 256},
                      {"--seed", &seed, 0, 2147483647}});
    t.threads = workercount(threads);
    t.seed = uint64_t(seed);
    if (s->checkpoint) t.checkpoint_dir = s->checkpoint;
    // The table only bounds --hidden from below and above; the remainder test also refuses sizes
    // between two multiples of HIDDEN_STEP.
    return parsed && s->data && real(heldout, 0, 0.9, &t.heldout) && real(lr, 0, 1, &t.lr) &&
           real(decay, 0, 1, &t.lr_decay) && real(lambda, 0, 1, &t.lambda) &&
           t.hidden % train::HIDDEN_STEP == 0;
}

// The run's starting point: a checkpoint to resume, or fresh weights.
bool startingpoint(const settings &s, train::checkpoint *c) {
    if (!s.resume) {
        *c = train::freshcheckpoint(s.train);
        return true;
    }
    std::string why;
    if (!train::readcheckpoint(s.resume, c, &why)) {
        fprintf(stderr, "orvan-train: %s\n", why.c_str());
        return false;
    }
    // main checks --hidden against the network file's size before anything is loaded; requiring
    // the checkpoint to agree makes that check hold for the resumed weights too.
    if (c->net.hidden != s.train.hidden) {
        fprintf(stderr, "orvan-train: %s has %d hidden neurons, not %d\n", s.resume, c->net.hidden,
                s.train.hidden);
        return false;
    }
    return true;
}

// The network file and the loss curves of a finished run.
bool writeresults(const settings &s, const train::checkpoint &c) {
    std::string why;
    // Both outputs are optional, but a network that cannot be written ends the function before the
    // plot is tried.
    if (s.out && !train::writenet(s.out, train::quantise(c.net), &why)) {
        fprintf(stderr, "orvan-train: %s\n", why.c_str());
        return false;
    }
    if (s.plot && !train::writelossplot(s.plot, c.history, &why)) {
        fprintf(stderr, "orvan-train: %s\n", why.c_str());
        return false;
    }
    return true;
}

} // namespace

// Exits with 2 for unusable arguments, 1 when a later step fails and 0 on success.
int main(int argc, char **argv) {
    settings s;
    if (!parseargs(argc, argv, &s)) return usage();
    // Tested before any training, since the network is written only at the very end and a wrong
    // size would otherwise cost the whole run.
    if (s.out && s.train.hidden != train::FILE_HIDDEN) {
        fprintf(stderr,
                "orvan-train: a network file holds %d hidden neurons; --out needs --hidden %d\n",
                train::FILE_HIDDEN, train::FILE_HIDDEN);
        return 2;
    }
    // Made before the data is read, so that a folder that cannot be made fails the run at once
    // rather than after its first epoch.
    if (s.checkpoint && mkdir(s.checkpoint, 0755) != 0 && errno != EEXIST) {
        fprintf(stderr, "orvan-train: cannot make the checkpoint folder %s: %s\n", s.checkpoint,
                strerror(errno));
        return 1;
    }
    train::checkpoint c;
    if (!startingpoint(s, &c)) return 1;
    std::vector<train::packed_position> all, training, held;
    if (!train::loadpositions(s.data, s.train.lambda > 0, &all)) return 1;
    // The split takes its fraction and seed from the command line even when resuming, so a resumed
    // run should repeat the same --held-out and --seed. The full list is given away here and must
    // not be read afterwards.
    train::splitpositions(std::move(all), s.train.heldout, s.train.seed, &training, &held);
    // Only the training part must be non-empty; an empty held-out part is let through, as with
    // --held-out 0.
    if (training.empty()) {
        fprintf(stderr, "orvan-train: no position is left to train on\n");
        return 1;
    }
    fprintf(stderr, "%zu training and %zu held-out positions, %d threads\n", training.size(),
            held.size(), s.train.threads);
    // Training works on c in place, so writeresults sees the trained weights and the loss history.
    if (!train::trainepochs(s.train, training, held, &c)) return 1;
    return writeresults(s, c) ? 0 : 1;
}
