// Perft: walks the legal move tree with the engine's own generator and make/unmake.
#include "search/search.h"
#include "testmode/testmode.h"

static bool depthok(int depth) {
    return depth >= 1 && depth <= MAX_PLY - ply;
}

[[gnu::flatten]] static void walk(int depth) {
    genmoves();
    checkcondition();
    for (int i = first_move[ply]; i < first_move[ply + 1]; ++i) {
        const move m = move_stack[i].m;
        if (!validmove(m) || !makemove(m)) continue;
        ++nodes;
        if (depth - 1 != 0) walk(depth - 1);
        unmakemove();
    }
}

void perft(int depth) {
    if (depthok(depth)) walk(depth);
}

[[gnu::flatten]] static uint64_t leaves(int depth) {
    genmoves();
    checkcondition();
    uint64_t n = 0;
    for (int i = first_move[ply]; i < first_move[ply + 1]; ++i) {
        const move m = move_stack[i].m;
        if (!validmove(m) || !makemove(m)) continue;
        n += depth == 1 ? 1 : leaves(depth - 1);
        unmakemove();
    }
    return n;
}

uint64_t perftleaves(int depth) {
    nodes = 0;
    return depthok(depth) ? leaves(depth) : 0;
}

// Leaf counts with the last ply's legal moves counted rather than played.
[[gnu::flatten]] static uint64_t bulkleaves(int depth) {
    if (depth == 1) {
        checkcondition();
        return countlegalmoves();
    }
    genmoves();
    checkcondition();
    uint64_t n = 0;
    for (int i = first_move[ply]; i < first_move[ply + 1]; ++i) {
        if (!makemove(move_stack[i].m)) continue;
        n += bulkleaves(depth - 1);
        unmakemove();
    }
    return n;
}

uint64_t perftbulk(int depth) {
    nodes = 0;
    return depthok(depth) ? bulkleaves(depth) : 0;
}
