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
#include "search/report.h"
#include "search/search.h"
#include "shell/config.h"
#include "shell/shell.h"
#include "testmode/testmode.h"

namespace {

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
    time_mode = TIME_PER_PERIOD;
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
            think(SILENT_OUTPUT, 0);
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
