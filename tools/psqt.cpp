// orvan-psqt: fits the piece-square tables to labelled EPD positions and writes them as the
// engine's source file of piece-square values.
#include <cstdio>
#include <string>
#include <vector>

#include "core/options.h"
#include "eval/bitboards.h"
#include "eval/eval.h"
#include "position/current.h"
#include "search/worker.h"
#include "tools/cli.h"
#include "tools/engine.h"
#include "tools/epd.h"
#include "tools/fit.h"
#include "tools/psqtfit.h"
#include "tools/workers.h"

namespace {

// Every this many samples one is kept out of the fit, to show whether the fit generalises.
constexpr size_t HOLDOUT_EVERY = 10;

struct settings {
    const char *data = nullptr;
    const char *options = "option.ini";
    const char *out = nullptr;
    int workers = 0;
    int iterations = 400;
    int prior = 50;
    int lambda = 100; // percent of the target that is the game result, the rest the ce's
    int symmetric = 0;
    int mobility = 0;
    int king_attacks = 0;
    int threats = 0;
    int passers = 0;
    int pawns = 0;
    int shelters = 0;
    int checks = 0;
};

// A record resolved to its quiet position: the evaluation without the tables from White's view,
// the board as sample codes, and the mobility, king-attack, threat, passer, pawn, shelter and
// check indices, White's first; ok is 0 when the engine refused the position.
struct resolved {
    int32_t score;
    uint8_t ok;
    uint8_t codes[64];
    uint8_t mobile[2][MAX_MOBILE_PIECES];
    int mobile_count[2];
    int king_attack[2];
    uint8_t threat[2][MAX_MOBILE_PIECES];
    int threat_count[2];
    uint8_t passer[2][PASSER_MAX_TERMS];
    int passer_count[2];
    uint8_t pawn[2][PAWN_MAX_TERMS];
    int pawn_count[2];
    uint8_t shelter[2][SHELTER_MAX_TERMS];
    int shelter_count[2];
    uint8_t check[2][CHECK_MAX_TERMS];
    int check_count[2];
};

struct run {
    settings set;
    std::vector<epd_record> records;
};

int usage() {
    fprintf(stderr, "usage: orvan-psqt --data FILE --out FILE [--options FILE] [--workers N]\n"
                    "         [--iterations N] [--prior N] [--lambda PERCENT] [--symmetric 0|1]\n"
                    "         [--mobility 0|1] [--king-attacks 0|1] [--threats 0|1]\n"
                    "         [--passers 0|1] [--pawns 0|1] [--shelters 0|1] [--checks 0|1]\n");
    return 2;
}

bool parseargs(int argc, char **argv, settings *s) {
    return parseoptions(argc, argv,
                        {{"--data", &s->data}, {"--out", &s->out}, {"--options", &s->options}},
                        {{"--workers", &s->workers, 1, 256},
                         {"--iterations", &s->iterations, 1, 100000},
                         {"--prior", &s->prior, 0, 1000000},
                         {"--lambda", &s->lambda, 0, 100},
                         {"--symmetric", &s->symmetric, 0, 1},
                         {"--mobility", &s->mobility, 0, 1},
                         {"--king-attacks", &s->king_attacks, 0, 1},
                         {"--threats", &s->threats, 0, 1},
                         {"--passers", &s->passers, 0, 1},
                         {"--pawns", &s->pawns, 0, 1},
                         {"--shelters", &s->shelters, 0, 1},
                         {"--checks", &s->checks, 0, 1}}) &&
           s->data && s->out;
}

// The sample code of the piece on a 16x16 square: 1..6 White pawn..king, 7..12 Black's.
uint8_t codeof(const cell &c) {
    if (c.piece == EMPTY) return 0;
    const int row = c.piece == WHITE_PAWN || c.piece == BLACK_PAWN ? 0 : c.piece - KNIGHT + 1;
    return uint8_t(1 + row + (c.color == BLACK ? PSQT_ROWS : 0));
}

// The mobility, king-attack, threat, passer, pawn, shelter and check indices of the position set
// up, White's first. The passed pawns are those the evaluation of the position found.
void readindices(resolved *x) {
    genreach(scratch, pos);
    for (const int c : {WHITE, BLACK}) {
        const int to = c == WHITE ? 0 : 1;
        x->king_attack[to] = kingattackindexof(scratch, pos, c);
        x->threat_count[to] = threatindices(scratch, pos, c, x->threat[to]);
        x->passer_count[to] = passerindices(scratch, pos, c, x->passer[to]);
        x->pawn_count[to] = pawnindices(pos, c, x->pawn[to]);
        x->shelter_count[to] = shelterindices(pos, c, x->shelter[to]);
        x->check_count[to] = checkindices(scratch, pos, c, x->check[to]);
        x->mobile_count[to] = scratch.mobility_pieces[c];
        for (int i = 0; i < scratch.mobility_pieces[c]; ++i)
            x->mobile[to][i] = scratch.mobility_index[c][i];
    }
}

// A worker resolves its share (every workers-th record) and then sends it in order, so that
// no worker waits on a full pipe while it still has positions to resolve.
int resolveworker(int index, int, int out, void *arg) {
    const run &r = *static_cast<const run *>(arg);
    std::vector<resolved> share;
    for (size_t i = size_t(index); i < r.records.size(); i += size_t(r.set.workers)) {
        resolved x{};
        const std::string fen = quietfen(r.records[i].fen);
        x.ok = whiteeval(fen, &x.score);
        for (int s = 0; s < 64 && x.ok; ++s)
            x.codes[s] = codeof(pos.board[square_at(s % 8, 8 - s / 8)]); // s = 0 is a8
        if (x.ok) readindices(&x);
        share.push_back(x);
    }
    return writeall(out, share.data(), share.size() * sizeof(resolved)) ? 0 : 1;
}

bool resolveall(run &r, std::vector<resolved> *out) {
    std::vector<worker> workers;
    for (int w = 0; w < r.set.workers; ++w) workers.push_back(startworker(w, resolveworker, &r));
    out->assign(r.records.size(), resolved{});
    bool ok = true;
    for (int w = 0; w < r.set.workers; ++w)
        for (size_t i = size_t(w); i < r.records.size() && ok; i += size_t(r.set.workers))
            ok = readall(workers[size_t(w)].from, &(*out)[i], sizeof(resolved));
    for (worker &w : workers) ok &= stopworker(&w, !ok) == 0;
    if (!ok) fprintf(stderr, "a worker stopped\n");
    return ok;
}

// K fitted to the results of the positions that set up, from their evaluations without the
// tables; 0 when none did.
double fittedk(const run &r, const std::vector<resolved> &quiet) {
    std::vector<epd_record> kept;
    std::vector<int> scores;
    for (size_t i = 0; i < quiet.size(); ++i)
        if (quiet[i].ok) kept.push_back(r.records[i]), scores.push_back(quiet[i].score);
    if (kept.empty()) return 0;
    return fitk([&](const std::vector<int32_t> &,
                    double k) { return squarederror(kept, scores, k) / double(kept.size()); },
                {});
}

// The samples of the resolved records, every HOLDOUT_EVERY-th into holdout, the rest into fit.
void makesamples(const run &r, const std::vector<resolved> &quiet, double k,
                 std::vector<psqt_sample> *fit, std::vector<psqt_sample> *holdout) {
    size_t n = 0;
    for (size_t i = 0; i < quiet.size(); ++i) {
        psqt_sample x;
        if (!quiet[i].ok || !psqtsample(quiet[i].codes, quiet[i].score,
                                        fittarget(r.records[i], r.set.lambda / 100.0, k), &x))
            continue;
        psqtaddmobility(quiet[i].mobile, quiet[i].mobile_count, &x);
        psqtaddkingattacks(quiet[i].king_attack, &x);
        psqtaddthreats(quiet[i].threat, quiet[i].threat_count, &x);
        psqtaddpassers(quiet[i].passer, quiet[i].passer_count, &x);
        psqtaddpawns(quiet[i].pawn, quiet[i].pawn_count, &x);
        psqtaddshelters(quiet[i].shelter, quiet[i].shelter_count, &x);
        psqtaddchecks(quiet[i].check, quiet[i].check_count, &x);
        (++n % HOLDOUT_EVERY == 0 ? holdout : fit)->push_back(x);
    }
}

bool writesource(const char *path, const psqt_table &t) {
    FILE *f = fopen(path, "w");
    const std::string text = psqtsource(t);
    const bool written = f && fputs(text.c_str(), f) >= 0;
    if (f && fclose(f) == 0 && written) return true;
    fprintf(stderr, "cannot write %s\n", path);
    return false;
}

} // namespace

int main(int argc, char **argv) {
    run r;
    settings &s = r.set;
    if (!parseargs(argc, argv, &s)) return usage();
    s.workers = workercount(s.workers);
    if (!toolengine(s.options, 1)) return 1;
    // The tables are fitted to what the rest of the evaluation leaves.
    cfg::piece_square_tables = cfg::mobility_tables = cfg::king_attack_tables = cfg::threat_tables =
        cfg::passer_tables = cfg::pawn_tables = cfg::shelter_tables = cfg::check_tables = 0;
    const double start = seconds();
    if (!readepdfile(s.data, &r.records, s.lambda < 100)) return 1;

    std::vector<resolved> quiet;
    if (!resolveall(r, &quiet)) return 1;
    const double k = fittedk(r, quiet);
    if (k == 0) return fprintf(stderr, "no position of %s could be set up\n", s.data), 1;
    std::vector<psqt_sample> fit, holdout;
    makesamples(r, quiet, k, &fit, &holdout);
    const psqt_table zero{};
    fprintf(stderr,
            "%zu samples fitted, %zu held out (%.0f s); K = %.4f; error %.7f, held out %.7f\n",
            fit.size(), holdout.size(), seconds() - start, k, psqterror(fit, zero, k),
            psqterror(holdout, zero, k));

    psqt_settings ps{k};
    ps.iterations = s.iterations;
    ps.prior = s.prior;
    ps.symmetric = s.symmetric != 0;
    ps.mobility = s.mobility != 0;
    ps.king_attacks = s.king_attacks != 0;
    ps.threats = s.threats != 0;
    ps.passers = s.passers != 0;
    ps.pawns = s.pawns != 0;
    ps.shelters = s.shelters != 0;
    ps.checks = s.checks != 0;
    const psqt_table t = fitpsqt(fit, ps, zero, [&](int it, double e) {
        fprintf(stderr, "iteration %d: error %.7f (%.0f s)\n", it, e, seconds() - start);
    });
    fprintf(stderr, "error %.7f, held out %.7f\n", psqterror(fit, t, k), psqterror(holdout, t, k));
    return writesource(s.out, t) ? 0 : 1;
}
