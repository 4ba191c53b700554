// The network's costs over the testing mode's 24-position order suite: the output layer in
// both versions, an accumulator brought over one move, a refresh, and the whole evaluation.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include "core/options.h"
#include "eval/eval.h"
#include "eval/network.h"
#include "position/position.h"
#include "testmode/testmode.h"

namespace {

constexpr int REPEATS = 32;

// Random weights in a trained network's ranges; no file is read.
network weights;

void setup() {
    std::mt19937 rng(20270101);
    auto in = [&rng](int lo, int hi) { return int16_t(lo + int(rng() % uint32_t(hi - lo + 1))); };
    for (auto &r : weights.w1)
        for (int16_t &w : r) w = in(-40, 40);
    for (int16_t &b : weights.b1) b = in(-60, 255);
    for (int16_t &w : weights.w2) w = in(-127, 127);
    weights.b2 = 1000;
    active_network = &weights;
    network_generation = 1;
    setpiecevalues(100, 325, 325, 500, 950);
    seededkeys(20261222);
    inittables();
    scalemobility();
}

void position(const char *fen) {
    setboard(fen);
    ply = hply = fifty = 0;
    computephase();
}

// work(count) per position between two clock reads; count is what it did, for the rate.
template <class Work> void oversuite(benchmark::State &state, Work work) {
    int64_t items = 0;
    for (auto _ : state) {
        std::chrono::steady_clock::duration spent{};
        for (const char *fen : ORDER_SUITE) {
            position(fen);
            const auto t0 = std::chrono::steady_clock::now();
            items += work();
            spent += std::chrono::steady_clock::now() - t0;
        }
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
    }
    state.SetItemsProcessed(items);
}

template <int (*Output)(const network &, const int16_t *, const int16_t *)>
void BM_NetworkOutput(benchmark::State &state) {
    oversuite(state, [] {
        const accumulator &a = currentaccumulator(weights);
        for (int i = 0; i < REPEATS; ++i)
            benchmark::DoNotOptimize(Output(weights, a.v[side], a.v[xside]));
        return REPEATS;
    });
}
BENCHMARK(BM_NetworkOutput<outputportable>)->UseManualTime();
#if defined(__x86_64__)
BENCHMARK(BM_NetworkOutput<outputavx2>)->UseManualTime();
#endif

// Every legal move of the position made and taken back, with its accumulator brought forward
// from the root's (update) or not (the make/unmake alone, to subtract).
template <bool Update> void BM_MoveAccumulator(benchmark::State &state) {
    oversuite(state, [] {
        currentaccumulator(weights);
        genmoves();
        checkcondition();
        int made = 0;
        for (int i = first_move[0]; i < first_move[1]; ++i) {
            if (!makemove(move_stack[i].m)) continue;
            if (Update) {
                accumulators[ply].generation = 0;
                benchmark::DoNotOptimize(currentaccumulator(weights).v[0][0]);
            }
            unmakemove();
            ++made;
        }
        return made;
    });
}
BENCHMARK(BM_MoveAccumulator<true>)->UseManualTime();
BENCHMARK(BM_MoveAccumulator<false>)->UseManualTime();

void BM_AccumulatorRefresh(benchmark::State &state) {
    oversuite(state, [] {
        static accumulator a;
        for (int i = 0; i < REPEATS; ++i) {
            refreshaccumulator(weights, a);
            benchmark::DoNotOptimize(a.v[0][0]);
        }
        return REPEATS;
    });
}
BENCHMARK(BM_AccumulatorRefresh)->UseManualTime();

// eval() with the network on and the accumulator held: the output and the scan for the first
// attacked pieces that the search's pruning reads.
void BM_NetworkEval(benchmark::State &state) {
    cfg::nnue = 1;
    oversuite(state, [] {
        for (int i = 0; i < REPEATS; ++i) benchmark::DoNotOptimize(eval(0));
        return REPEATS;
    });
    cfg::nnue = 0;
}
BENCHMARK(BM_NetworkEval)->UseManualTime();

} // namespace

int main(int argc, char **argv) {
    setup();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
