// The testing mode: generator speed, check test, perft, search bench, move-ordering count, eval.
#include "testmode/testmode.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "eval/eval.h"
#include "position/current.h"
#include "position/position.h"
#include "search/report.h"
#include "search/search.h"
#include "search/tables.h"
#include "search/timeman.h"

static const char PERF_FEN[] =
    "r2qk2r/ppp2ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPP2PPP/R2QK2R w KQkq - 0 1";
static const char CHECK_FEN_1[] = "1k1r4/pp1b1R2/3qp1pp/8/3B4/4Q3/PPP2B2/3K4 w - - 0 1";
static const char CHECK_FEN_2[] = "1k1r4/pp1b1R2/3qp1pp/8/3B4/3Q4/PPP2B2/3K4 w - - 0 1";
static const char PERFT_FEN[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
static const char EVAL_FEN[] = "2rq1rk1/pb2bppp/1pn1p3/2p5/3P4/P1PBPN2/1B2QPPP/3R1RK1 w - - 0 1";

// The move-ordering suite; the bench position is entry 17.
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
static const char *const BENCH_FEN = ORDER_SUITE[16];

void setfixeddepth(const char *fen, int depth) {
    setboard(pos, fen);
    positionreset();
    searcher.max_depth = depth;
    timereset();
    game_clock.depth = depth;
    searcher.time_mode = TIME_PER_PERIOD;
    searcher.pondering = 0;
}

constexpr int WORD_SIZE = 256;

// Reads one word of at most WORD_SIZE - 1 characters; the rest of a longer word is dropped so
// that it never counts as a command of its own. 0 at end of input.
static int readword(char *word) {
    if (scanf("%255s", word) != 1) return 0;
    int c;
    while ((c = getchar()) != EOF && !isspace(c)) {}
    return 1;
}

static void loadposition(const char *fen) {
    setboard(pos, fen);
    positionreset();
}

// Elapsed milliseconds between two clock readings; an interval too short to see counts as
// 1 ms so that the speed figures stay finite.
static uint32_t elapsed(uint32_t t0, uint32_t t1) {
    uint32_t ms = t1 - t0;
    return ms ? ms : 1;
}

static void perfcommand() {
    loadposition(PERF_FEN);
    printboard(pos);
    pos.ply = 0;
    uint32_t moves = 0;
    uint32_t t0 = clock_ms();
    for (int i = 0; i < 2000001; ++i) {
        genmoves(pos);
        moves += uint32_t(pos.first_move[1]);
    }
    uint32_t t1 = clock_ms();
    float secs = float(elapsed(t0, t1)) / 1000.0f;
    printf("generated %d moves in %.3f sec.\n", int(moves), secs);
    printf("move generator speed: %.3f mov/sec\n", float(moves) / secs);

    loadposition(PERF_FEN);
    printboard(pos);
    pos.ply = 0;
    uint32_t captures = 0;
    t0 = clock_ms();
    for (int i = 0; i < 4000001; ++i) {
        gencaptures(pos);
        captures += uint32_t(pos.first_move[1]);
    }
    t1 = clock_ms();
    secs = float(elapsed(t0, t1)) / 1000.0f;
    printf("generated %d captures in %.3f sec.\n", int(captures), secs);
    printf("capture generator speed: %.3f mov/sec\n", float(captures) / secs);
}

static void checkposition(const char *fen, const char *what) {
    loadposition(fen);
    printboard(pos);
    printf("%s\n", what);
    printf("Orvan saies:\n");
    checkcondition(pos);
    printf("%s\n", pos.in_check[pos.side][pos.ply] ? "king is in check" : "king is not in check");
    printf("%s\n", pos.x_attacks[pos.ply] ? "do legality test in makemove"
                                          : "No legality test in makemove");
}

static void checkcommand() {
    checkposition(CHECK_FEN_1, "In this position white king is under x attack");
    checkposition(CHECK_FEN_2, "In this position white king is not under x attack");
}

// Reads a perft depth: 1 with the depth, 0 at end of input. Words that are not a depth from 0
// to MAX_PLY are refused and asked for again.
static int readdepth(int *depth) {
    char word[WORD_SIZE];
    for (;;) {
        printf("depth(0=quit)?:");
        fflush(stdout);
        if (!readword(word)) return 0;
        char *end;
        long v = strtol(word, &end, 10);
        if (*end == '\0' && end != word && v >= 0 && v <= MAX_PLY) {
            *depth = int(v);
            return 1;
        }
        printf("Perft depth must be a whole number from 1 to %d (0 returns).\n", MAX_PLY);
    }
}

// 1 when input ended.
static int perftcommand() {
    int depth;
    while (readdepth(&depth)) {
        if (depth == 0) return 0;
        loadposition(PERFT_FEN);
        printboard(pos);
        printbitboards(pos);
        uint32_t t0 = clock_ms();
        genmoves(pos);
        checkcondition(pos);
        for (int i = pos.first_move[0]; i < pos.first_move[1]; ++i) {
            move m = pos.move_stack[i].m;
            if (!validmove(pos, m) || !makemove(pos, m)) continue;
            ++searcher.nodes;
            if (depth - 1 != 0) perft(depth - 1);
            unmakemove(pos);
        }
        uint32_t t1 = clock_ms();
        printf("\nmoves %llu in %.3f sec.\n", (unsigned long long)searcher.nodes,
               float(t1 - t0) / 1000.0f);
    }
    return 1;
}

static void benchcommand() {
    double node_total = 0;
    uint32_t time_total = 0;
    for (int run = 0; run < 5; ++run) {
        setfixeddepth(BENCH_FEN, 8);
        printboard(pos);
        uint32_t t0 = clock_ms();
        think(CONSOLE_OUTPUT, 0);
        uint32_t t1 = clock_ms();
        node_total += searcher.nodes;
        time_total += t1 - t0;
    }
    if (time_total == 0) time_total = 1;
    printf("Nodes per second: %d\n", int(node_total / double(time_total) * 1000.0));
}

static void ordercommand() {
    unsigned long long sum = 0;
    for (const char *fen : ORDER_SUITE) {
        setfixeddepth(fen, 9);
        printboard(pos);
        think(CONSOLE_OUTPUT, 0);
        sum += searcher.nodes;
    }
    printf("Nodes : %llu\n", sum);
}

static void evalcommand() {
    loadposition(EVAL_FEN);
    printboard(pos);
    printbitboards(pos);
    computephase(pos);
    printf("eval %d\n", eval(scratch, pos, 0));
}

int testmode() {
    char word[WORD_SIZE];
    printf("============\nTESTING MODE\n============\n");
    for (;;) {
        printf("\nType quit to return to main menu\n"
               "options: bench, check, eval, order, perf, perft, quit\n\n");
        printf("Orvan> ");
        fflush(stdout);
        if (!readword(word)) return 1;
        if (!strcmp(word, "quit")) return 0;
        if (!strcmp(word, "perf"))
            perfcommand();
        else if (!strcmp(word, "check"))
            checkcommand();
        else if (!strcmp(word, "perft")) {
            if (perftcommand()) return 1;
        } else if (!strcmp(word, "bench"))
            benchcommand();
        else if (!strcmp(word, "order"))
            ordercommand();
        else if (!strcmp(word, "eval"))
            evalcommand();
        else
            printf("That is not one of the listed options.\n");
    }
}
