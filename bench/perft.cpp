// Speed of the rules: perft moves made per second, and generator calls per second.
#include <benchmark/benchmark.h>

#include "position/current.h"
#include "position/position.h"
#include "search/search.h"
#include "testmode/testmode.h"

namespace {

const char *const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char *const KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
const char *const PERF = "r2qk2r/ppp2ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPP2PPP/R2QK2R w KQkq - 0 1";

void setup(const char *fen) {
    static bool ready = false;
    if (!ready) {
        seededkeys(1);
        inittables();
        setpiecevalues(100, 325, 325, 500, 950);
        ready = true;
    }
    setboard(pos, fen);
    pos.ply = pos.hply = pos.fifty = 0;
    pos.first_move[0] = 0;
}

// Moves made per second by perft (the running total counts every move played).
void BM_Perft(benchmark::State &state, const char *fen, int depth) {
    setup(fen);
    uint64_t made = 0;
    for (auto _ : state) {
        searcher.nodes = 0;
        perft(depth);
        made += searcher.nodes;
    }
    state.SetItemsProcessed(int64_t(made));
    state.counters["moves_made_per_s"] =
        benchmark::Counter(double(made), benchmark::Counter::kIsRate);
}

void BM_GenMoves(benchmark::State &state) {
    setup(PERF);
    for (auto _ : state) {
        genmoves(pos);
        benchmark::DoNotOptimize(pos.first_move[1]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_GenCaptures(benchmark::State &state) {
    setup(PERF);
    for (auto _ : state) {
        gencaptures(pos);
        benchmark::DoNotOptimize(pos.first_move[1]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

} // namespace

BENCHMARK_CAPTURE(BM_Perft, start_depth5, START, 5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Perft, start_depth6, START, 6)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Perft, kiwipete_depth4, KIWIPETE, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenMoves);
BENCHMARK(BM_GenCaptures);
BENCHMARK_MAIN();
