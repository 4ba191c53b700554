// Evaluations per second over the testing mode's 24-position order suite: full evaluations
// (cache off), cache hits on repeated positions, the attack-map pass on its own, and the
// network's parts: its output in both versions, an accumulator brought over a move, a refresh,
// and its whole evaluation.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

#include "core/options.h"
#include "eval/eval.h"
#include "eval/network.h"
#include "position/current.h"
#include "position/position.h"
#include "search/worker.h"
#include "testmode/testmode.h"

namespace {

// Evaluations per position between two clock reads; setboard stays outside the timing.
constexpr int REPEATS = 32;

// Random network weights in a trained network's ranges, in use with the switch off; no file
// is read.
network weights;

void randomnetwork() {
    std::mt19937 rng(20270101);
    auto in = [&rng](int lo, int hi) { return int16_t(lo + int(rng() % uint32_t(hi - lo + 1))); };
    for (auto &r : weights.w1)
        for (int16_t &w : r) w = in(-40, 40);
    for (int16_t &b : weights.b1) b = in(-60, 255);
    for (int16_t &w : weights.w2) w = in(-127, 127);
    weights.b2 = 1000;
    active_network = &weights;
    network_generation = 1;
}

// The shipped weights as they were when this was written, fixed here so that the figure does not
// move when option.ini is tuned; opening_phase 7 runs the mobility tests short of the opening.
void setup() {
    using namespace cfg;
    pawn = 100, knight = 325, bishop = 325, rook = 500, queen = 950;
    opening_phase = 7, ending_phase = 2, castling = 20, castle_impossible = 15;
    doubled_pawn = 12, isolated_pawn = 10, backward_pawn = 8, passed_pawn = 10;
    weakness_degree = 4, cfg::double_bishop = 30, tandem = 10, outpost = 12;
    knight_bad_mobility = 50, bishop_bad_mobility = 50, superprotection = 3;
    bad_knight = 15, bad_bishop = 15, pawn_in_center = 10, piece_on_strong_square = 8;
    piece_on_open_file = 10, hanging_pawns = 5, pawn_majority = 10;
    weak_square_of_one_color = 10, queen_vs_bad_king = 10, center_control = 8;
    setpiecevalues(pawn, knight, bishop, rook, queen);
    queen_knight_tandem = bishop + tandem - knight;
    // Keys made in memory: nothing is written to the working directory.
    seededkeys(20261222);
    randomnetwork();
    inittables();
    scalemobility();
}

void position(const char *fen) {
    setboard(pos, fen);
    pos.ply = pos.hply = pos.fifty = 0;
    computephase(pos);
}

template <class Work> void oversuite(benchmark::State &state, Work work) {
    for (auto _ : state) {
        std::chrono::steady_clock::duration spent{};
        for (const char *fen : ORDER_SUITE) {
            position(fen);
            const auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < REPEATS; ++i) work();
            spent += std::chrono::steady_clock::now() - t0;
        }
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
    }
    state.SetItemsProcessed(state.iterations() * 24 * REPEATS);
}

void BM_EvalFull(benchmark::State &state) {
    cfg::use_evaluation_cache = 0;
    oversuite(state, [] { benchmark::DoNotOptimize(eval(scratch, pos, 0)); });
}
BENCHMARK(BM_EvalFull)->UseManualTime();

// Every position is met again: the first call of each run fills the entry, the rest hit it.
void BM_EvalCacheHit(benchmark::State &state) {
    std::vector<eval_cache_entry> table(1u << 16);
    scratch.eval_cache = table.data();
    scratch.eval_cache_mask = uint32_t(table.size() - 1);
    cfg::use_evaluation_cache = 1;
    evalcacheclear(scratch);
    oversuite(state, [] { benchmark::DoNotOptimize(eval(scratch, pos, 1)); });
    cfg::use_evaluation_cache = 0;
    scratch.eval_cache = nullptr;
}
BENCHMARK(BM_EvalCacheHit)->UseManualTime();

void BM_GenAttacks(benchmark::State &state) {
    oversuite(state, [] {
        genattacks(scratch, pos);
        benchmark::DoNotOptimize(scratch.attack_counts);
    });
}
BENCHMARK(BM_GenAttacks)->UseManualTime();

template <int (*Output)(const network &, const int16_t *, const int16_t *)>
void BM_NetworkOutput(benchmark::State &state) {
    oversuite(state, [] {
        const accumulator &a = currentaccumulator(scratch, pos, weights);
        benchmark::DoNotOptimize(Output(weights, a.v[pos.side], a.v[pos.xside]));
    });
}
BENCHMARK(BM_NetworkOutput<outputportable>)->UseManualTime();
#if defined(__x86_64__)
BENCHMARK(BM_NetworkOutput<outputavx2>)->UseManualTime();
#endif

// The position's first legal move made and taken back, with its accumulator brought forward
// from the root's (Update) or not (make and unmake alone, to subtract).
template <bool Update> void BM_NetworkMove(benchmark::State &state) {
    oversuite(state, [] {
        static uint64_t root = 0;
        static move m = 0;
        if (pos.hash_key != root) {
            root = pos.hash_key;
            m = 0;
            currentaccumulator(scratch, pos, weights);
            genmoves(pos);
            checkcondition(pos);
            for (int i = pos.first_move[0]; i < pos.first_move[1] && !m; ++i)
                if (makemove(pos, pos.move_stack[i].m)) unmakemove(pos), m = pos.move_stack[i].m;
        }
        makemove(pos, m);
        if (Update) {
            scratch.accumulators[pos.ply].generation = 0;
            benchmark::DoNotOptimize(currentaccumulator(scratch, pos, weights).v[0][0]);
        }
        unmakemove(pos);
    });
}
BENCHMARK(BM_NetworkMove<true>)->UseManualTime();
BENCHMARK(BM_NetworkMove<false>)->UseManualTime();

void BM_NetworkRefresh(benchmark::State &state) {
    oversuite(state, [] {
        static accumulator a;
        refreshaccumulator(pos, weights, a);
        benchmark::DoNotOptimize(a.v[0][0]);
    });
}
BENCHMARK(BM_NetworkRefresh)->UseManualTime();

// eval() with the network on and the accumulator held: the output and the scan for the first
// attacked pieces that the search's pruning reads.
void BM_NetworkEval(benchmark::State &state) {
    cfg::nnue = 1;
    oversuite(state, [] { benchmark::DoNotOptimize(eval(scratch, pos, 0)); });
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
