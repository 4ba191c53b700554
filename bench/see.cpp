// Static exchange tests per second: see_ge() on every move of the testing mode's 24-position
// order suite, at the thresholds the search asks (0 for the captures it orders, and the pruning
// margins of 50 centipawns a ply at depths 2 and 5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <iterator>

#include "position/current.h"
#include "position/position.h"
#include "search/search.h"
#include "testmode/testmode.h"

namespace {

// Tests of each position's moves between two clock reads; setboard stays outside the timing.
constexpr int REPEATS = 32;
constexpr int THRESHOLDS[] = {0, -100, -250};

// Outside the timing, at each run of the benchmark.
void setup() {
    setpiecevalues(100, 325, 325, 500, 950);
    // Keys made in memory: nothing is written to the working directory.
    seededkeys(20261222);
    inittables();
}

void BM_SeeGe(benchmark::State &state) {
    setup();
    int64_t tests = 0;
    for (auto _ : state) {
        std::chrono::steady_clock::duration spent{};
        for (const char *fen : ORDER_SUITE) {
            setboard(pos, fen);
            pos.ply = pos.hply = pos.fifty = 0;
            pos.first_move[0] = 0;
            genmoves(pos);
            const auto t0 = std::chrono::steady_clock::now();
            for (int r = 0; r < REPEATS; ++r)
                for (int i = pos.first_move[0]; i < pos.first_move[1]; ++i)
                    for (int t : THRESHOLDS)
                        benchmark::DoNotOptimize(see_ge(pos.move_stack[i].m, t));
            spent += std::chrono::steady_clock::now() - t0;
            tests +=
                int64_t(REPEATS) * (pos.first_move[1] - pos.first_move[0]) * std::size(THRESHOLDS);
        }
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
    }
    state.SetItemsProcessed(tests);
}
BENCHMARK(BM_SeeGe)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
