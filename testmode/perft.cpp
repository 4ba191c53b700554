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

// The legal moves at this ply, most of them counted without being played: with no check and no
// pin only a king's step, a castle or an en-passant capture can leave the king attacked, and a
// king's step is tested on the board with the king lifted off. The rest are played and taken
// back. A move onto a king is never made, as makemove refuses it.
static uint64_t countlegal() {
    genmoves();
    checkcondition();
    const bool free = x_attacks[ply] == 0;
    const int x = xside;
    const uint64_t without_king =
        (occupied[0] | occupied[1]) ^ square_bit[piece_list[side][0].square];
    uint64_t n = 0;
    for (int i = first_move[ply]; i < first_move[ply + 1]; ++i) {
        const move m = move_stack[i].m;
        const int to = move_to(m), flags = move_flags(m);
        if (board[to].piece == KING) continue;
        if (flags & MF_KING) {
            n += !attackedthrough(to, x, without_king);
        } else if (free && !(flags & (MF_CASTLE_SHORT | MF_CASTLE_LONG | MF_ENPASSANT))) {
            ++n;
        } else if (makemove(m)) {
            ++n;
            unmakemove();
        }
    }
    return n;
}

[[gnu::flatten]] static uint64_t bulkleaves(int depth) {
    if (depth == 1) return countlegal();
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
