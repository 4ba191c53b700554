// The node signature: the bench list and "orvan bench".
#include "testmode/bench.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/inifile.h"
#include "core/options.h"
#include "eval/eval.h"
#include "eval/network.h"
#include "position/position.h"
#include "search/report.h"
#include "search/search.h"
#include "search/tables.h"
#include "search/threads.h"
#include "search/timeman.h"
#include "testmode/testmode.h"

// Searches a fixed list of chess positions to a fixed depth and prints the node count of each,
// then the total and the speed. benchmain checks the arguments, loads the options, prepares keys,
// tables and threads, and hands over to runbench, which takes its positions one by one from
// benchposition. The searcher and the option values are shared program state, so the options are
// in place before the set-up steps and the set-up is complete before the first search.
constexpr int ORDER_POSITIONS = 24;

// After the order suite's middlegames: the perft positions (castling, en passant, promotions),
// endings of every kind, a mate in one, a side already mated and a stalemate, and openings.
static const char *const MORE_POSITIONS[BENCH_POSITIONS - ORDER_POSITIONS] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 w - - 0 1",
    "1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1",
    "8/8/8/8/4k3/8/4P3/4K3 w - - 0 1",
    "8/8/3k4/8/8/8/8/R3K3 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
    "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
    "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
    "8/P1k5/K7/8/8/8/8/8 w - - 0 1",
    "8/8/1P6/5pr1/8/4R3/7k/2K5 w - - 0 1",
    "8/6k1/8/8/8/8/1p6/4K3 b - - 0 1",
    "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 0 1",
    "rnbqkb1r/pp3ppp/4pn2/2pp4/2PP4/2N2N2/PP2PPPP/R1BQKB1R w KQkq - 0 5",
    "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2",
    "8/8/8/3k4/8/3K4/3P4/8 w - - 0 1",
    "5rk1/pp3ppp/8/8/2Q5/8/PP3PPP/6K1 w - - 0 1",
    "8/5pk1/6p1/8/8/6P1/5PK1/8 w - - 0 1",
    "r2qr1k1/1p1bbppp/p1nppn2/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 0 12",
};

// i runs from 0 to BENCH_POSITIONS - 1 and is not checked. Index 23 is the last taken from
// ORDER_SUITE; 24 gives MORE_POSITIONS[0], the starting position.
const char *benchposition(int i) {
    return i < ORDER_POSITIONS ? ORDER_SUITE[i] : MORE_POSITIONS[i - ORDER_POSITIONS];
}

// The options of path, or the shipped ones without a path; false with a line when unreadable.
static bool benchoptions(const char *path) {
    if (!path) {
        shippedoptions();
        deriveevaluation();
        return true;
    }
    if (notregularfile(path)) {
        printf("%s is not a regular file; not read.\n", path);
        return false;
    }
    FILE *f = fopen(path, "r");
    if (!f) {
        printf("cannot open option file %s.\n", path);
        return false;
    }
    std::string notes;
    // The evaluation is derived again only when readoptions returns true. A false result does not
    // stop the bench: the notes are printed and the function still returns true.
    if (readoptions(f, &notes, path)) deriveevaluation();
    fclose(f);
    fputs(notes.c_str(), stdout);
    const std::string note = followevalfile();
    if (!note.empty()) printf("%s\n", note.c_str());
    return true;
}

// A number from 1 to most, the whole argument; 0 for anything else.
static int benchnumber(const char *text, int most) {
    char *end;
    const long v = strtol(text, &end, 10);
    // An empty text leaves end at text, and "12x" leaves it at the x, so both give 0. A number too
    // large for long is clamped by strtol and then fails the upper bound, so the cast to int loses
    // nothing.
    return end != text && *end == '\0' && v >= 1 && v <= most ? int(v) : 0;
}

// Thinks on every bench position, a line each, and ends with the total and the speed.
static void runbench(int depth) {
    uint64_t total = 0, ms = 0;
    for (int i = 0; i < BENCH_POSITIONS; ++i) {
        const char *fen = benchposition(i);
        setfixeddepth(fen, depth);
        const uint32_t t0 = clock_ms();
        // A zero move is printed as "none", as for the mated and stalemated positions in the list.
        const move best = think(SILENT_OUTPUT, 0);
        ms += clock_ms() - t0;
        // The helper threads keep their own counts, so both parts are needed for the work of all
        // threads.
        const uint64_t counted = searcher.nodes + helpernodes();
        total += counted;
        printf("%2d %12llu nodes %-5s %s\n", i + 1, (unsigned long long)counted,
               best ? movetext(best) : "none", fen);
    }
    printf("%llu nodes %llu nps\n", (unsigned long long)total,
           (unsigned long long)(total * 1000 / (ms ? ms : 1)));
}

// argv starts at the depth, not at the program name. Returns 2 for bad arguments, 1 when the
// option file cannot be read and 0 after a full run.
int benchmain(int argc, const char *const *argv) {
    // Unbuffered output shows each position's line as soon as its search ends, even through a
    // pipe.
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc > 3) {
        printf("Usage: orvan bench [DEPTH [THREADS [OPTIONFILE]]]\n");
        return 2;
    }
    const int depth = argc > 0 ? benchnumber(argv[0], MAX_PLY) : BENCH_DEPTH;
    if (depth == 0) {
        printf("Bench depth must be a whole number from 1 to %d: %s\n", MAX_PLY, argv[0]);
        return 2;
    }
    const int threads = argc > 1 ? benchnumber(argv[1], MAX_THREADS) : 1;
    if (threads == 0) {
        printf("Bench threads must be a whole number from 1 to %d: %s\n", MAX_THREADS, argv[1]);
        return 2;
    }
    if (!benchoptions(argc > 2 ? argv[2] : nullptr)) return 1;
    builtinkeys();
    inittables();
    scalemobility();
    alloctables();
    setthreads(threads);
    runbench(depth);
    freetables();
    return 0;
}
