// orvan-tune: fits K and the Evaluation weights of an option file to labelled EPD positions.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/inifile.h"
#include "core/options.h"
#include "tools/cli.h"
#include "tools/engine.h"
#include "tools/epd.h"
#include "tools/fit.h"
#include "tools/inifile.h"
#include "tools/workers.h"

namespace {

// Fits evaluation weights by lowering the mean squared error between a prediction from each
// position's score and its labelled target. The parent loads options, records and the parameter
// list, then forks workers that each keep a share of the positions. For every weight vector tried,
// pool sends one request to each worker and combines their partial sums into one mean. Records and
// parameters must be complete before the fork, since workers see only the copy made then; later
// changes reach them through requests.
struct settings {
    const char *data = nullptr;
    const char *options = "option.ini";
    const char *out = nullptr;
    int workers = 0;
    bool resume = false;
    std::vector<std::string> hold;
    int step = 8;
    int passes = 1000;
    double k = 0;        // 0: fitted
    double lambda = 100; // percent of the target that is the game result, the rest the ce's
};

// One request to a worker: K, the result's share of the target and the weights in the order of
// the fitted parameters.
struct request {
    double k;
    double result_share;
    // Sized for the largest possible set, so each request has the same length; only the first
    // params.size() entries are read.
    int32_t w[OPTION_COUNT];
};
struct reply {
    // A sum and a count, not a mean, because shares can differ in size: 3.0 over 10 and 1.0 over
    // 30 combine to 4.0 / 40 = 0.1, whereas averaging the two means would give about 0.167.
    double sum;
    int64_t count;
};

struct run {
    settings set;
    std::vector<epd_record> records;
    std::vector<tune_param> params;
};

int usage() {
    fprintf(stderr, "usage: orvan-tune --data FILE --out FILE [--options FILE] [--workers N]\n"
                    "         [--resume] [--hold KEY,KEY...] [--step N] [--passes N] [--k K]\n"
                    "         [--lambda PERCENT]\n");
    return 2;
}

// The terminator ends a piece just as a comma does, so the last key is kept; empty pieces are
// dropped, and "A,,B," yields A and B.
std::vector<std::string> splitcommas(const char *text) {
    std::vector<std::string> out;
    std::string cur;
    for (const char *p = text;; ++p) {
        if (*p == ',' || *p == '\0') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
            if (!*p) break;
        } else {
            cur += *p;
        }
    }
    return out;
}

bool parseargs(int argc, char **argv, settings *s) {
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (!strcmp(a, "--resume")) {
            s->resume = true;
            continue;
        }
        // Every option but --resume consumes the next argument, whatever it looks like.
        const char *v = i + 1 < argc ? argv[++i] : nullptr;
        if (!v) return false;
        char *end;
        errno = 0;
        const double n = strtod(v, &end);
        // The whole argument must parse, so "12x" is no number. A NaN passes here but fails the
        // range tests below, and the int options truncate: --step 2.7 gives 2.
        const bool isnum = !errno && end != v && !*end;
        if (!strcmp(a, "--data"))
            s->data = v;
        else if (!strcmp(a, "--out"))
            s->out = v;
        else if (!strcmp(a, "--options"))
            s->options = v;
        else if (!strcmp(a, "--hold"))
            s->hold = splitcommas(v);
        else if (!strcmp(a, "--workers") && isnum && n >= 1 && n <= 256)
            s->workers = int(n);
        else if (!strcmp(a, "--step") && isnum && n >= 1 && n <= 1000)
            s->step = int(n);
        else if (!strcmp(a, "--passes") && isnum && n >= 0 && n <= 1e6)
            s->passes = int(n);
        else if (!strcmp(a, "--k") && isnum && n > 0 && n < 100)
            s->k = n;
        else if (!strcmp(a, "--lambda") && isnum && n >= 0 && n <= 100)
            s->lambda = n;
        else
            return false;
    }
    return s->data && s->out;
}

// A worker resolves its share of the records (every workers-th) to quiet positions with the
// weights it was started with, then answers requests until its pipe closes. Scores are kept
// while the weights stay the same, so that fitting K evaluates each position once.
int errorworker(int index, int in, int out, void *arg) {
    const run &r = *static_cast<const run *>(arg);
    std::vector<epd_record> share;
    // With 3 workers, worker 1 takes records 1, 4, 7 and so on, so the shares are disjoint and
    // together cover all records.
    for (size_t i = size_t(index); i < r.records.size(); i += size_t(r.set.workers)) {
        epd_record q = r.records[i];
        q.fen = quietfen(q.fen);
        int score;
        // Positions whiteeval rejects are left out here, so the count sent back can be below the
        // number of records dealt out.
        if (whiteeval(q.fen, &score)) share.push_back(q);
    }
    std::vector<int> scores(share.size());
    std::vector<int32_t> last;
    request req;
    while (readall(in, &req, sizeof req)) {
        const std::vector<int32_t> w(req.w, req.w + r.params.size());
        // A request that changes only K or the result share skips the evaluation and reuses the
        // scores.
        if (w != last) {
            setweights(r.params, w);
            for (size_t i = 0; i < share.size(); ++i) whiteeval(share[i].fen, &scores[i]);
            last = w;
        }
        const reply rep{squarederror(share, scores, req.k, req.result_share),
                        int64_t(share.size())};
        if (!writeall(out, &rep, sizeof rep)) return 1;
    }
    return 0;
}

struct pool {
    std::vector<worker> workers;
    int64_t positions = 0;
    // Stays 1 while K is fitted; main lowers it afterwards for the weight search.
    double result_share = 1;
    double operator()(const std::vector<int32_t> &w, double k) {
        request req{};
        req.k = k;
        req.result_share = result_share;
        for (size_t i = 0; i < w.size(); ++i) req.w[i] = w[i];
        // All requests go out before any reply is read, so the workers compute at the same time;
        // reading inside this loop would make them take turns.
        for (const worker &x : workers)
            if (!writeall(x.to, &req, sizeof req)) fail();
        double sum = 0;
        positions = 0;
        // Replies are added in worker order, not order of arrival, so timing cannot alter the
        // floating-point sum.
        for (const worker &x : workers) {
            reply rep;
            if (!readall(x.from, &rep, sizeof rep)) fail();
            sum += rep.sum;
            positions += rep.count;
        }
        return positions ? sum / double(positions) : 0;
    }
    [[noreturn]] static void fail() {
        // Exiting closes the parent's pipe ends, which lets the remaining workers read end of
        // input and leave their loops.
        fprintf(stderr, "a worker stopped\n");
        exit(1);
    }
};

// Continues the line begun by the caller and ends it. Both vectors are in the order of r.params.
void printchanges(const run &r, const std::vector<int32_t> &before,
                  const std::vector<int32_t> &after) {
    int changed = 0;
    for (size_t i = 0; i < after.size(); ++i) changed += before[i] != after[i];
    fprintf(stderr, ", %d weights changed", changed);
    for (size_t i = 0; i < after.size(); ++i)
        if (before[i] != after[i])
            fprintf(stderr, " %s %d->%d", r.params[i].key, before[i], after[i]);
    fprintf(stderr, "\n");
}

option_values valuesof(const run &r, const std::vector<int32_t> &w) {
    option_values v;
    for (size_t i = 0; i < w.size(); ++i) v.push_back({r.params[i].key, w[i]});
    return v;
}

// The weights of an earlier run's output, read over the current ones.
bool resumeweights(const char *path, const run &r, std::vector<int32_t> *w) {
    // When the file cannot be opened, w keeps its values and the search starts from the base
    // weights.
    FILE *f = fopen(path, "r");
    if (!f) return false;
    // This changes the options of the parent alone; the workers, already forked, get the resumed
    // weights with the next request.
    readoptions(f);
    fclose(f);
    *w = getweights(r.params);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    run r;
    settings &s = r.set;
    if (!parseargs(argc, argv, &s)) return usage();
    s.workers = workercount(s.workers);
    if (!toolengine(s.options, 1)) return 1;
    const double start = seconds();

    // The ce is required only when it has a part in the target, that is, below 100 percent result.
    if (!readepdfile(s.data, &r.records, s.lambda < 100)) return 1;

    r.params = tunedparams(s.hold);
    fprintf(stderr, "fitting %zu weights; left out: %s and %s (read by no term)", r.params.size(),
            UNUSED_WEIGHTS[0], UNUSED_WEIGHTS[1]);
    for (const std::string &h : s.hold) fprintf(stderr, ", %s (held)", h.c_str());
    fprintf(stderr, "\n");
    const std::vector<int32_t> base = getweights(r.params);

    pool error;
    for (int w = 0; w < s.workers; ++w) error.workers.push_back(startworker(w, errorworker, &r));
    // K is fitted to the results alone: with the ce's curve in the target, a flatter curve
    // flattens the target too, and the error would be least near K = 0.
    const double k = s.k > 0 ? s.k : fitk(std::ref(error), base);
    error.result_share = s.lambda / 100;
    // Measured anew with the final target, so that it compares with the errors of the search; the
    // call also sets error.positions, printed next.
    const double base_error = error(base, k);
    fprintf(stderr, "%lld quiet positions on %d workers (%.0f s); K = %.4f, error %.7f",
            (long long)error.positions, s.workers, seconds() - start, k, base_error);
    fprintf(stderr, s.lambda < 100 ? " (target %g%% result, %g%% ce)\n" : "\n", s.lambda,
            100 - s.lambda);

    // The search moves w, while base stays as read from the options file for the closing table,
    // even after a resume.
    std::vector<int32_t> w = base;
    if (s.resume && resumeweights(s.out, r, &w))
        fprintf(stderr, "resumed from %s: error %.7f\n", s.out, error(w, k));

    bool written = true;
    const double final_error =
        localsearch(std::ref(error), k, r.params, &w, s.step, s.passes, [&](const pass_report &p) {
            fprintf(stderr, "pass %d step %d: error %.7f (%.0f s)", p.pass, p.step, p.error,
                    seconds() - start);
            printchanges(r, p.before, p.after);
            // Writing after each reported pass leaves a file that --resume can pick up if the run
            // is interrupted.
            written = writeoptionfile(s.options, s.out, "Evaluation", valuesof(r, p.after));
        });
    // With --passes 0 the output still gets written, holding the base or resumed weights.
    if (s.passes == 0) written = writeoptionfile(s.options, s.out, "Evaluation", valuesof(r, w));

    fprintf(stderr, "K = %.4f; error %.7f before, %.7f after (%.0f s)\n", k, base_error,
            final_error, seconds() - start);
    fprintf(stderr, "%-26s %6s %6s\n", "weight", "old", "new");
    for (size_t i = 0; i < w.size(); ++i)
        fprintf(stderr, "%-26s %6d %6d%s\n", r.params[i].key, base[i], w[i],
                base[i] != w[i] ? " *" : "");
    // No signal is needed: closing a worker's input ends its request loop.
    for (worker &x : error.workers) stopworker(&x, false);
    return written ? 0 : 1;
}
