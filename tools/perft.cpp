// orvan-perft: leaf counts of the legal move tree below any FEN record, optionally per root move
// and optionally with the last ply counted in bulk.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "position/position.h"
#include "shell/shell.h"
#include "testmode/testmode.h"

static int usage() {
    fprintf(stderr, "usage: orvan-perft [--divide] [--bulk] FEN DEPTH   (DEPTH 1..%d)\n", MAX_PLY);
    return 2;
}

int main(int argc, char **argv) {
    bool divide = false, bulk = false;
    int arg = 1;
    for (; arg < argc; ++arg) {
        if (strcmp(argv[arg], "--divide") == 0 && !divide)
            divide = true;
        else if (strcmp(argv[arg], "--bulk") == 0 && !bulk)
            bulk = true;
        else
            break;
    }
    if (argc - arg != 2) return usage();
    const char *fen = argv[arg], *depth_text = argv[arg + 1];
    char *end = nullptr;
    errno = 0;
    const long depth = strtol(depth_text, &end, 10);
    if (errno || end == depth_text || *end || depth < 1 || depth > MAX_PLY) return usage();
    // Bulk counting counts the last ply's legal moves without playing them.
    uint64_t (*const count)(int) = bulk ? perftbulk : perftleaves;

    // Counts do not depend on the keys or piece values, so nothing is read from disk.
    seededkeys(1);
    inittables();
    setpiecevalues(100, 325, 325, 500, 950);
    if (!setboard(fen)) return usage();
    ply = hply = fifty = 0;
    first_move[0] = 0;

    uint64_t total = 0;
    if (!divide) {
        total = count(int(depth));
    } else {
        genmoves();
        checkcondition();
        for (int i = first_move[0]; i < first_move[1]; ++i) {
            const move m = move_stack[i].m;
            if (!validmove(m) || !makemove(m)) continue;
            const uint64_t n = depth == 1 ? 1 : count(int(depth) - 1);
            unmakemove();
            printf("%s: %llu\n", movetext(m), static_cast<unsigned long long>(n));
            total += n;
        }
    }
    printf("%llu\n", static_cast<unsigned long long>(total));
    return 0;
}
