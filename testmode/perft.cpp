// Perft: walks the legal move tree with the engine's own generator and make/unmake; the
// command-line "orvan perft".
#include <cstdio>
#include <cstdlib>

#include "position/current.h"
#include "search/search.h"
#include "testmode/testmode.h"

static bool depthok(const Position &pos, int depth) {
    return depth >= 1 && depth <= MAX_PLY - pos.ply;
}

[[gnu::flatten]] static void walk(int depth) {
    genmoves(pos);
    checkcondition(pos);
    for (int i = pos.first_move[pos.ply]; i < pos.first_move[pos.ply + 1]; ++i) {
        const move m = pos.move_stack[i].m;
        if (!validmove(pos, m) || !makemove(pos, m)) continue;
        ++searcher.nodes;
        if (depth - 1 != 0) walk(depth - 1);
        unmakemove(pos);
    }
}

void perft(int depth) {
    if (depthok(pos, depth)) walk(depth);
}

[[gnu::flatten]] static uint64_t leaves(Position &pos, int depth) {
    genmoves(pos);
    checkcondition(pos);
    uint64_t n = 0;
    for (int i = pos.first_move[pos.ply]; i < pos.first_move[pos.ply + 1]; ++i) {
        const move m = pos.move_stack[i].m;
        if (!validmove(pos, m) || !makemove(pos, m)) continue;
        n += depth == 1 ? 1 : leaves(pos, depth - 1);
        unmakemove(pos);
    }
    return n;
}

uint64_t perftleaves(Position &pos, int depth) {
    return depthok(pos, depth) ? leaves(pos, depth) : 0;
}

// Leaf counts with the last ply's legal moves counted rather than played.
[[gnu::flatten]] static uint64_t bulkleaves(Position &pos, int depth) {
    if (depth == 1) {
        checkcondition(pos);
        return countlegalmoves(pos);
    }
    genmoves(pos);
    checkcondition(pos);
    uint64_t n = 0;
    for (int i = pos.first_move[pos.ply]; i < pos.first_move[pos.ply + 1]; ++i) {
        if (!makemove(pos, pos.move_stack[i].m)) continue;
        n += bulkleaves(pos, depth - 1);
        unmakemove(pos);
    }
    return n;
}

uint64_t perftbulk(Position &pos, int depth) {
    return depthok(pos, depth) ? bulkleaves(pos, depth) : 0;
}

void perftsetup() {
    // Counts depend neither on the keys nor on piece values: nothing is read from disk.
    seededkeys(1);
    inittables();
    setpiecevalues(100, 325, 325, 500, 950);
}

uint64_t perftdivide(int depth, bool bulk) {
    pos.ply = pos.hply = pos.fifty = 0;
    pos.first_move[0] = 0;
    if (depth < 1 || depth > MAX_PLY) return 0;
    uint64_t (*const count)(Position &, int) = bulk ? perftbulk : perftleaves;
    genmoves(pos);
    checkcondition(pos);
    uint64_t total = 0;
    for (int i = pos.first_move[0]; i < pos.first_move[1]; ++i) {
        const move m = pos.move_stack[i].m;
        if (!validmove(pos, m) || !makemove(pos, m)) continue;
        const uint64_t n = depth == 1 ? 1 : count(pos, depth - 1);
        unmakemove(pos);
        printf("%s: %llu\n", movetext(m), static_cast<unsigned long long>(n));
        total += n;
    }
    return total;
}

int perftmain(int argc, const char *const *argv) {
    setvbuf(stdout, nullptr, _IONBF, 0);
    char *end = nullptr;
    const long depth = argc >= 1 ? strtol(argv[0], &end, 10) : 0;
    if (argc < 1 || argc > 2 || end == argv[0] || *end || depth < 1 || depth > MAX_PLY) {
        printf(
            "Usage: orvan perft DEPTH [FEN]   (DEPTH 1..%d; the starting position without FEN)\n",
            MAX_PLY);
        return 2;
    }
    perftsetup();
    const char *fen = argc == 2 ? argv[1] : STARTING_FEN;
    if (!setboard(pos, fen)) return 1; // setboard has said why
    const uint32_t t0 = clock_ms();
    const uint64_t total = perftdivide(int(depth), true);
    const uint32_t ms = clock_ms() - t0;
    printf("%llu nodes %llu nps\n", static_cast<unsigned long long>(total),
           static_cast<unsigned long long>(total * 1000 / (ms ? ms : 1)));
    return 0;
}
