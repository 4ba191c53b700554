// Search speed: nodes per second and the summed node count of fixed-depth thinkings over the
// testing mode's 24-position order suite, with the shipped option.ini and zobrist.dat.
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "eval/eval.h"
#include "position/position.h"
#include "search/search.h"
#include "shell/config.h"
#include "shell/shell.h"

namespace {

const char *const ORDER_SUITE[24] = {
    "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - -",
    "3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - -",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - -",
    "rnbqkb1r/p3pppp/1p6/2ppP3/3N4/2P5/PPP1QPPP/R1B1KB1R w KQkq -",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - -",
    "2r3k1/pppR1pp1/4p3/4P1P1/5P2/1P4K1/P1P5/8 w - -",
    "1nk1r1r1/pp2n1pp/4p3/q2pPp1N/b1pP1P2/B1P2R2/2P1B1PP/R2Q2K1 w - -",
    "4b3/p3kp2/6p1/3pP2p/2pP1P2/4K1P1/P3N2P/8 w - -",
    "2kr1bnr/pbpq4/2n1pp2/3p3p/3P1P1B/2N2N1Q/PPP3PP/2KR1B1R w - -",
    "3rr1k1/pp3pp1/1qn2np1/8/3p4/PP1R1P2/2P1NQPP/R1B3K1 b - -",
    "2r1nrk1/p2q1ppp/bp1p4/n1pPp3/P1P1P3/2PBB1N1/4QPPP/R4RK1 w - -",
    "r3r1k1/ppqb1ppp/8/4p1NQ/8/2P5/PP3PPP/R3R1K1 b - -",
    "r2q1rk1/4bppp/p2p4/2pP4/3pP3/3Q4/PP1B1PPP/R3R1K1 w - -",
    "rnb2r1k/pp2p2p/2pp2p1/q2P1p2/8/1Pb2NP1/PB2PPBP/R2Q1RK1 w - -",
    "2r3k1/1p2q1pp/2b1pr2/p1pp4/6Q1/1P1PP1R1/P1PN2PP/5RK1 w - -",
    "r1bqkb1r/4npp1/p1p4p/1p1pP1B1/8/1B6/PPPN1PPP/R2Q1RK1 w kq -",
    "r2q1rk1/1ppnbppp/p2p1nb1/3Pp3/2P1P1P1/2N2N1P/PPB1QP2/R1B2RK1 b - -",
    "r1bq1rk1/pp2ppbp/2np2p1/2n5/P3PP2/N1P2N2/1PB3PP/R1B1QRK1 b - -",
    "3rr3/2pq2pk/p2p1pnp/8/2QBPP2/1P6/P5PP/4RRK1 b - -",
    "r4k2/pb2bp1r/1p1qp2p/3pNp2/3P1P2/2N3P1/PPP1Q2P/2KRR3 w - -",
    "3rn2k/ppb2rpp/2ppqp2/5N2/2P1P3/1P5Q/PB3PPP/3RR1K1 w - -",
    "2r2rk1/1bqnbpp1/1p1ppn1p/pP6/N1P1P3/P2B1N1P/1B2QPP1/R2R2K1 b - -",
    "r1bqk2r/pp2bppp/2p5/3pP3/P2Q1P2/2N1B3/1PP3PP/R4RK1 b kq -",
    "r2qnrnk/p2b2b1/1p1p2pp/2pPpp2/1PP1P3/PRNBB3/3QNPPP/5RK1 w - -",
};

// The source tree, from this file's own path: the shipped option.ini and zobrist.dat live there.
std::string sourcedir() {
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/bench/"));
}

bool copyfile(const std::string &from, const std::string &to) {
    FILE *in = fopen(from.c_str(), "rb");
    if (!in) return false;
    FILE *out = fopen(to.c_str(), "wb");
    if (!out) {
        fclose(in);
        return false;
    }
    char buf[8192];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, in)) > 0) fwrite(buf, 1, n, out);
    fclose(in);
    return fclose(out) == 0;
}

// Start-up as the engine runs it, in a scratch directory holding copies of the shipped files.
bool startengine() {
    static bool started = false, ok = false;
    if (started) return ok;
    started = true;
    char dir[] = "/tmp/orvan-bench-XXXXXX";
    if (!mkdtemp(dir)) return false;
    const std::string src = sourcedir(), d = dir;
    if (!copyfile(src + "/option.ini", d + "/option.ini") ||
        !copyfile(src + "/zobrist.dat", d + "/zobrist.dat") || chdir(dir) != 0) {
        fprintf(stderr, "cannot copy the shipped option.ini and zobrist.dat from %s\n",
                src.c_str());
        return false;
    }
    if (!loadoptionfile("option.ini")) return false;
    initkeys();
    inittables();
    scalemobility();
    if (cfg::use_transposition) {
        tt_buckets = uint32_t(cfg::transposition_tables_size) * 1000000u / TT_BUCKET_BYTES;
        transposition_table = static_cast<tt_bucket *>(calloc(tt_buckets, sizeof(tt_bucket)));
        if (!transposition_table) cfg::use_transposition = 0;
    }
    if (cfg::use_evaluation_cache) {
        int changed;
        uint32_t n = cachesizepowerof2(uint32_t(cfg::evaluation_cache_size), &changed);
        eval_cache = static_cast<eval_cache_entry *>(calloc(n ? n : 1, sizeof(eval_cache_entry)));
        eval_cache_mask = n ? n - 1 : 0;
        if (!eval_cache) cfg::use_evaluation_cache = 0;
    }
    unlink("option.ini");
    unlink("zobrist.dat");
    (void)!chdir("/");
    rmdir(dir);
    printf("\n");
    ok = true;
    return ok;
}

// The testing mode's position reset on one suite position, for a fixed-depth thinking.
void setposition(const char *fen, int depth) {
    setboard(fen);
    ply = hply = fifty = 0;
    first_move[0] = 0;
    nodes = 0;
    if (cfg::use_transposition) ttclear();
    memset(last_pv, 0, sizeof last_pv);
    evalcacheclear();
    max_depth = depth;
    time_budget = 5400000;
    time_mode = 0;
    pondering = 0;
}

// The depth of the bench: ORVAN_BENCH_DEPTH overrides it.
int suitedepth() {
    const char *env = getenv("ORVAN_BENCH_DEPTH");
    int d = env ? atoi(env) : 7;
    return d >= 1 && d <= 64 ? d : 7;
}

void BM_OrderSuite(benchmark::State &state) {
    if (!startengine()) {
        state.SkipWithError("start-up failed");
        return;
    }
    const int depth = suitedepth();
    uint64_t sum = 0;
    double seconds = 0;
    for (auto _ : state) {
        sum = 0;
        seconds = 0;
        // Only the thinkings are timed, as the testing mode's bench does.
        for (const char *fen : ORDER_SUITE) {
            setposition(fen, depth);
            const auto t0 = std::chrono::steady_clock::now();
            think(0, 0);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            sum += nodes;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["depth"] = depth;
    state.counters["nodes"] = double(sum);
    state.counters["nps"] =
        benchmark::Counter(double(sum), benchmark::Counter::kIsIterationInvariantRate);
    printf("order suite at depth %d: %llu nodes in %.3f s, %.0f nodes per second\n", depth,
           (unsigned long long)sum, seconds, seconds > 0 ? double(sum) / seconds : 0.0);
}
BENCHMARK(BM_OrderSuite)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
