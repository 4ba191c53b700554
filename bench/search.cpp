// Search speed: nodes per second and the summed node count of fixed-depth thinkings over the
// testing mode's 24-position order suite, with the shipped option.ini and zobrist.dat (or with
// the option file ORVAN_BENCH_OPTIONS names, in the tables the shipped one sized); and the
// depth reached in a fixed time and the time to depth, shipped options beside the designed ones.
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/options.h"
#include "eval/eval.h"
#include "position/position.h"
#include "search/report.h"
#include "search/search.h"
#include "search/timeman.h"
#include "shell/shell.h"
#include "testmode/bench.h"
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
    alloctables();
    unlink("option.ini");
    unlink("zobrist.dat");
    (void)!chdir("/");
    rmdir(dir);
    printf("\n");
    ok = true;
    return ok;
}

// The depth of the bench: ORVAN_BENCH_DEPTH overrides it.
int suitedepth() {
    const char *env = getenv("ORVAN_BENCH_DEPTH");
    int d = env ? atoi(env) : 7;
    return d >= 1 && d <= 64 ? d : 7;
}

// Reads an option file over the current options; the tables keep the sizes start-up gave them.
bool useoptions(const std::string &path) {
    resetoptions();
    if (!loadoptionfile(path.c_str())) return false;
    scalemobility();
    return true;
}

// The option file ORVAN_BENCH_OPTIONS names (tests/data/designed_option.ini measures the
// designed search), as an absolute path: start-up leaves the working directory.
std::string benchoptions() {
    const char *env = getenv("ORVAN_BENCH_OPTIONS");
    if (!env || !*env) return "";
    char *full = realpath(env, nullptr);
    const std::string path = full ? full : env;
    free(full);
    return path;
}

void BM_OrderSuite(benchmark::State &state) {
    const std::string options = benchoptions();
    if (!startengine()) {
        state.SkipWithError("start-up failed");
        return;
    }
    if (!options.empty() && !useoptions(options)) {
        state.SkipWithError("cannot read ORVAN_BENCH_OPTIONS");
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
            setfixeddepth(fen, depth);
            const auto t0 = std::chrono::steady_clock::now();
            think(SILENT_OUTPUT, 0);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            sum += searcher.nodes;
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

// The thinking time of the depth bench in milliseconds: ORVAN_BENCH_MS overrides it.
int thinkingms() {
    const char *env = getenv("ORVAN_BENCH_MS");
    const int ms = env ? atoi(env) : 5000;
    return ms >= 10 && ms <= 600000 ? ms : 5000;
}

struct depth_run {
    int depth;       // the last iteration completed
    double to_depth; // seconds to complete the other options' depth (0 when not reached)
};

// A timed thinking on fen: the depth completed when the time ran out.
int depthintime(const char *fen, int ms) {
    setfixeddepth(fen, MAX_PLY - 1);
    time_budget = ms;
    searcher.time_mode = TIME_PER_MOVE;
    game_clock.move_time = ms;
    think(SILENT_OUTPUT, 0);
    return searcher.last_depth - 1;
}

// The seconds a fixed-depth thinking on fen takes.
double timetodepth(const char *fen, int depth) {
    setfixeddepth(fen, depth);
    const auto t0 = std::chrono::steady_clock::now();
    think(SILENT_OUTPUT, 0);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Per suite position: the depth the designed and the shipped options complete in the thinking
// time, and the time each takes to the designed options' depth.
void BM_DepthInTime(benchmark::State &state) {
    if (!startengine()) {
        state.SkipWithError("start-up failed");
        return;
    }
    const std::string shipped = sourcedir() + "/option.ini";
    const std::string designed = sourcedir() + "/tests/data/designed_option.ini";
    const int ms = thinkingms();
    std::vector<int> depth_designed, depth_shipped;
    std::vector<double> time_designed, time_shipped;
    for (auto _ : state) {
        depth_designed.clear();
        depth_shipped.clear();
        time_designed.clear();
        time_shipped.clear();
        for (const char *fen : ORDER_SUITE) {
            if (!useoptions(designed)) return state.SkipWithError("no designed options");
            const int dd = depthintime(fen, ms);
            time_designed.push_back(timetodepth(fen, dd));
            if (!useoptions(shipped)) return state.SkipWithError("no shipped options");
            depth_shipped.push_back(depthintime(fen, ms));
            time_shipped.push_back(timetodepth(fen, dd));
            depth_designed.push_back(dd);
        }
    }
    // Printed after the runs, which the option reader interleaves with its own lines.
    printf("pos  depth in %d ms       seconds to the designed depth\n", ms);
    printf("     designed  shipped    designed  shipped\n");
    for (size_t k = 0; k < depth_designed.size(); ++k)
        printf("%3zu  %8d  %7d    %8.3f  %7.3f\n", k + 1, depth_designed[k], depth_shipped[k],
               time_designed[k], time_shipped[k]);
    auto median = [](std::vector<int> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : (v[(v.size() - 1) / 2] + v[v.size() / 2]) / 2.0;
    };
    state.counters["median_designed"] = median(depth_designed);
    state.counters["median_shipped"] = median(depth_shipped);
    printf("median depth: designed %.1f, shipped %.1f\n", median(depth_designed),
           median(depth_shipped));
}
BENCHMARK(BM_DepthInTime)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
