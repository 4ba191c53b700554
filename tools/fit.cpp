// The fit: weight table, quiet positions, logistic error, K and the local search.
#include "tools/fit.h"
#include "position/current.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/options.h"
#include "eval/eval.h"
#include "search/search.h"
#include "tools/engine.h"

// Fits evaluation weights so that scores predict game results. tunedparams collects pointers to
// the engine's own weight variables, and getweights and setweights copy values out and in, in that
// order of parameters. quietfen and whiteeval turn a FEN into a quiet position and a score, and
// squarederror compares scores with their targets. fitk and localsearch see only an error function
// from the caller, which they lower over k and over the weights.
const char *const UNUSED_WEIGHTS[2] = {"blocked_passed_pawn", "piece_on_half_open_file"};

// Ranges a weight keeps to. Every other weight is a bonus or a penalty by the sign its term
// gives it, so it stays in [0, DEFAULT_LIMIT]: a term applied in every phase (the castling
// penalty also counts in endings, where an uncastled king is central) would otherwise be fitted
// to the opposite of its meaning.
constexpr int32_t DEFAULT_LIMIT = 2000;
static const struct {
    const char *key;
    int32_t lo, hi;
} ranges[] = {
    {"pawn", 1, 5000},
    {"knight", 1, 5000},
    {"bishop", 1, 5000},
    {"rook", 1, 5000},
    {"queen", 1, 5000},
    {"opening_phase", 0, 8},
    {"ending_phase", 0, 8},
    {"knight_bad_mobility", 0, 200},
    {"bishop_bad_mobility", 0, 200},
    {"development_phase", 0, FULL_MATERIAL_PHASE},
};

std::vector<tune_param> tunedparams(const std::vector<std::string> &hold) {
    std::vector<tune_param> out;
    for (const option_entry &o : option_registry) {
        if (strcmp(o.section, "Evaluation") != 0 || o.type != option_type::spin) continue;
        bool skip = false;
        for (const char *u : UNUSED_WEIGHTS) skip |= strcmp(u, o.name) == 0;
        for (const std::string &h : hold) skip |= h == o.name;
        if (skip) continue;
        tune_param p{o.name, o.number, 0, DEFAULT_LIMIT};
        for (const auto &r : ranges)
            if (strcmp(r.key, o.name) == 0) p.lo = r.lo, p.hi = r.hi;
        // A fitted file must read back as it was written: the fit stays inside the bounds.
        p.lo = std::max(p.lo, o.min);
        p.hi = std::min(p.hi, o.max);
        out.push_back(p);
    }
    return out;
}

std::vector<int32_t> getweights(const std::vector<tune_param> &params) {
    std::vector<int32_t> w;
    for (const tune_param &p : params) w.push_back(*p.var);
    return w;
}

// w must follow the order of params and be at least as long. applyweights comes last because the
// derived tables would otherwise still reflect the old weights.
void setweights(const std::vector<tune_param> &params, const std::vector<int32_t> &w) {
    for (size_t i = 0; i < params.size(); ++i) *params[i].var = w[i];
    applyweights();
}

double expectedscore(double s, double k) {
    // A score of 0 gives 0.5; s = 400 with k = 1 gives 1 / (1 + 0.1), about 0.91.
    return 1.0 / (1.0 + std::pow(10.0, -k * s / 400.0));
}

// setboard and the counters a search or evaluation starts from.
static bool setposition(const std::string &fen) {
    if (!setboard(pos, fen.c_str())) return false;
    pos.ply = pos.hply = pos.fifty = 0;
    pos.first_move[0] = 0;
    computephase(pos);
    return true;
}

std::string quietfen(const std::string &fen) {
    if (!setposition(fen)) return fen;
    searcher.nodes = 0;
    searcher.stop_search = 0;
    unlimitedclock();
    checkcondition(pos);
    quiesce(-MATE, MATE);
    const int length = searcher.pv_length[0];
    move line[MAX_PLY];
    for (int i = 0; i < length; ++i) line[i] = searcher.pv[0][i];
    for (int i = 0; i < length; ++i) {
        checkcondition(pos);
        if (!makemove(pos, line[i])) break;
    }
    return positionfen();
}

bool whiteeval(const std::string &fen, int *score) {
    if (!setposition(fen)) return false;
    const int e = eval(scratch, pos, 0);
    *score = pos.side == WHITE ? e : -e;
    return true;
}

double fittarget(const epd_record &r, double result_share, double k) {
    if (result_share >= 1 || !r.ce) return r.result;
    // A share of 0.25 with a White win and an expected score of 0.5 gives 0.25 + 0.75 * 0.5 =
    // 0.625.
    return result_share * r.result + (1 - result_share) * expectedscore(*r.ce, k);
}

double squarederror(const std::vector<epd_record> &records, const std::vector<int> &scores,
                    double k, double result_share) {
    double sum = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const double d = fittarget(records[i], result_share, k) - expectedscore(scores[i], k);
        sum += d * d;
    }
    return sum;
}

double fitk(const errorfn &error, const std::vector<int32_t> &w) {
    // Golden-section search on 0 to 10, which relies on the error having a single minimum there.
    // The first inner points are about 3.82 and 6.18; this ratio lets one of them, with its error,
    // serve the next narrower interval, so each round costs one call of error.
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    double a = 0.0, b = 10.0;
    double c = b - ratio * (b - a), d = a + ratio * (b - a);
    double ec = error(w, c), ed = error(w, d);
    while (b - a > 1e-4) {
        if (ec < ed) {
            b = d, d = c, ed = ec;
            c = b - ratio * (b - a);
            ec = error(w, c);
        } else {
            a = c, c = d, ec = ed;
            d = a + ratio * (b - a);
            ed = error(w, d);
        }
    }
    return (a + b) / 2;
}

// Moves weight i by step while the error falls; returns whether it moved.
static bool linesearch(const errorfn &error, double k, const tune_param &p, size_t i, int step,
                       std::vector<int32_t> *w, double *best) {
    bool moved = false;
    for (;;) {
        // The sum is formed in 64 bits so that the range test comes before any overflow.
        const int64_t next = int64_t((*w)[i]) + step;
        if (next < p.lo || next > p.hi) return moved;
        std::vector<int32_t> trial = *w;
        trial[i] = int32_t(next);
        const double e = error(trial, k);
        // An equal error counts as no gain, so a weight without effect stays put instead of
        // drifting to its limit.
        if (e >= *best) return moved;
        *best = e;
        *w = trial;
        moved = true;
    }
}

double localsearch(const errorfn &error, double k, const std::vector<tune_param> &params,
                   std::vector<int32_t> *w, int first_step, int max_passes,
                   const std::function<void(const pass_report &)> &report) {
    double best = error(*w, k);
    int step = first_step < 1 ? 1 : first_step;
    for (int pass = 1; pass <= max_passes; ++pass) {
        const std::vector<int32_t> before = *w;
        bool changed = false;
        // Downward steps are tried only when no upward step helped.
        for (size_t i = 0; i < params.size(); ++i)
            if (!linesearch(error, k, params[i], i, step, w, &best))
                changed |= linesearch(error, k, params[i], i, -step, w, &best);
            else
                changed = true;
        report({pass, step, best, before, *w});
        // A pass without change halves the step, for example 8, 4, 2, 1; after such a pass at 1,
        // no single weight moved by 1 within its range lowers the error.
        if (!changed) {
            if (step == 1) break;
            step /= 2;
        }
    }
    return best;
}
