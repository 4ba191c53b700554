// Evaluations per second over the testing mode's 24-position order suite: full evaluations
// (cache off), cache hits on repeated positions, and the attack-map pass on its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "eval/eval.h"
#include "position/position.h"
#include "shell/config.h"

namespace {

const char *const SUITE[24] = {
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
    "r1bqk2r/pp2bppp/2p5/3pP3/P2Q1P2/2N1B3/1PP3PP/R4RK1 b - -",
    "r2qnrnk/p2b2b1/1p1p2pp/2pPpp2/1PP1P3/PRNBB3/3QNPPP/5RK1 w - -",
};

// Evaluations per position between two clock reads; setboard stays outside the timing.
constexpr int REPEATS = 32;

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
    srand(20261222);
    for (auto &c : zobrist)
        for (auto &p : c)
            for (auto &k : p) k = makekey();
    copykeys();
    inittables();
    scalemobility();
}

void position(const char *fen) {
    setboard(fen);
    ply = hply = fifty = 0;
    computephase();
}

template <class Work> void oversuite(benchmark::State &state, Work work) {
    for (auto _ : state) {
        std::chrono::steady_clock::duration spent{};
        for (const char *fen : SUITE) {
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
    oversuite(state, [] { benchmark::DoNotOptimize(eval(0)); });
}
BENCHMARK(BM_EvalFull)->UseManualTime();

// Every position is met again: the first call of each run fills the entry, the rest hit it.
void BM_EvalCacheHit(benchmark::State &state) {
    std::vector<eval_cache_entry> table(1u << 16);
    eval_cache = table.data();
    eval_cache_mask = uint32_t(table.size() - 1);
    cfg::use_evaluation_cache = 1;
    evalcacheclear();
    oversuite(state, [] { benchmark::DoNotOptimize(eval(1)); });
    cfg::use_evaluation_cache = 0;
    eval_cache = nullptr;
}
BENCHMARK(BM_EvalCacheHit)->UseManualTime();

void BM_GenAttacks(benchmark::State &state) {
    oversuite(state, [] {
        genattacks();
        benchmark::DoNotOptimize(attacks);
    });
}
BENCHMARK(BM_GenAttacks)->UseManualTime();

} // namespace

int main(int argc, char **argv) {
    setup();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
